// Every stage on its own over one programme. Each stage must give the same bits from a fresh
// instance; with QUELLAR_STAGE_DUMP_DIR=DIR set, each stage's output is also written to
// DIR/<stage>.f32 (channels one after the other), so that two builds (two architectures, say)
// can be compared stage by stage with quellar_compare_bits.

#include "AirEQ.h"
#include "AnalogWarmth.h"
#include "CutEQ.h"
#include "FocusDucker.h"
#include "QuellarRoomDSP.h"
#include "SignalChain.h"
#include "SignalTestSupport.h"
#include "fv3/earlyref.hpp"
#include "fv3/progenitor2.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
// 2 s is 96000 frames, which is 187 blocks of 512 and a last one of 256, so a short block is part
// of what the stages must handle.
constexpr int numSamples = (int) (2 * rate);
// Stages compare the start of a block with this, so the change lands on a block edge: 48000 / 512
// is 93.75, so the block from 47616 keeps the old setting and the one from 48128 has the new one.
// That is inside the tone (0.9 to 1.3 s), so the glide works on sound rather than silence.
constexpr int moveAt = (int) rate; // where the stages that glide are given a new setting

/** Noise bursts, a tone and silences: onsets, tails and glides all show. The tone comes from a
    rotation rather than the C library's sine, so the input is the same on every machine. */
juce::AudioBuffer<float> makeProgramme()
{
    juce::AudioBuffer<float> audio (2, numSamples);
    // The fixed seed makes each call return the same noise.
    juce::Random random (7);
    const double stepCos = 0.99981100762748764;  // cos (2 pi 440 / 48000)
    const double stepSin = 0.019440661271839895; // sin (2 pi 440 / 48000)
    double c = 1.0, s = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = i / rate;
        // In frames, the bursts are 0 to 7200, 28800 to 33600 and 67200 to 69600. From 1.45 s on
        // there is silence for the tails.
        const auto burst = t < 0.15 || (t >= 0.6 && t < 0.7) || (t >= 1.4 && t < 1.45);
        const auto sung = t >= 0.9 && t < 1.3;
        for (int channel = 0; channel < 2; ++channel)
        {
            // Drawn for each channel and frame, even outside the bursts, so moving a burst does
            // not shift the random sequence under the others. The channels get different noise but
            // the same tone.
            const auto noise = 0.5f * (2.0f * random.nextFloat() - 1.0f);
            audio.setSample (channel, i, (burst ? noise : 0.0f) + (sung ? 0.4f * (float) s : 0.0f));
        }
        // One rotation step turns (c, s) by 440 / 48000 of a cycle. Both lines need the old c,
        // hence the temporary. The rotation also runs while the tone is silent: at 0.9 s it has
        // made 396 whole cycles, so the tone enters near a zero crossing.
        const auto nc = c * stepCos - s * stepSin;
        s = s * stepCos + c * stepSin;
        c = nc;
    }
    return audio;
}

using chaintest::forEachBlock;

juce::dsp::ProcessSpec spec()
{
    return chaintest::specFor (rate, 2, blockSize);
}

// Runs a reverb engine over the programme with a stereo input and a separate output. The caller
// makes the engine and applies its own settings first; the sample rate and the mute follow here,
// before the first block. `audio` is a copy because the blocks are handed out as writable buffers.
template <typename Reverb>
juce::AudioBuffer<float> engineStage (Reverb& reverb, juce::AudioBuffer<float> audio)
{
    reverb.setSampleRate ((float) rate);
    reverb.mute();
    // JUCE does not clear a new buffer, so the blocks must cover each frame: leftover memory would
    // make two renders differ. `part` already begins at its block, whereas `out` needs the `start`
    // offset.
    juce::AudioBuffer<float> out (2, audio.getNumSamples());
    forEachBlock (audio, blockSize, [&] (juce::AudioBuffer<float>& part, int start)
                  { reverb.processreplace (part.getWritePointer (0), part.getWritePointer (1), out.getWritePointer (0, start),
                                           out.getWritePointer (1, start), part.getNumSamples()); });
    return out;
}

juce::AudioBuffer<float> earlyReflections (const juce::AudioBuffer<float>& programme)
{
    fv3::earlyref_f early;
    return engineStage (early, programme);
}

juce::AudioBuffer<float> lateReverb (const juce::AudioBuffer<float>& programme)
{
    fv3::progenitor2_f late;
    late.setRSFactor (0.6f);
    late.setdecaytime (1.5f);
    return engineStage (late, programme);
}

// Both filters run in one call, `low` handing over to `high`, and work in place on the copy. The
// cutoffs are set again for each block, with the same values until `moveAt`.
juce::AudioBuffer<float> inputCuts (juce::AudioBuffer<float> audio)
{
    CutEQ<float, true> low;
    CutEQ<float, false> high;
    low.prepare (spec());
    high.prepare (spec());
    forEachBlock (audio, blockSize, [&] (juce::AudioBuffer<float>& part, int start)
                  {
                      low.setCutoff (start < moveAt ? 120.0f : 400.0f);
                      high.setCutoff (start < moveAt ? 9000.0f : 3000.0f);
                      low.processThen (high, part);
                  });
    return audio;
}

juce::AudioBuffer<float> reverbSection (const juce::AudioBuffer<float>& programme)
{
    auto dsp = std::make_unique<QuellarRoomDSP>();
    dsp->prepare (spec());
    juce::AudioBuffer<float> wet (2, programme.getNumSamples());
    auto send = programme;
    forEachBlock (send, blockSize, [&] (juce::AudioBuffer<float>& part, int start)
                  {
                      // Built anew for each block, so fields not set here keep their defaults
                      // throughout.
                      RoomSettings room;
                      room.modDepth = 0.8f;
                      room.dampingHiMult = start < moveAt ? 0.5f : 0.8f;
                      dsp->setSettings (room);
                      // A view onto the memory of `wet`, not a copy: what the reverb writes lands
                      // at `start` in the returned buffer.
                      juce::AudioBuffer<float> out (wet.getArrayOfWritePointers(), 2, start, part.getNumSamples());
                      dsp->process (part, out, part.getNumSamples());
                  });
    return wet;
}

// The programme is the dry signal that steers the ducker, and what comes back is the wet signal it
// has worked on.
juce::AudioBuffer<float> focus (const juce::AudioBuffer<float>& programme)
{
    FocusDucker ducker;
    ducker.prepare (spec());
    ducker.setAmount (70.0f, 300.0f);
    // Noise over the full length, also where the programme is silent, so the ducker's effect shows
    // between the bursts as well as in them.
    auto wet = chaintest::makeNoise (programme.getNumSamples(), 0.3f, 2, 11);
    auto dry = programme;
    forEachBlock (dry, blockSize, [&] (juce::AudioBuffer<float>& part, int start)
                  {
                      juce::AudioBuffer<float> wetPart (wet.getArrayOfWritePointers(), 2, start, part.getNumSamples());
                      ducker.process (part, wetPart);
                  });
    return wet;
}

/** A colour stage (air or warmth) at one amount, then another from `moveAt`. */
template <typename Stage>
juce::AudioBuffer<float> colour (juce::AudioBuffer<float> audio, float amount, float movedAmount)
{
    // Local to the call, so each render starts without state from the one before.
    Stage stage;
    stage.prepare (spec());
    forEachBlock (audio, blockSize, [&] (juce::AudioBuffer<float>& part, int start)
                  {
                      stage.setAmount (start < moveAt ? amount : movedAmount);
                      stage.process (part);
                  });
    return audio;
}

// Settings are given before `prepare` and again for each block. `settings` lives outside the
// lambda, so the mix, focus, air and warmth values stay while only the high cut moves.
juce::AudioBuffer<float> wholeChain (juce::AudioBuffer<float> audio)
{
    auto chain = std::make_unique<SignalChain>();
    ChainSettings settings;
    settings.mixPercent = 60.0f;
    settings.focusStrengthPercent = 40.0f;
    settings.airPercent = 50.0f;
    settings.warmthPercent = 30.0f;
    chain->setSettings (settings);
    chain->prepare (spec());
    forEachBlock (audio, blockSize, [&] (juce::AudioBuffer<float>& part, int start)
                  {
                      settings.eqHighCutHz = start < moveAt ? 20000.0f : 5000.0f;
                      chain->setSettings (settings);
                      chain->process (part);
                  });
    return audio;
}

struct Stage
{
    // Also the name of the dump file, by which two folders are matched, so it must be unique and
    // valid in a path.
    const char* name;
    // Must build its stage inside the call. One kept between calls would carry its tail into the
    // second render and fail the comparison.
    std::function<juce::AudioBuffer<float> (const juce::AudioBuffer<float>&)> render;
};

// The first row returns the input untouched: if two dumps already differ there, the input is at
// fault and not a stage.
const std::vector<Stage> stages {
    { "programme", [] (const auto& p) { return p; } },
    { "engine-early-reflections", earlyReflections },
    { "engine-late-reverb", lateReverb },
    { "chain-input-cuts", inputCuts },
    { "chain-reverb-section", reverbSection },
    { "chain-focus", focus },
    { "chain-air", [] (const auto& p) { return colour<AirEQ<float>> (p, 80.0f, 30.0f); } },
    { "chain-warmth", [] (const auto& p) { return colour<AnalogWarmth<float>> (p, 60.0f, 90.0f); } },
    { "chain-whole", wholeChain },
};

// Compares bytes, not values: 0.0f and -0.0f count as different, and NaNs with the same bits as
// equal. The length is taken from `a`, so `b` must be at least as long.
bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int channel = 0; channel < 2; ++channel)
        if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace

TEST (StageBits, EveryStageGivesTheSameBitsFromAFreshInstance)
{
    const auto programme = makeProgramme();
    // Null when the variable is not set, and then nothing is written.
    const auto* folder = std::getenv ("QUELLAR_STAGE_DUMP_DIR");

    for (const auto& stage : stages)
    {
        const auto first = stage.render (programme);
        // A second render from a new instance. A mismatch points to something the stage does not
        // set itself, such as uninitialised memory or state shared between instances.
        EXPECT_TRUE (sameBits (first, stage.render (programme))) << stage.name;
        if (folder != nullptr)
        {
            // A failed comparison above does not stop the loop, so the first render is still
            // written for inspection.
            EXPECT_TRUE (chaintest::writeRawFloats (first, folder, stage.name)) << folder;
        }
    }
}
