// Soaks the processor: several instances on several threads under random host behaviour
// (automation, block sizes, rates, resets, wild input) for a given time, checking that the output
// stays finite and bounded, that the audio threads never allocate or lock, that memory stays
// flat, and that each instance's round, replayed alone on the main thread, repeats bit for bit.
#include "Player.h"

#include <juce_events/juce_events.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

/** Growth past this between the early and the final sample counts as a leak. The allocator's
    warm-up and the delay lines that follow each instance's rate move it by a few MB. */
constexpr double rssGrowthLimitMB = 20.0;

struct Options
{
    double minutes = 1.0;
    int instances = 4;
    int threads = 2;
    std::uint32_t seed = 1;
    double roundSeconds = 5.0; // soaking per round, before its replay
};

double secondsSince (Clock::time_point start) { return std::chrono::duration<double> (Clock::now() - start).count(); }

double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long totalPages = 0, residentPages = 0;
    statm >> totalPages >> residentPages;
    return (double) residentPages * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

const char* usage = "usage: quellar_soak --minutes M [--instances N] [--threads T] [--seed S] [--round-seconds R]";

/** A number within [lowest, highest]; whole where asked. */
bool readNumber (const char* text, double lowest, double highest, bool whole, double& value)
{
    char* end = nullptr;
    value = std::strtod (text, &end);
    return end != text && *end == '\0' && value >= lowest && value <= highest && (! whole || value == std::floor (value));
}

bool parseOptions (int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string name = argv[i];
        const auto* text = argv[i + 1];
        double value = 0.0;

        if (name == "--minutes" && readNumber (text, 0.001, 10000.0, false, value))
            options.minutes = value;
        else if (name == "--instances" && readNumber (text, 1.0, 64.0, true, value))
            options.instances = (int) value;
        else if (name == "--threads" && readNumber (text, 1.0, 64.0, true, value))
            options.threads = (int) value;
        else if (name == "--seed" && readNumber (text, 0.0, 4294967295.0, true, value))
            options.seed = (std::uint32_t) value;
        else if (name == "--round-seconds" && readNumber (text, 0.1, 600.0, false, value))
            options.roundSeconds = value;
        else
            return false;
    }
    // A thread without an instance would only spin.
    options.threads = juce::jmin (options.threads, options.instances);
    return argc % 2 == 1;
}

/** The instances, their lone replays, and the rounds that drive and compare them. */
class Soak
{
public:
    explicit Soak (const Options& optionsToUse) : options (optionsToUse)
    {
        for (int i = 0; i < options.instances; ++i)
        {
            soaked.push_back (std::make_unique<soak::Player> (options.seed, (std::uint32_t) i, soak::Player::Role::soaked));
            replays.push_back (std::make_unique<soak::Player> (options.seed, (std::uint32_t) i, soak::Player::Role::replay));
        }
    }

    /** Runs rounds until the time is up or something fails; prints the summary and returns the
        exit status. */
    int run()
    {
        runRounds();
        checkMemory();
        printSummary();
        if (failure.empty())
            return 0;
        std::printf ("quellar_soak: FAIL: %s\n", failure.c_str());
        return 1;
    }

private:
    double totalSeconds() const { return options.minutes * 60.0; }

    /** Each round soaks, then replays what it soaked; its soaking time is cut so that the round,
        replay included, ends with the run. */
    void runRounds()
    {
        // Replay seconds per soaking second: the threads' work done by one, until measured.
        auto replayShare = (double) options.threads;

        while (failure.empty())
        {
            const auto left = totalSeconds() - secondsSince (start);
            const auto seconds = juce::jmin (options.roundSeconds, left / (1.0 + replayShare));
            if (rounds > 0 && seconds < 0.2)
                break;

            const auto soakStart = Clock::now();
            soakRound (juce::jmax (seconds, 0.05));
            const auto soakSeconds = secondsSince (soakStart);

            const auto replayStart = Clock::now();
            replayRound();
            const auto replaySeconds = secondsSince (replayStart);

            replayShare = replaySeconds / soakSeconds;
            totalSoakSeconds += soakSeconds;
            totalReplaySeconds += replaySeconds;
            ++rounds;
            sampleEarlyMemory();
        }
    }

    void checkMemory()
    {
        finalMB = residentMegabytes();
        if (earlyMB < 0.0) // stopped before a tenth of the run
            earlyMB = finalMB;
        if (failure.empty() && finalMB - earlyMB > rssGrowthLimitMB)
            failure = "resident memory grew by " + juce::String (finalMB - earlyMB, 1).toStdString() + " MB (limit "
                      + juce::String (rssGrowthLimitMB, 0).toStdString() + " MB)";
    }

    /** Every instance steps on its thread, interleaved with the thread's others, until time's up. */
    void soakRound (double seconds)
    {
        for (auto& player : soaked)
            player->startRound();

        const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (seconds));
        std::atomic<bool> stop { false };
        std::vector<std::thread> workers;
        for (int t = 0; t < options.threads; ++t)
            workers.emplace_back ([this, t, until, &stop] { work (t, until, stop); });

        while (Clock::now() < until && ! stop)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
            sampleEarlyMemory();
        }
        for (auto& worker : workers)
            worker.join();

        for (auto& player : soaked)
            if (failure.empty() && ! player->failure().empty())
                failure = player->failure();
    }

    void work (int thread, Clock::time_point until, std::atomic<bool>& stop)
    {
        std::vector<soak::Player*> mine;
        for (auto i = (std::size_t) thread; i < soaked.size(); i += (std::size_t) options.threads)
            mine.push_back (soaked[i].get());

        while (Clock::now() < until && ! stop.load (std::memory_order_relaxed))
            for (auto* player : mine)
            {
                player->step();
                if (! player->failure().empty())
                    stop = true;
            }
    }

    /** Each instance's round again, alone on this thread, from where its last replay left off. */
    void replayRound()
    {
        for (std::size_t i = 0; i < soaked.size(); ++i)
        {
            auto& replay = *replays[i];
            replay.startRound();
            for (std::int64_t s = 0; s < soaked[i]->roundSteps(); ++s)
                replay.step();

            ++replaysCompared;
            if (replay.roundHash() == soaked[i]->roundHash())
                continue;

            ++mismatches;
            if (failure.empty())
                failure = "instance " + std::to_string (i) + ", round " + std::to_string (rounds + 1) + ": the lone replay of "
                          + std::to_string (soaked[i]->roundSteps()) + " steps hashed "
                          + juce::String::toHexString ((juce::int64) replay.roundHash()).toStdString() + ", the soaked run "
                          + juce::String::toHexString ((juce::int64) soaked[i]->roundHash()).toStdString();
        }
    }

    /** The early memory sample, once a tenth of the run has gone: by then every instance has
        prepared and warmed up. */
    void sampleEarlyMemory()
    {
        if (earlyMB < 0.0 && secondsSince (start) >= 0.1 * totalSeconds())
            earlyMB = residentMegabytes();
    }

    void printSummary() const
    {
        soak::Figures all;
        for (const auto& player : soaked)
            all.add (player->figures());

        std::printf ("quellar_soak: %.2f min (soaking %.0f s, lone replays %.0f s), seed %u, %d instances on %d threads, "
                     "%d rounds: %lld blocks, %lld samples, %lld automation events, %lld new prepareToPlay (%lld rate changes), %lld resets; "
                     "audio threads in processBlock and automation: %lld allocations, %lld locks "
                     "(apart: JUCE's own parameter-listener locks %lld, allocations %lld; reset(): %lld allocations, %lld locks); "
                     "block time worst %.0f us, median %lld us (CPU time worst %.0f us: %d samples at %.0f Hz, "
                     "block %lld after prepareToPlay, automation before it: %s; median %lld us); "
                     "RSS %.1f MB after 10 %%, %.1f MB at end; replay mismatches %d of %d\n",
                     secondsSince (start) / 60.0, totalSoakSeconds, totalReplaySeconds, options.seed, options.instances,
                     options.threads, rounds, (long long) all.blocks, (long long) all.samples,
                     (long long) all.automationEvents, (long long) all.prepares, (long long) all.rateChanges, (long long) all.resets,
                     (long long) all.allocations, (long long) all.locks, (long long) all.frameworkLocks,
                     (long long) all.frameworkAllocations, (long long) all.resetAllocations, (long long) all.resetLocks,
                     all.wallTimes.worstMicroseconds(), (long long) all.wallTimes.medianMicroseconds(),
                     all.cpuTimes.worstMicroseconds(), all.worstBlockSize, all.worstBlockRate,
                     (long long) all.worstBlockAfterPrepare,
                     all.worstBlockAutomation.empty() ? "none" : all.worstBlockAutomation.c_str(),
                     (long long) all.cpuTimes.medianMicroseconds(), earlyMB, finalMB,
                     mismatches, replaysCompared);
    }

    const Options options;
    const Clock::time_point start = Clock::now();
    std::vector<std::unique_ptr<soak::Player>> soaked, replays;

    int rounds = 0, mismatches = 0, replaysCompared = 0;
    double totalSoakSeconds = 0.0, totalReplaySeconds = 0.0;
    double earlyMB = -1.0, finalMB = 0.0;
    std::string failure;
};
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parseOptions (argc, argv, options))
    {
        std::fprintf (stderr, "%s\n", usage);
        return 2;
    }

    // Processors start timers and listeners, which need JUCE's message manager.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    soak::primeRealtimeCounters();

    Soak soakRun (options);
    return soakRun.run();
}
