// Numbers too small for a normal float: the chain gives the same bits whatever the host's FPU
// flushes (it sets its own mode, and leaves the host's as it found it), and its own recursions
// never hold a subnormal, so a state reaches zero at the same sample where nothing flushes (the
// web build) as where the FPU does.
#include "ChannelIIR.h"
#include "SignalChain.h"
#include "SignalTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace chaintest;

namespace
{
bool isSubnormal (float x) { return x != 0.0f && std::abs (x) < std::numeric_limits<float>::min(); }

/** Noise, then seconds of silence: the tail and every stage's states decay to nothing. */
juce::AudioBuffer<float> noiseThenSilence (double rate)
{
    auto audio = makeNoise ((int) (4.0 * rate), 0.5f);
    for (int channel = 0; channel < 2; ++channel)
        audio.clear (channel, (int) (0.3 * rate), audio.getNumSamples() - (int) (0.3 * rate));
    return audio;
}

juce::AudioBuffer<float> render (bool hostFlushesSubnormals, const ChainSettings& settings)
{
    constexpr double rate = 48000.0;
    SignalChain chain;
    chain.setTailEnd (SignalChain::TailEnd::runForEver);
    chain.setSettings (settings);
    chain.prepare (specFor (rate, 2, 512));

    auto audio = noiseThenSilence (rate);
    for (int start = 0; start < audio.getNumSamples(); start += 512)
    {
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, juce::jmin (512, audio.getNumSamples() - start));
        juce::FloatVectorOperations::disableDenormalisedNumberSupport (hostFlushesSubnormals);
        chain.process (block);
        EXPECT_EQ (juce::FloatVectorOperations::areDenormalsDisabled(), hostFlushesSubnormals) << "the host's mode changed";
    }
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (false);
    return audio;
}

ChainSettings everyStage()
{
    ChainSettings s;
    s.focusStrengthPercent = 60.0f;
    s.focusRecoveryMs = 10.0f;
    s.airPercent = 50.0f;
    s.warmthPercent = 50.0f;
    s.inputLowCutHz = 20.0f; // the slowest decay of a cut's state
    s.eqLowCutHz = 20.0f;
    s.mixPercent = 50.0f;
    s.decaySeconds = 0.1f; // the tail falls into subnormals within the test's silence
    s.roomSizePercent = 10.0f;
    return s;
}
} // namespace

TEST (Subnormals, TheHostsFlushModeChangesNoBitAndIsKept)
{
    const auto flushing = render (true, everyStage());
    const auto ieee = render (false, everyStage());
    for (int channel = 0; channel < 2; ++channel)
        ASSERT_EQ (std::memcmp (flushing.getReadPointer (channel), ieee.getReadPointer (channel),
                                sizeof (float) * (size_t) ieee.getNumSamples()),
                   0)
            << "channel " << channel;
}

// A cut's states decay on zeros to exactly zero without passing through subnormals; the table
// holds the slowest and the fastest decays a cut meets.
TEST (Subnormals, ACutsStatesDecayToZeroWithoutSubnormals)
{
    struct Case
    {
        const char* name;
        bool highPass;
        float hz;
    };
    for (const auto& c : { Case { "LowCutAt20Hz", true, 20.0f }, Case { "HighCutAt1kHz", false, 1000.0f },
                           Case { "HighCutAt20kHz", false, 20000.0f } })
    {
        SCOPED_TRACE (c.name);
        const auto design = c.highPass ? juce::dsp::IIR::Coefficients<float>::makeHighPass (48000.0, c.hz)
                                       : juce::dsp::IIR::Coefficients<float>::makeLowPass (48000.0, c.hz);
        ChannelIIR<float, 2> filter;
        filter.prepare (1);
        filter.setCoefficients (*design);
        filter.processSample (0, 1.0f);

        int subnormals = 0;
        for (int i = 0; i < 2'000'000 && filter.largestState() != 0.0f; ++i)
        {
            subnormals += isSubnormal (filter.processSample (0, 0.0f)) ? 1 : 0;
            subnormals += isSubnormal (filter.largestState()) ? 1 : 0;
        }
        EXPECT_EQ (filter.largestState(), 0.0f) << "still ringing";
        EXPECT_EQ (subnormals, 0);
    }
}
