// What the chain costs asleep and awake, and how long a tail takes to die and let it sleep, as a
// Markdown table for docs/PERFORMANCE.md: the default room and the longest room a user can set, at
// 44.1, 48 and 96 kHz, 512-sample blocks.
//
// Each scenario runs three times from a fresh chain on the same audio, and each block position
// keeps its fastest time: this VM preempts at random, and what is left then belongs to the code.
#include "ChainBinding.h"
#include "PluginProcessor.h"
#include "SignalChain.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

namespace
{
using Buffer = juce::AudioBuffer<float>;

constexpr int blockSize = 512;
constexpr int repeats = 3;

volatile float sink = 0.0f; // keeps the compiler from dropping work whose output nobody reads

/** The processor's default settings, as the plug-in hands them to the chain. */
ChainSettings defaultSettings()
{
    QuellarRoomAudioProcessor processor;
    ChainSettings settings;
    for (const auto& binding : quellar::chainBindings)
        settings.*(binding.field) = processor.parameters.getRawParameterValue (binding.paramId)->load();
    return settings;
}

/** The longest tail a user can set: room size, decay and pre-delay at the top of their ranges. */
ChainSettings longestRoom()
{
    using namespace quellar;
    auto settings = defaultSettings();
    settings.roomSizePercent = parameterSpec (ParamID::roomSize).maximum;
    settings.decaySeconds = parameterSpec (ParamID::decay).maximum;
    settings.preDelayMs = parameterSpec (ParamID::preDelay).maximum;
    return settings;
}

/** Blocks of noise for `noiseSeconds`, then silence for `silentSeconds`, then noise again for
    `againSeconds`. */
struct Scenario
{
    double noiseSeconds, silentSeconds, againSeconds;
};

struct Timeline
{
    std::vector<double> blockNs;   // each block position's fastest time
    std::vector<bool> asleepAfter; // whether the chain was asleep after each block
};

Timeline run (const ChainSettings& settings, double rate, const Scenario& scenario)
{
    const auto blocksOf = [rate] (double seconds) { return (int) (seconds * rate / blockSize); };
    const auto noiseBlocks = blocksOf (scenario.noiseSeconds), silentBlocks = blocksOf (scenario.silentSeconds);
    const auto total = noiseBlocks + silentBlocks + blocksOf (scenario.againSeconds);

    Timeline timeline { std::vector<double> ((size_t) total, std::numeric_limits<double>::max()),
                        std::vector<bool> ((size_t) total, false) };
    Buffer block (2, blockSize);

    for (int repeat = 0; repeat < repeats; ++repeat)
    {
        auto chain = std::make_unique<SignalChain>();
        chain->setSettings (settings);
        chain->prepare ({ rate, (juce::uint32) blockSize, 2 });
        juce::Random random (5);

        for (int b = 0; b < total; ++b)
        {
            const bool sounding = b < noiseBlocks || b >= noiseBlocks + silentBlocks;
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (channel, i, sounding ? 0.25f * (random.nextFloat() * 2.0f - 1.0f) : 0.0f);

            const auto start = std::chrono::steady_clock::now();
            chain->process (block);
            const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
            sink = block.getSample (0, blockSize - 1);

            timeline.blockNs[(size_t) b] = std::min (timeline.blockNs[(size_t) b], elapsed.count());
            timeline.asleepAfter[(size_t) b] = chain->isAsleep();
        }
    }
    return timeline;
}

double nsPerFrame (const Timeline& t, int first, int last)
{
    if (last <= first)
        return 0.0;
    return std::accumulate (t.blockNs.begin() + first, t.blockNs.begin() + last, 0.0) / ((last - first) * (double) blockSize);
}

double median (std::vector<double> values)
{
    std::nth_element (values.begin(), values.begin() + (std::ptrdiff_t) (values.size() / 2), values.end());
    return values[values.size() / 2];
}

void printRow (const char* room, const ChainSettings& settings, double rate)
{
    const auto blocksOf = [rate] (double seconds) { return (int) (seconds * rate / blockSize); };

    // From the start: silence after preparation, through the 10 s glide of the modulation rate.
    const auto fromStart = run (settings, rate, { 0.0, 20.0, 0.0 });
    const auto firstAsleep = (int) (std::find (fromStart.asleepAfter.begin(), fromStart.asleepAfter.end(), true)
                                    - fromStart.asleepAfter.begin());

    // After a tail: 12 s of noise (past the glide), silence until long after it sleeps, noise again.
    // A tail is below -240 dBFS within a few times its decay: twenty times it outlasts that.
    const double silence = std::max (30.0, 20.0 * settings.decaySeconds);
    const auto tail = run (settings, rate, { 12.0, silence, 2.0 });
    const auto noiseEnd = blocksOf (12.0), wakeBlock = noiseEnd + blocksOf (silence);
    const auto sleepBlock = (int) (std::find (tail.asleepAfter.begin() + noiseEnd, tail.asleepAfter.end(), true) - tail.asleepAfter.begin());

    const std::vector<double> awakeBlocks (tail.blockNs.begin() + blocksOf (11.0), tail.blockNs.begin() + noiseEnd);
    const auto awakeMedian = median (awakeBlocks);
    const auto slowestAround = [&] (int block) { return *std::max_element (tail.blockNs.begin() + block, tail.blockNs.begin() + block + 4); };

    std::printf ("| %s | %g kHz | %.1f | %.2f | %.2f | %.2f | %.2f s | %.1f s | %.2f | %.2f | %.1f |\n", room, rate / 1000.0,
                 nsPerFrame (tail, blocksOf (11.0), noiseEnd), nsPerFrame (fromStart, firstAsleep + 1, blocksOf (10.0)),
                 nsPerFrame (fromStart, blocksOf (10.0), (int) fromStart.blockNs.size()),
                 nsPerFrame (tail, sleepBlock + 1, wakeBlock), (double) firstAsleep * blockSize / rate,
                 (double) (sleepBlock + 1 - noiseEnd) * blockSize / rate, slowestAround (sleepBlock - 1) / awakeMedian,
                 slowestAround (wakeBlock) / awakeMedian, nsPerFrame (tail, wakeBlock + blocksOf (1.0), (int) tail.blockNs.size()));
    std::fflush (stdout);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    std::printf ("### Sleep\n\nns per stereo frame in %d-sample blocks, each block position's fastest of %d runs. "
                 "\"Asleep in the glide\": silence from preparation, while the modulation rate glides for 10 s; "
                 "\"asleep after\": once it has stopped. Block ratios: the slowest of the 4 blocks from the one "
                 "where the chain falls asleep (or wakes), over the median awake block.\n\n",
                 blockSize, repeats);
    std::printf ("| Room | Rate | Awake (noise) | Asleep in the glide | Asleep after the glide | Asleep after a tail "
                 "| Asleep from the start after | Input end to sleep | Falling asleep / median | Waking / median "
                 "| Awake again |\n|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");

    const auto defaults = defaultSettings();
    const auto longest = longestRoom();
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        printRow ("default", defaults, rate);
        printRow ("longest", longest, rate);
    }
    return 0;
}
