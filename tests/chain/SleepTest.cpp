// Sleep: once a tail has died away the chain stops running its stages. Against the same chain
// with sleep switched off, fed the same audio in the same blocks, it may differ by less than
// -200 dBFS at any sample, and it wakes at the first sounding sample.
#include "SignalChain.h"
#include "SignalTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace chaintest;

namespace
{
constexpr float minus200dBFS = 1.0e-10f;

ChainSettings longestRoom()
{
    ChainSettings s;
    s.roomSizePercent = 100.0f;
    s.decaySeconds = 10.0f;
    s.preDelayMs = 250.0f;
    s.outputGainDb = 24.0f; // what is left out is heard loudest here
    return s;
}

/** Three chains with the same settings, fed the same blocks: one that sleeps, one that ends
    its tails where sleep would but stays awake, and one that never ends them. */
class ChainTrio
{
public:
    ChainTrio (const ChainSettings& settings, double rate, int blockSize) : sampleRate (rate), maxBlock (blockSize)
    {
        awake->setTailEnd (SignalChain::TailEnd::stayAwake);
        forEver->setTailEnd (SignalChain::TailEnd::runForEver);
        for (auto* chain : chains())
        {
            chain->setSettings (settings);
            chain->prepare (specFor (rate, 2, blockSize));
        }
    }

    std::vector<SignalChain*> chains() { return { sleeping.get(), awake.get(), forEver.get() }; }

    void setSettings (const ChainSettings& settings)
    {
        for (auto* chain : chains())
            chain->setSettings (settings);
    }

    /** Runs `audio` through all three. Any bit that differs between the sleeping chain and the
        one that stays awake fails the test; returns the largest difference from the chain that
        never ends its tails. That one is only compared up to a wake: it then still holds its
        tail's last traces, and the reverb does not answer them smoothly (traces of -180 dBFS
        before a sound change what follows by about -76 dBFS, sleep or none). */
    float run (const juce::AudioBuffer<float>& audio, int* asleepAfter = nullptr)
    {
        std::vector<juce::AudioBuffer<float>> outputs;
        for (auto* chain : chains())
        {
            outputs.push_back (audio);
            forEachBlock (outputs.back(), maxBlock,
                          [&] (juce::AudioBuffer<float>& block)
                          {
                              chain->process (block);
                              if (chain == sleeping.get() && asleepAfter != nullptr && *asleepAfter < 0 && chain->isAsleep())
                                  *asleepAfter = block.getArrayOfReadPointers()[0] - outputs.front().getReadPointer (0)
                                                 + block.getNumSamples();
                          });
        }
        ++runs;
        EXPECT_EQ (firstDifferentFrame (outputs[0], outputs[1]), -1) << "sleeping changed the bits, run " << runs;
        lastOutput = outputs[0];
        return maxAbsDifference (outputs[0], outputs[2]);
    }

    /** Runs silence until the sleeping chain sleeps at the end of a block, for at most
        `limitSeconds`; returns the seconds of silence it took (negative if it never slept). */
    double silenceUntilAsleep (double limitSeconds, float& largestDifference)
    {
        const auto second = (int) sampleRate;
        juce::AudioBuffer<float> silence (2, second);
        silence.clear();
        for (int seconds = 0; seconds < (int) limitSeconds; ++seconds)
        {
            int asleepAfter = -1;
            largestDifference = juce::jmax (largestDifference, run (silence, &asleepAfter));
            if (asleepAfter >= 0)
                return seconds + (double) asleepAfter / sampleRate;
        }
        return -1.0;
    }

    std::unique_ptr<SignalChain> sleeping = std::make_unique<SignalChain>();
    std::unique_ptr<SignalChain> awake = std::make_unique<SignalChain>();
    std::unique_ptr<SignalChain> forEver = std::make_unique<SignalChain>();
    juce::AudioBuffer<float> lastOutput;
    int runs = 0;
    double sampleRate;
    int maxBlock;
};

/** Noise from frame `from` on, silence before it. */
juce::AudioBuffer<float> burstFrom (int from, int numSamples, juce::int64 seed = 3)
{
    auto audio = makeNoise (numSamples, 0.5f, 2, seed);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::clear (audio.getWritePointer (channel), from);
    return audio;
}

struct SleepCase
{
    const char* name;
    ChainSettings settings;
    double rate;
    int blockSize;
    double longestSleepSeconds; // time from the end of input to sleep must stay under this
};

ChainSettings withMix (float mix, float out)
{
    ChainSettings s;
    s.mixPercent = mix;
    s.outputGainDb = out;
    s.focusStrengthPercent = 60.0f;
    s.airPercent = 70.0f;
    s.warmthPercent = 50.0f;
    s.inputLowCutHz = 60.0f;
    s.eqHighCutHz = 9000.0f;
    return s;
}

const SleepCase sleepCases[] {
    { "DefaultRoom48k", ChainSettings {}, 48000.0, 512, 12.0 },
    { "LongestRoom96k", longestRoom(), 96000.0, 333, 150.0 },
    { "EveryStageHalfWet44k", withMix (50.0f, 24.0f), 44100.0, 64, 12.0 },
};

class Sleep : public testing::TestWithParam<SleepCase>
{
};
} // namespace

TEST_P (Sleep, AfterATailDiesItSleepsAndWakesAtTheFirstSoundingSample)
{
    const auto& c = GetParam();
    ChainTrio chains (c.settings, c.rate, c.blockSize);
    const auto rate = (int) c.rate;

    EXPECT_LT (chains.run (makeNoise (rate / 2, 0.5f, 2, 11)), minus200dBFS);
    EXPECT_FALSE (chains.sleeping->isAsleep());

    auto difference = 0.0f;
    const auto secondsToSleep = chains.silenceUntilAsleep (c.longestSleepSeconds, difference);
    ASSERT_GT (secondsToSleep, 0.0) << "never fell asleep";
    EXPECT_LT (difference, minus200dBFS);
    std::printf ("%s: asleep %.2f s after the input ended\n", c.name, secondsToSleep);

    // Asleep for a while, then woken by a burst whose first sample is inside a block.
    juce::AudioBuffer<float> silence (2, rate);
    silence.clear();
    EXPECT_LT (chains.run (silence), minus200dBFS);
    EXPECT_TRUE (chains.sleeping->isAsleep());
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (chains.lastOutput.findMinMax (channel, 0, rate), juce::Range<float> (0.0f, 0.0f)) << "exact zeros asleep";

    const auto wakeAt = c.blockSize / 3 + 1;
    const auto woken = chains.run (burstFrom (wakeAt, rate / 2));
    EXPECT_FALSE (chains.sleeping->isAsleep());
    std::printf ("%s: after the wake, %.1f dBFS from the chain that never ends its tails\n", c.name,
                 20.0 * std::log10 ((double) woken + 1.0e-30));
}

INSTANTIATE_TEST_SUITE_P (Rooms, Sleep, testing::ValuesIn (sleepCases),
                          [] (const testing::TestParamInfo<SleepCase>& paramInfo) { return std::string (paramInfo.param.name); });

TEST (SleepFromTheStart, SilenceSleepsSoonAndTheModulationKeepsItsGlide)
{
    // After preparation the modulation rate glides for 10 s: asleep, it glides on unheard.
    ChainTrio chains (ChainSettings {}, 48000.0, 512);
    auto difference = 0.0f;
    const auto secondsToSleep = chains.silenceUntilAsleep (2.0, difference);
    ASSERT_GT (secondsToSleep, 0.0);
    EXPECT_LT (secondsToSleep, 0.5);
    EXPECT_EQ (difference, 0.0f);

    juce::AudioBuffer<float> silence (2, 3 * 48000);
    silence.clear();
    EXPECT_EQ (chains.run (silence), 0.0f);

    // woken in the glide, and again after it
    EXPECT_LT (chains.run (burstFrom (100, 48000)), minus200dBFS);
    chains.silenceUntilAsleep (30.0, difference);
    EXPECT_LT (difference, minus200dBFS);
    EXPECT_TRUE (chains.sleeping->isAsleep());
    chains.run (burstFrom (7, 48000));
}

TEST (SleepFromTheStart, ASoundHeldInThePreDelayIsNotLost)
{
    // A click and nothing else: for the longest pre-delay the wet output stays silent while the
    // click waits in the delay line; the chain must not sleep it away.
    ChainSettings s;
    s.preDelayMs = 250.0f;
    s.decaySeconds = 0.1f;
    s.roomSizePercent = 0.0f;
    ChainTrio chains (s, 48000.0, 256);

    juce::AudioBuffer<float> click (2, 48000);
    click.clear();
    click.setSample (0, 10, 1.0f);
    click.setSample (1, 10, 1.0f);
    EXPECT_LT (chains.run (click), minus200dBFS);

    const auto heard = chains.lastOutput.getMagnitude (0, 12000, 36000);
    EXPECT_GT (heard, 0.001f) << "the click came out of the pre-delay";
}

namespace
{
struct MoveCase
{
    const char* name;
    std::function<void (ChainSettings&)> move;
};

const MoveCase movesWhileAsleep[] {
    { "RoomSize", [] (ChainSettings& s) { s.roomSizePercent = 90.0f; } },
    { "ModRate", [] (ChainSettings& s) { s.modRateHz = 3.0f; } },
    { "ModDepth", [] (ChainSettings& s) { s.modDepthPercent = 90.0f; } },
    { "Decay", [] (ChainSettings& s) { s.decaySeconds = 3.0f; } },
    { "WidthAndMix", [] (ChainSettings& s) { s.widthPercent = 20.0f; s.mixPercent = 40.0f; } },
    { "Cuts", [] (ChainSettings& s) { s.inputLowCutHz = 300.0f; s.eqHighCutHz = 3000.0f; } },
    { "Warmth", [] (ChainSettings& s) { s.warmthPercent = 80.0f; } },
};

class MoveWhileAsleep : public testing::TestWithParam<MoveCase>
{
};
} // namespace

TEST_P (MoveWhileAsleep, TakesEffectAsItWouldAwake)
{
    ChainSettings settings;
    settings.decaySeconds = 0.5f;
    ChainTrio chains (settings, 48000.0, 480);

    chains.run (makeNoise (24000, 0.5f, 2, 5));
    auto difference = 0.0f;
    ASSERT_GT (chains.silenceUntilAsleep (20.0, difference), 0.0);

    GetParam().move (settings);
    chains.setSettings (settings);
    EXPECT_FALSE (chains.sleeping->isAsleep()) << "a new setting wakes the chain";

    juce::AudioBuffer<float> silence (2, 2400);
    silence.clear();
    difference = juce::jmax (difference, chains.run (silence));
    EXPECT_LT (difference, minus200dBFS);
    chains.run (burstFrom (1000, 48000));
}

INSTANTIATE_TEST_SUITE_P (Settings, MoveWhileAsleep, testing::ValuesIn (movesWhileAsleep),
                          [] (const testing::TestParamInfo<MoveCase>& paramInfo) { return std::string (paramInfo.param.name); });

TEST (SleepFromTheStart, ANewRoomWhileAsleepRestartsTheReverbAsAwake)
{
    ChainTrio chains (ChainSettings {}, 44100.0, 512);
    auto difference = 0.0f;
    ASSERT_GT (chains.silenceUntilAsleep (2.0, difference), 0.0);

    // a room load mutes both reverbs, which restarts the modulation too
    for (auto* chain : chains.chains())
        chain->restartReverb();
    juce::AudioBuffer<float> silence (2, 44100);
    silence.clear();
    chains.run (silence);
    chains.run (burstFrom (300, 44100));
}
