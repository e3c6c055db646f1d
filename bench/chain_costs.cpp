// What the plug-in costs to run, as Markdown tables for docs/PERFORMANCE.md: the whole processBlock
// on the default room, then each stage alone, in ns per stereo sample frame at 48 and 96 kHz.
//
// This VM preempts at random (spikes of milliseconds on any block), so every run is repeated
// from a fresh object on the same noise and each block position keeps its fastest time: what
// is left of a slow block then belongs to the code, not to the machine.
#include "AirEQ.h"
#include "AnalogWarmth.h"
#include "ChainBinding.h"
#include "CutEQ.h"
#include "FocusDucker.h"
#include "PluginProcessor.h"
#include "QuellarRoomDSP.h"
#include "SignalChain.h"
#include "fv3/instructionset.hpp"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Buffer = juce::AudioBuffer<float>;

// Each buffer, each preparation call and each division into frames uses this one size. At 48 kHz a
// block holds 512 / 48000 s, about 10.7 ms of audio, which is the time its processing has to stay
// under.
constexpr int blockSize = 512;
constexpr float noiseLevel = 0.25f;
constexpr juce::int64 noiseSeed = 5;

// After preparation the reverb glides its modulation rate for 10 s, one sample at a time.
constexpr double glideSeconds = 10.0;

volatile float sink = 0.0f; // keeps the compiler from dropping work whose output nobody reads

struct Options
{
    // Audio that is timed per run. The stage table adds its warm-up on top, while the processBlock
    // table has none.
    double seconds = 60.0;
    int repeats = 3;
    // Must hold at least one entry, since parseOptions reads the front; --rate swaps the whole
    // list for a single rate.
    std::vector<double> rates { 48000.0, 96000.0 };
};

/** Stereo noise, the same sequence from every new source. */
class NoiseSource
{
public:
    // Draws frame by frame, channel 0 before channel 1, and carries on where the last call
    // stopped, so successive blocks differ while block b is the same in each run.
    void fill (Buffer& block)
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                block.setSample (channel, i, noiseLevel * (random.nextFloat() * 2.0f - 1.0f));
    }

private:
    juce::Random random { noiseSeed };
};

// Rounds up, so a span is never cut short: 10 s at 48 kHz is 937.5 blocks and gives 938, at 96 kHz
// exactly 1875.
int blocksFor (double seconds, double sampleRate) { return (int) std::ceil (seconds * sampleRate / blockSize); }

//==============================================================================
struct Summary
{
    // Times are per block except nsPerFrame, and slowestBlock counts from the first timed block of
    // the run, not from the start of the summarised span.
    double nsPerFrame, medianNs, slowestNs;
    int slowestBlock;
};

/** Figures over blocks [first, last) of a run's fastest block times; nothing for an empty span. */
std::optional<Summary> summarise (const std::vector<double>& times, int first, int last)
{
    if (last <= first)
        return std::nullopt;

    // Works on a copy because nth_element below reorders it, and the caller summarises the same
    // times again for other spans.
    std::vector<double> span (times.begin() + first, times.begin() + last);
    const auto slowest = std::max_element (span.begin(), span.end());
    // The slowest block's position has to be taken here, while the span is still in time order.
    // The mean divides by frames: blocks of 51200 and 102400 ns give 153600 / 1024 = 150 ns per
    // frame.
    Summary summary { std::accumulate (span.begin(), span.end(), 0.0) / ((double) span.size() * blockSize), 0.0,
                      *slowest, first + (int) (slowest - span.begin()) };

    // nth_element puts only the upper middle in place, with nothing larger before it. For an even
    // count the lower middle is then the largest of the front part: 1, 2, 3, 4 gives 3 and 2, so a
    // median of 2.5.
    const auto middle = span.begin() + (std::ptrdiff_t) (span.size() / 2);
    std::nth_element (span.begin(), middle, span.end());
    summary.medianNs = span.size() % 2 == 0 ? 0.5 * (*middle + *std::max_element (span.begin(), middle)) : *middle;
    return summary;
}

/** One measurement: blocks to warm up untimed, blocks to time, and how many identical runs to take the fastest of. */
struct Run
{
    double sampleRate;
    int warmUpBlocks, timedBlocks, repeats;

    juce::dsp::ProcessSpec processSpec() const { return { sampleRate, (juce::uint32) blockSize, 2 }; }

    /** Each timed block position's fastest time in ns; every run has a new Stage, set up by `setUp`. */
    template <typename Stage, typename SetUp, typename Process>
    std::vector<double> fastestBlockTimes (SetUp&& setUp, Process&& process) const
    {
        // Starting from the largest double lets the first run's time replace it whatever it is;
        // later runs can only lower it.
        std::vector<double> fastest ((size_t) timedBlocks, std::numeric_limits<double>::max());
        Buffer block (2, blockSize);

        for (int run = 0; run < repeats; ++run)
        {
            // Covers set-up and processing alike, so stages timed alone also run with denormals
            // flushed and decaying tails do not distort their times.
            juce::ScopedNoDenormals noDenormals;
            // A new object for each run starts from the same state. Together with the restarted
            // noise below, this makes block b the same work each time, which is what allows taking
            // the minimum over runs.
            auto stage = std::make_unique<Stage>();
            setUp (*stage);
            NoiseSource noise;

            for (int b = 0; b < warmUpBlocks + timedBlocks; ++b)
            {
                // Refilled before the clock starts: the noise costs no measured time, and a stage
                // that works in place gets new input rather than its own last output.
                noise.fill (block);
                const auto start = std::chrono::steady_clock::now();
                process (*stage, block);
                const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
                sink = block.getSample (0, blockSize - 1);

                // Warm-up blocks are processed like the others but their times are dropped. With
                // 938 of them, block 938 lands in slot 0.
                if (b >= warmUpBlocks)
                    fastest[(size_t) (b - warmUpBlocks)] = std::min (fastest[(size_t) (b - warmUpBlocks)], elapsed.count());
            }
        }
        return fastest;
    }

    /** The figures of a stage over all its timed blocks. */
    template <typename Stage, typename SetUp, typename Process>
    Summary figures (SetUp&& setUp, Process&& process) const
    {
        // summarise returns nothing for an empty span, so this needs timedBlocks of at least 1.
        // Any duration above zero gives that, because blocksFor rounds up.
        return *summarise (fastestBlockTimes<Stage> (setUp, process), 0, timedBlocks);
    }
};

/** The reverb settings of the processor's default room, mapped from its parameters as the plug-in maps them. */
RoomSettings defaultRoom()
{
    // Lives only long enough to read the parameters. The values are copied into settings through
    // the binding table, so nothing refers to the processor afterwards.
    QuellarRoomAudioProcessor processor;
    ChainSettings settings;
    for (const auto& binding : quellar::chainBindings)
        settings.*(binding.field) = processor.parameters.getRawParameterValue (binding.paramId)->load();
    return SignalChain::roomSettingsFor (settings);
}

std::string rateName (double sampleRate) { return juce::String (sampleRate / 1000.0).toStdString() + " kHz"; }

std::string runCount (int repeats) { return repeats == 1 ? std::string ("1 run") : std::to_string (repeats) + " runs"; }

// Without a summary the row still gets its six figure cells, as dashes, so the table keeps its
// nine columns.
void printSummaryRow (double sampleRate, float warmth, const char* span, const std::optional<Summary>& summary)
{
    std::printf ("| %s | %g %% | %s | ", rateName (sampleRate).c_str(), (double) warmth, span);

    if (! summary)
    {
        std::printf ("- | - | - | - | - | - |\n");
        return;
    }

    const auto& s = *summary;
    // The real-time factor is the frame period over the cost per frame: 100 ns at 48 kHz is 1e9 /
    // (100 * 48000), about 208x. The last cell turns the block index into a time, so block 938 at
    // 48 kHz shows as 10.01 s.
    std::printf ("%.1f | %.1fx | %.1f µs | %.1f µs | %.2f | block %d (%.2f s) |\n", s.nsPerFrame,
                 1.0e9 / (s.nsPerFrame * sampleRate), s.medianNs / 1000.0, s.slowestNs / 1000.0, s.slowestNs / s.medianNs,
                 s.slowestBlock, s.slowestBlock * blockSize / sampleRate);
}

void printProcessBlockCosts (const Options& options)
{
    std::printf ("### Whole processBlock\n\nDefault room, %d-sample blocks of stereo noise, %g s of audio per run; "
                 "each block position's fastest of %s.\n\n",
                 blockSize, options.seconds, runCount (options.repeats).c_str());
    std::printf ("| Rate | Warmth | Span | ns/frame | Real-time factor | Median block | Slowest block | Slowest/median | Slowest at |\n"
                 "|---|---:|---|---:|---:|---:|---:|---:|---|\n");

    for (const auto sampleRate : options.rates)
    {
        for (const auto warmth : { 0.0f, 50.0f })
        {
            // No warm-up here: slot 0 is the first block after preparation, so the glide is among
            // the timed blocks and can be split off below.
            const Run run { sampleRate, 0, blocksFor (options.seconds, sampleRate), options.repeats };
            juce::MidiBuffer midi;

            const auto times = run.fastestBlockTimes<QuellarRoomAudioProcessor> (
                [&] (auto& processor)
                {
                    // The parameter takes a normalised value, so the percentage is converted
                    // first. It is set before prepareToPlay, so the processor is prepared with the
                    // warmth already in place.
                    auto* parameter = processor.parameters.getParameter (quellar::ParamID::colorWarmth);
                    parameter->setValueNotifyingHost (parameter->convertTo0to1 (warmth));
                    processor.prepareToPlay (sampleRate, blockSize);
                },
                [&] (auto& processor, Buffer& block) { processor.processBlock (block, midi); });

            // A block that straddles the end of the glide still runs partly sample by sample.
            const auto settledFrom = std::min (run.timedBlocks, blocksFor (glideSeconds, sampleRate));
            // One set of times feeds all three rows. A run shorter than the glide has settledFrom
            // equal to timedBlocks, so this row prints dashes. With --quick at 48 kHz, 1125 - 938
            // leaves 187 settled blocks.
            printSummaryRow (sampleRate, warmth, "settled", summarise (times, settledFrom, run.timedBlocks));
            printSummaryRow (sampleRate, warmth, "first 10 s", summarise (times, 0, settledFrom));
            printSummaryRow (sampleRate, warmth, "whole run", summarise (times, 0, run.timedBlocks));
            std::fflush (stdout);
        }
    }
}

//==============================================================================
struct CutPair
{
    // Grouped in one default-constructible type because fastestBlockTimes builds a single Stage
    // object per run.
    CutEQ<float, true> lowCut;
    CutEQ<float, false> highCut;
};

/** The early reflections or the late reverb alone, at the size factor the default room gives it. */
template <typename Reverb>
Summary engineCost (const Run& run, float sizeFactor, fv3::instructionset set = fv3::defaultinstructionset())
{
    // The engines write here instead of over their input. It is allocated once, outside the timed
    // call, and shared by all the runs.
    Buffer out (2, blockSize);
    return run.figures<Reverb> (
        [&] (Reverb& reverb)
        {
            reverb.setinstructionset (set);
            reverb.setSampleRate ((float) run.sampleRate);
            reverb.setRSFactor (sizeFactor);
            reverb.mute();
        },
        [&] (Reverb& reverb, Buffer& block)
        {
            reverb.processreplace (block.getWritePointer (0), block.getWritePointer (1),
                                   out.getWritePointer (0), out.getWritePointer (1), blockSize);
        });
}

/** A colour stage (air or warmth) at 50 %. */
template <typename Stage>
Summary colourCost (const Run& run)
{
    // The amount is set after prepare, on each run's new stage, so each repeat starts from the
    // same setting.
    return run.figures<Stage> ([&] (Stage& stage) { stage.prepare (run.processSpec()); stage.setAmount (50.0f); },
                                  [] (Stage& stage, Buffer& block) { stage.process (block); });
}

void printStageCosts (const Options& options)
{
    const auto room = defaultRoom();
    // The default room fixes both size factors, the early one derived from the late one, so the
    // engines alone run at the sizes the whole reverb section would give them.
    const auto lateScale = QuellarRoomDSP::lateScaleFor (room.roomSize);
    const auto earlyScale = QuellarRoomDSP::earlyScaleFor (lateScale);
    const auto sizeName = [] (float factor) { return ", size " + juce::String (factor, 3).toStdString() + ")"; };

    // The ducker listens to the dry signal: one block of the same noise, over and over.
    Buffer dry (2, blockSize), wet (2, blockSize);
    // A new source starts from the common seed, so this equals the first block each run feeds its
    // stage.
    NoiseSource().fill (dry);

    // Type erasure lets stages of unrelated types share one list, each called once per rate. Some
    // entries capture room, dry and wet by reference, so the list must not outlive this function.
    std::vector<std::pair<std::string, std::function<Summary (const Run&)>>> stages {
        { "Early reflections (earlyref_f" + sizeName (earlyScale),
          [=] (const Run& run) { return engineCost<fv3::earlyref_f> (run, earlyScale); } },
        { "Late reverb (progenitor2_f" + sizeName (lateScale),
          [=] (const Run& run) { return engineCost<fv3::progenitor2_f> (run, lateScale); } },
        { "Reverb section (QuellarRoomDSP)", [&] (const Run& run)
          {
              return run.figures<QuellarRoomDSP> (
                  [&] (QuellarRoomDSP& dsp)
                  {
                      dsp.setSettings (room);
                      dsp.prepare (run.processSpec());
                  },
                  [&] (QuellarRoomDSP& dsp, Buffer& block) { dsp.process (block, wet, blockSize); });
          } },
        { "Cut filter pair (100 Hz + 12 kHz)", [] (const Run& run)
          {
              return run.figures<CutPair> (
                  [&] (CutPair& cuts)
                  {
                      // Both filters are timed as one stage, since processThen takes the second
                      // filter along with the block.
                      cuts.lowCut.prepare (run.processSpec());
                      cuts.highCut.prepare (run.processSpec());
                      cuts.lowCut.setCutoff (100.0f);
                      cuts.highCut.setCutoff (12000.0f);
                  },
                  [] (CutPair& cuts, Buffer& block) { cuts.lowCut.processThen (cuts.highCut, block); });
          } },
        { "Focus (50 %)", [&] (const Run& run)
          {
              return run.figures<FocusDucker> (
                  [&] (FocusDucker& focus)
                  {
                      focus.prepare (run.processSpec());
                      focus.setAmount (50.0f, 150.0f);
                  },
                  [&] (FocusDucker& focus, Buffer& block) { focus.process (dry, block); });
          } },
        { "Air (50 %)", colourCost<AirEQ<float>> },
        { "Warmth (50 %)", colourCost<AnalogWarmth<float>> },
    };

    // what a CPU without the wider build pays
    if (fv3::defaultinstructionset() != fv3::instructionset::baseline)
    {
        // Index 2 puts these rows right after the two engines they compare with and before the
        // reverb section. If baseline were already the default, they would only repeat those rows.
        stages.insert (stages.begin() + 2,
                       { { "Early reflections, baseline build",
                           [=] (const Run& run) { return engineCost<fv3::earlyref_f> (run, earlyScale, fv3::instructionset::baseline); } },
                         { "Late reverb, baseline build",
                           [=] (const Run& run) { return engineCost<fv3::progenitor2_f> (run, lateScale, fv3::instructionset::baseline); } } });
    }

    std::printf ("\n### Stages alone\n\nns per stereo frame (real-time factor, slowest block) on noise, after %g s of "
                 "audio warm-up, over %g s; each block position's fastest of %s.\n\n| Stage |",
                 glideSeconds, options.seconds, runCount (options.repeats).c_str());
    for (const auto sampleRate : options.rates)
        std::printf (" %s |", rateName (sampleRate).c_str());
    std::printf ("\n|---|");
    for (size_t i = 0; i < options.rates.size(); ++i)
        std::printf ("---:|");
    std::printf ("\n");

    for (const auto& [name, cost] : stages)
    {
        std::printf ("| %s |", name.c_str());
        for (const auto sampleRate : options.rates)
        {
            // The glide is run through untimed, so these figures match the settled span of the
            // first table. At 48 kHz the defaults mean 938 warm-up blocks, then 5625 timed ones.
            const Run run { sampleRate, blocksFor (glideSeconds, sampleRate), blocksFor (options.seconds, sampleRate),
                            options.repeats };
            const auto s = cost (run);
            std::printf (" %.1f (%.0fx, %.1f µs) |", s.nsPerFrame, 1.0e9 / (s.nsPerFrame * sampleRate), s.slowestNs / 1000.0);
            std::fflush (stdout);
        }
        std::printf ("\n");
    }
}

//==============================================================================
std::string cpuModel()
{
    // Where this file cannot be opened the loop ends at once and the result is "unknown".
    // Otherwise the first "model name" line is used.
    std::ifstream cpuinfo ("/proc/cpuinfo");
    for (std::string line; std::getline (cpuinfo, line);)
        if (line.rfind ("model name", 0) == 0 && line.find (':') != std::string::npos)
            return juce::String (line.substr (line.find (':') + 1)).trim().toStdString();
    return "unknown";
}

#if defined(__clang__)
constexpr const char* compilerName = __VERSION__; // clang's names itself
#elif defined(__GNUC__)
constexpr const char* compilerName = "GCC " __VERSION__;
#else
constexpr const char* compilerName = "unknown compiler";
#endif

// Options apply from left to right and later ones win: "--quick --seconds 20" times 20 s in one
// run, the reverse order 12 s. An unknown option, or one lacking its value, yields nothing.
std::optional<Options> parseOptions (int argc, char* argv[])
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option (argv[i]);
        const bool hasValue = i + 1 < argc;

        if (option == "--quick") // just past the glide, so the settled rows have a few blocks
        {
            options.seconds = 12.0;
            options.repeats = 1;
        }
        else if (option == "--seconds" && hasValue)
            options.seconds = std::atof (argv[++i]);
        else if (option == "--repeats" && hasValue)
            options.repeats = std::atoi (argv[++i]);
        else if (option == "--rate" && hasValue)
            options.rates = { std::atof (argv[++i]) };
        else
            return std::nullopt;
    }

    // atof and atoi return 0 for text that is not a number, so such values are refused here too.
    // Checking the front rate is enough, as --rate leaves just one.
    if (options.seconds <= 0.0 || options.repeats < 1 || options.rates.front() <= 0.0)
        return std::nullopt;
    return options;
}
} // namespace

int main (int argc, char* argv[])
{
    const auto options = parseOptions (argc, argv);
    if (! options)
    {
        std::fprintf (stderr, "usage: quellar_costs [--seconds S] [--repeats R] [--rate HZ] [--quick]\n");
        return 2;
    }

    // Has to outlive the processors that both print functions create.
    juce::ScopedJuceInitialiser_GUI juce;
    std::printf ("Machine: %s, %u cores, %s, JUCE %d.%d.%d; the engine's hot loops in their %s build\n\n", cpuModel().c_str(),
                 std::thread::hardware_concurrency(), compilerName, JUCE_MAJOR_VERSION, JUCE_MINOR_VERSION, JUCE_BUILDNUMBER,
                 fv3::defaultinstructionset() == fv3::instructionset::avx2 ? "AVX2" : "baseline");
    printProcessBlockCosts (*options);
    printStageCosts (*options);
    return 0;
}
