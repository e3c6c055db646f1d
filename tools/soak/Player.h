#pragma once

#include "ActionSource.h"
#include "BlockTimes.h"
#include "RealtimeCounters.h"

#include <cstdint>
#include <memory>
#include <string>

class QuellarRoomAudioProcessor;

namespace soak
{
/** What soaked players did and saw, added up. */
struct Figures
{
    std::int64_t blocks = 0, samples = 0, automationEvents = 0, resets = 0;
    std::int64_t prepares = 0, rateChanges = 0; // after each instance's first prepareToPlay
    // Counted on the audio thread in processBlock and in the plug-in's share of each parameter
    // write: both must stay 0.
    std::int64_t allocations = 0, locks = 0;
    // JUCE's own share of the parameter writes (its listener locks), reported apart.
    std::int64_t frameworkAllocations = 0, frameworkLocks = 0;
    // reset() may come on the audio thread too: counted, reported, not held against the run.
    std::int64_t resetAllocations = 0, resetLocks = 0;

    // processBlock's duration as the clock on the wall sees it (preemption included) and as the
    // thread's own CPU time, which shows what the block itself cost.
    BlockTimes wallTimes, cpuTimes;
    // Where the block of most CPU time came from.
    int worstBlockSize = 0;
    double worstBlockRate = 0.0;
    std::int64_t worstBlockAfterPrepare = 0; // 1 for the first block after prepareToPlay
    std::string worstBlockAutomation;       // the parameters written just before it

    void add (const Figures& other);
};

class BareParameters;

/** One processor driven by its own seeded host behaviour. A soaked player counts, times and
    checks all it does; a replaying player only processes. Both hash every output sample, so
    players of one seed that took the same number of steps hold the same hash. */
class Player
{
public:
    enum class Role
    {
        soaked,
        replay
    };

    Player (std::uint32_t seed, std::uint32_t instance, Role role);
    ~Player();

    Player (const Player&) = delete;
    Player& operator= (const Player&) = delete;

    /** Starts a new round: the hash and the step count begin afresh; the processor goes on. */
    void startRound();

    /** One host step: maybe a new rate or a reset, maybe automation, then one block. */
    void step();

    std::uint64_t roundHash() const noexcept { return hash; }
    std::int64_t roundSteps() const noexcept { return stepsInRound; }
    const Figures& figures() const noexcept { return totals; }

    /** The first thing found wrong, or empty. */
    const std::string& failure() const noexcept { return firstFailure; }

private:
    void prepare (const Step& step);
    void resetProcessor();
    void write (const ParameterWrite& write);
    void processBlock (int numSamples, const Step& step);
    void noteWorstBlock (int numSamples, const Step& step);
    void checkAndHash (const juce::AudioBuffer<float>& block);
    void checkRealtime (const RealtimeCounts& counts, const char* call, const char* detail);
    void fail (const std::string& what);

    const std::uint32_t instance;
    const Role role;
    ActionSource actions;
    const std::array<const char*, numAutomatedParameters> ids = automatedParameterIds();
    std::unique_ptr<QuellarRoomAudioProcessor> processor;
    std::unique_ptr<BareParameters> bare; // soaked players only
    std::array<juce::RangedAudioParameter*, numAutomatedParameters> parameters {};
    std::array<juce::RangedAudioParameter*, numAutomatedParameters> bareParameters {};

    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    double sampleRate = 0.0;
    bool preparedOnce = false;
    std::int64_t blocksSincePrepare = 0;

    std::uint64_t hash = 0;
    std::int64_t stepsInRound = 0;
    Figures totals;
    std::string firstFailure;
};
} // namespace soak
