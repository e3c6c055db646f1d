// What a user hears of the reverb as a whole: its tail, how it follows the controls, how long it lasts.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace chaintest;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// The linear amplitude for -90 dB, 10^(-90 / 20).
constexpr float minus90Db = 3.1623e-5f;

/** A processor at 48 kHz with the wet signal alone at the output. */
struct WetReverb
{
    explicit WetReverb (std::initializer_list<std::pair<const char*, float>> settings = {})
    {
        // The mix goes first so that `settings` can override it, and everything is set before
        // prepareToPlay.
        setPlain (processor, "mix", 100.0f);
        for (const auto& [id, value] : settings)
            setPlain (processor, id, value);
        processor.prepareToPlay (sampleRate, blockSize);
        render ({}, 0.1); // the levels fade in over the first 10 ms
    }

    /** `seconds` of output for `input` (zero-padded). */
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, double seconds)
    {
        // Successive calls continue one stream, so a tail from one render carries into the next.
        // Input longer than `seconds` is cut.
        juce::AudioBuffer<float> buffer (2, (int) (seconds * sampleRate));
        buffer.clear();
        // An empty buffer has no channels, so the loop does not run, the % never divides by zero,
        // and the render is fed pure silence.
        for (int channel = 0; channel < juce::jmin (2, input.getNumChannels()); ++channel)
            buffer.copyFrom (channel, 0, input, channel % input.getNumChannels(), 0,
                             juce::jmin (input.getNumSamples(), buffer.getNumSamples()));
        processInBlocks (processor, buffer, blockSize);
        return buffer;
    }

    QuellarRoomAudioProcessor processor;
};

juce::AudioBuffer<float> impulse()
{
    juce::AudioBuffer<float> buffer (2, 1);
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 1.0f);
    return buffer;
}

/** Full-scale noise of random sign: the loudest input a host can send. */
juce::AudioBuffer<float> fullScaleBurst (double seconds)
{
    juce::AudioBuffer<float> buffer (2, (int) (seconds * sampleRate));
    // The fixed seed gives the same burst on each run.
    juce::Random random (11);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, random.nextBool() ? 1.0f : -1.0f);
    return buffer;
}

/** RMS over both channels of [start, start + length) in seconds. */
double windowRms (const juce::AudioBuffer<float>& buffer, double start, double length)
{
    // `start` must lie inside the buffer; a window that runs over the end is shortened to what is
    // left.
    const auto from = (int) (start * sampleRate);
    const auto count = juce::jmin ((int) (length * sampleRate), buffer.getNumSamples() - from);
    return std::sqrt (0.5 * (std::pow (rms (buffer.getReadPointer (0, from), count), 2.0)
                             + std::pow (rms (buffer.getReadPointer (1, from), count), 2.0)));
}

/** Seconds after `from` at which the output last exceeded -90 dBFS. */
double lastAudible (const juce::AudioBuffer<float>& buffer, double from)
{
    // Starting at `from` makes a buffer with nothing audible give 0. The second channel is
    // searched from the first one's last loud frame on, since an earlier frame could not move the
    // result. With `from` at 0.25 s (frame 12000) and the last loud frame at 60000, the result is
    // 1.25 - 0.25 = 1 s.
    int last = (int) (from * sampleRate);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = last; i < buffer.getNumSamples(); ++i)
            if (std::abs (buffer.getSample (channel, i)) > minus90Db)
                last = juce::jmax (last, i);
    return last / sampleRate - from;
}

/** Seconds until the impulse response's 50 ms RMS falls 60 dB below its loudest 50 ms. */
double decayTo60Db (const juce::AudioBuffer<float>& response)
{
    double loudest = 0.0;
    const auto windows = (int) (response.getNumSamples() / sampleRate / 0.05);
    for (int w = 0; w < windows; ++w)
        loudest = juce::jmax (loudest, windowRms (response, w * 0.05, 0.05));
    // Searching backwards keeps a dip in the middle of the response from ending it early. 60 dB is
    // a factor of 0.001, and the result is the end of the window found: w = 29 gives 1.5 s. A
    // silent response gives 0.
    for (int w = windows - 1; w >= 0; --w)
        if (windowRms (response, w * 0.05, 0.05) > loudest * 0.001)
            return (w + 1) * 0.05;
    return 0.0;
}
} // namespace

TEST (ReverbBehaviour, AnImpulseGivesReflectionsThenATailThatFollowsTheDecay)
{
    std::vector<double> lengths;
    for (auto decay : { 0.5f, 1.5f, 4.0f })
    {
        WetReverb reverb ({ { "decay", decay }, { "preDelay", 0.0f } });
        const auto response = reverb.render (impulse(), 8.0);
        EXPECT_TRUE (allFiniteAndWithin (response, 2.0f));

        // Reflections arrive within the first 100 ms, and the tail keeps falling.
        EXPECT_GT (windowRms (response, 0.0, 0.1), 1.0e-3);
        EXPECT_GT (windowRms (response, 0.2, 0.2), windowRms (response, 0.6, 0.2));
        EXPECT_GT (windowRms (response, 0.6, 0.2), windowRms (response, 1.2, 0.2));
        lengths.push_back (decayTo60Db (response));
    }
    // The lengths come in steps of 50 ms, so two decays must differ by at least one window to
    // pass.
    EXPECT_LT (lengths[0], lengths[1]);
    EXPECT_LT (lengths[1], lengths[2]);
}

TEST (ReverbBehaviour, ALargerRoomSpreadsItsReflectionsLater)
{
    // Energy-weighted arrival time of the early reflections (after the reverb objects' own
    // pass-through of the input, which comes at once).
    auto reflectionCentroid = [] (float roomSize)
    {
        // With the late level at 0, the late tail does not weigh on the average.
        WetReverb reverb ({ { "roomSize", roomSize }, { "preDelay", 0.0f }, { "lateLvl", 0.0f } });
        const auto response = reverb.render (impulse(), 0.15);
        double energy = 0.0, weighted = 0.0;
        // The first 20 frames, about 0.4 ms, hold the pass-through, whose energy would pull the
        // average towards 0. As an example of the average, energies of 3 at frame 480 and 1 at
        // frame 960 give 2400 / 4 = 600, or 12.5 ms.
        for (int i = 20; i < response.getNumSamples(); ++i)
        {
            const auto e = (double) response.getSample (0, i) * response.getSample (0, i);
            energy += e;
            weighted += e * i;
        }
        return weighted / energy / sampleRate;
    };
    const auto small = reflectionCentroid (0.0f);
    const auto medium = reflectionCentroid (50.0f);
    const auto large = reflectionCentroid (100.0f);
    EXPECT_LT (small, medium);
    EXPECT_LT (medium, large);
    EXPECT_GT (large, 2.0 * small);
}

TEST (ReverbBehaviour, MovingAControlKeepsTheRunningTail)
{
    struct Move
    {
        const char* id;
        float value;
        // False marks a control whose change is expected to restart the reverb and drop the tail.
        bool keepsTail;
    };
    const Move moves[] {
        { "decay", 3.5f, true },    { "diffusion", 20.0f, true }, { "width", 10.0f, true },
        { "modRate", 4.0f, true },  { "modDepth", 90.0f, true },  { "dampingHiMult", 0.9f, true },
        { "roomSize", 90.0f, false },
    };

    for (const auto& move : moves)
    {
        SCOPED_TRACE (move.id);
        WetReverb reverb ({ { "decay", 2.0f } });
        auto signal = fullScaleBurst (0.3);
        signal.applyGain (0.25f);
        reverb.render (signal, 0.5); // the tail rings from here on

        // 20 ms windows of the tail before and after the change, in a single rendering each.
        const auto before = reverb.render ({}, 0.02);
        setPlain (reverb.processor, move.id, move.value);
        const auto after = reverb.render ({}, 0.04);

        // Positive when the tail has fallen; halving it is about 6 dB. The first 20 ms after the
        // change are left out of the comparison.
        const auto drop = toDb (windowRms (before, 0.0, 0.02) / windowRms (after, 0.02, 0.02));
        if (move.keepsTail)
        {
            EXPECT_LT (drop, 4.0);
        }
        else
            EXPECT_GT (drop, 6.0) << "a new room size restarts the reverb at its new size";
    }
}

TEST (ReverbBehaviour, ModulationDepthShapesTheTail)
{
    auto tailFor = [] (float depth)
    {
        WetReverb reverb ({ { "modDepth", depth }, { "modRate", 0.2f }, { "diffusion", 50.0f } });
        return reverb.render (impulse(), 2.0);
    };
    auto still = tailFor (0.0f);
    const auto moving = tailFor (100.0f);
    // Has to be measured before the subtraction below overwrites `still`.
    const auto level = windowRms (still, 0.5, 1.5);
    for (int channel = 0; channel < 2; ++channel)
        still.addFrom (channel, 0, moving, channel, 0, still.getNumSamples(), -1.0f);
    // Equal responses would have cancelled to zero, so what is left is the effect of the depth.
    // -30 dB is about 3 % of the level.
    const auto difference = windowRms (still, 0.5, 1.5);
    EXPECT_GT (toDb (difference / level), -30.0) << "the two depths must differ audibly";
}

TEST (ReverbBehaviour, TheSmallestRoomAtTheLongestDecayStillDies)
{
    WetReverb reverb ({ { "roomSize", 0.0f }, { "decay", 6.0f } });
    const auto response = reverb.render (fullScaleBurst (0.2), 40.0);
    EXPECT_TRUE (allFiniteAndWithin (response, 2.0f));
    // Seconds 1 to 2 are compared with seconds 38 to 39, so a loop that merely holds its level
    // fails even though it stays within the limit above.
    const auto early = windowRms (response, 1.0, 1.0);
    const auto late = windowRms (response, 38.0, 1.0);
    EXPECT_LT (toDb (late / early), -60.0);
}

TEST (ReverbBehaviour, ReportedTailCoversTheAudibleTail)
{
    struct Case
    {
        const char* label;
        std::vector<std::pair<const char*, float>> settings;
    };
    const Case cases[] {
        { "longest", { { "decay", 6.0f }, { "roomSize", 100.0f } } },
        { "shortest", { { "decay", 0.1f }, { "roomSize", 0.0f } } },
        { "small and long", { { "decay", 6.0f }, { "roomSize", 0.0f } } },
        { "pre-delayed", { { "decay", 1.5f }, { "roomSize", 50.0f }, { "preDelay", 250.0f } } },
        { "boosted", { { "decay", 2.5f }, { "roomSize", 70.0f }, { "colorAir", 100.0f }, { "colorWarmth", 100.0f },
                       { "outputGain", 12.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        WetReverb reverb;
        // Set after the constructor has prepared the processor, so the reported length has to
        // follow the controls as they stand now.
        for (const auto& [id, value] : c.settings)
            setPlain (reverb.processor, id, value);

        const auto reported = reverb.processor.getTailLengthSeconds();
        constexpr double burst = 0.25;
        // The extra second gives a tail that outlasts the reported length room to show up in the
        // measurement.
        const auto output = reverb.render (fullScaleBurst (burst), burst + reported + 1.0);
        const auto measured = lastAudible (output, burst);

        // The report is bounded both ways: with 3 s measured, it must lie between 3 and 6 s.
        EXPECT_LE (measured, reported);
        EXPECT_LE (reported, 2.0 * measured);
    }
}
