/*
 * Plays the drawn steps on a real processor, one block per step(), and checks what comes back. The
 * soaked role counts allocations and locks around resets, writes and blocks, times each block and
 * tests the output against a bound; the replay role makes the same calls without measuring. Both
 * hash every output sample, so two players with the same seed and instance can be compared over a
 * round. Totals and the first failure last across rounds, while the hash and step count restart.
 */
#include "Player.h"

#include "PluginProcessor.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

namespace soak
{
namespace
{
constexpr std::uint64_t fnvOffsetBasis = 14695981039346656037ull;
constexpr std::uint64_t fnvPrime = 1099511628211ull;

/** FNV-1a over the sample's bits, so a replay must match bit for bit. */
std::uint64_t hashSample (std::uint64_t hash, float sample) noexcept
{
    // Bytes are taken from the integer's value, lowest first, so byte order in memory has no
    // effect. Working on bits tells 0 from -0 and one NaN pattern from another.
    std::uint32_t bits = 0;
    std::memcpy (&bits, &sample, sizeof bits);
    for (int byte = 0; byte < 4; ++byte)
        hash = (hash ^ ((bits >> (8 * byte)) & 0xffu)) * fnvPrime;
    return hash;
}

double threadCpuMicroseconds() noexcept
{
    // This clock counts only time the thread runs, so time lost to other threads shows in the wall
    // figure but not here.
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1.0e6 + (double) now.tv_nsec * 1.0e-3;
}

std::string describeCounts (const RealtimeCounts& counts)
{
    return std::to_string (counts.allocations) + " allocation(s), " + std::to_string (counts.locks) + " lock(s)";
}
} // namespace

void Figures::add (const Figures& other)
{
    blocks += other.blocks;
    samples += other.samples;
    automationEvents += other.automationEvents;
    prepares += other.prepares;
    rateChanges += other.rateChanges;
    resets += other.resets;
    allocations += other.allocations;
    locks += other.locks;
    frameworkAllocations += other.frameworkAllocations;
    frameworkLocks += other.frameworkLocks;
    resetAllocations += other.resetAllocations;
    resetLocks += other.resetLocks;

    // Must come before cpuTimes.add below, which raises the worst time and would make this
    // comparison fail. The details of the worst block travel with its time.
    if (other.cpuTimes.worstMicroseconds() > cpuTimes.worstMicroseconds())
    {
        worstBlockSize = other.worstBlockSize;
        worstBlockRate = other.worstBlockRate;
        worstBlockAfterPrepare = other.worstBlockAfterPrepare;
        worstBlockAutomation = other.worstBlockAutomation;
    }
    wallTimes.add (other.wallTimes);
    cpuTimes.add (other.cpuTimes);
}

/** The plug-in's parameter layout on a processor that does nothing with it: a write here costs
    only what JUCE's notification path costs (its listener locks), so what a write to the real
    processor costs beyond this is the plug-in's own. */
class BareParameters final : public juce::AudioProcessor
{
public:
    // The real processor's own layout gives each of its parameters a counterpart here under the
    // same ID.
    BareParameters() : state (*this, nullptr, "PARAMS", QuellarRoomAudioProcessor::createParameterLayout()) {}

    juce::RangedAudioParameter* parameter (const char* id) { return state.getParameter (id); }

    const juce::String getName() const override { return "Bare parameters"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    juce::AudioProcessorValueTreeState state;
};

Player::Player (std::uint32_t seed, std::uint32_t instanceIndex, Role roleToPlay)
    : instance (instanceIndex),
      role (roleToPlay),
      actions (seed, instanceIndex),
      processor (std::make_unique<QuellarRoomAudioProcessor>()),
      buffer (2, largestBlockSize)
{
    // Replay measures nothing, so it needs no baseline.
    if (role == Role::soaked)
        bare = std::make_unique<BareParameters>();

    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        // Looked up once so that write() does no search inside its counted scope. getParameter
        // gives null for an ID the layout lacks, so the parameter table and the layout must agree.
        parameters[i] = processor->parameters.getParameter (ids[i]);
        if (bare != nullptr)
            bareParameters[i] = bare->parameter (ids[i]);
    }
    startRound();
}

Player::~Player() = default;

void Player::startRound()
{
    // The processor and the action source carry on from where they were, so a round's hash can
    // depend on the steps of earlier rounds.
    hash = fnvOffsetBasis;
    stepsInRound = 0;
}

void Player::step()
{
    const auto next = actions.nextStep();
    if (next.prepare)
        prepare (next);
    if (next.reset)
        resetProcessor();
    for (int i = 0; i < next.numWrites; ++i)
        write (next.writes[(std::size_t) i]);
    processBlock (next.blockSize, next);
    ++stepsInRound;
}

void Player::prepare (const Step& next)
{
    // Hosts prepare off the audio path, so this may allocate: it is not counted.
    processor->prepareToPlay (next.sampleRate, next.maximumBlockSize);
    // The first prepare is set-up and is not counted. The rate must be compared before it is
    // overwritten below.
    if (preparedOnce)
    {
        ++totals.prepares;
        if (next.sampleRate != sampleRate)
            ++totals.rateChanges;
    }
    preparedOnce = true;
    sampleRate = next.sampleRate;
    blocksSincePrepare = 0;
}

void Player::resetProcessor()
{
    ++totals.resets;
    if (role == Role::replay)
    {
        processor->reset();
        return;
    }

    // The failure text is built after the scope closes, so its own allocations do not count.
    RealtimeCounts counts;
    {
        CountingScope counting;
        processor->reset();
        counts = counting.counts();
    }
    totals.resetAllocations += counts.allocations;
    totals.resetLocks += counts.locks;
    // Reported apart from processBlock's figures, and as strict.
    if (counts.allocations != 0 || counts.locks != 0)
        fail ("reset() made " + describeCounts (counts) + " on the audio thread");
}

void Player::write (const ParameterWrite& next)
{
    ++totals.automationEvents;
    if (role == Role::replay)
    {
        parameters[next.parameter]->setValueNotifyingHost (next.normalised);
        return;
    }

    // Writing the same value to the bare parameter measures JUCE's share. With 5 locks on the real
    // one and 3 on the bare one, 3 go to the framework and 2 to the plug-in; if the bare count is
    // higher, the plug-in's share is 0.
    RealtimeCounts written, juceOwn;
    {
        CountingScope counting;
        parameters[next.parameter]->setValueNotifyingHost (next.normalised);
        written = counting.counts();
    }
    {
        CountingScope counting;
        bareParameters[next.parameter]->setValueNotifyingHost (next.normalised);
        juceOwn = counting.counts();
    }

    totals.frameworkAllocations += juce::jmin (written.allocations, juceOwn.allocations);
    totals.frameworkLocks += juce::jmin (written.locks, juceOwn.locks);
    const RealtimeCounts ours { juce::jmax (0, written.allocations - juceOwn.allocations),
                                juce::jmax (0, written.locks - juceOwn.locks) };
    checkRealtime (ours, "setValueNotifyingHost", ids[next.parameter]);
}

void Player::processBlock (int numSamples, const Step& step)
{
    // A view onto the first numSamples of `buffer`, which was sized for the largest block; the
    // processor's output replaces the input in place.
    juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, numSamples);
    actions.fillInput (block);

    if (role == Role::replay)
    {
        processor->processBlock (block, midi);
        checkAndHash (block);
        return;
    }

    RealtimeCounts counts;
    // The wall clock starts first and stops last, so its figure also includes reading the CPU
    // clock.
    const auto wallStart = std::chrono::steady_clock::now();
    const auto cpuStart = threadCpuMicroseconds();
    {
        CountingScope counting;
        processor->processBlock (block, midi);
        counts = counting.counts();
    }
    const auto cpu = threadCpuMicroseconds() - cpuStart;
    const auto wall = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - wallStart).count();

    // Incremented before the worst block is noted, so the first block after a prepare counts as 1.
    ++blocksSincePrepare;
    // Must precede cpuTimes.record, which would raise the worst time to this one and hide the new
    // worst.
    if (cpu > totals.cpuTimes.worstMicroseconds())
        noteWorstBlock (numSamples, step);
    totals.wallTimes.record (wall);
    totals.cpuTimes.record (cpu);
    ++totals.blocks;
    totals.samples += numSamples;
    // The block is already in the totals, so a failure text from here includes it. An allocation
    // is reported ahead of a bad sample in the same block, since only the first failure is kept.
    checkRealtime (counts, "processBlock", nullptr);
    checkAndHash (block);
}

void Player::noteWorstBlock (int numSamples, const Step& step)
{
    totals.worstBlockSize = numSamples;
    totals.worstBlockRate = sampleRate;
    totals.worstBlockAfterPrepare = blocksSincePrepare;

    // Rare, and after the block: building the text may allocate.
    totals.worstBlockAutomation.clear();
    for (int i = 0; i < step.numWrites; ++i)
        totals.worstBlockAutomation += std::string (i > 0 ? "+" : "") + ids[step.writes[(std::size_t) i].parameter];
}

void Player::checkAndHash (const juce::AudioBuffer<float>& block)
{
    static const auto bound = quellar::loudestPossibleOutput();
    // Decided once per block: a replay, or a player that has already failed, only hashes.
    auto checking = role == Role::soaked && firstFailure.empty();

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto* samples = block.getReadPointer (channel);
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            // Samples go in channel by channel, so the hash also depends on how the stream is cut
            // into blocks.
            hash = hashSample (hash, samples[i]);
            if (checking && ! (std::abs (samples[i]) <= bound)) // NaN fails this too
            {
                fail ("output sample " + std::to_string (samples[i]) + " at frame " + std::to_string (i)
                      + " of channel " + std::to_string (channel) + " is beyond +-" + std::to_string (bound));
                checking = false; // the first is enough; the hash still takes every sample
            }
        }
    }
}

void Player::checkRealtime (const RealtimeCounts& counts, const char* call, const char* detail)
{
    // Totals keep growing after the first failure, though its text alone is kept.
    totals.allocations += counts.allocations;
    totals.locks += counts.locks;
    if (counts.allocations != 0 || counts.locks != 0)
        fail (std::string (call) + (detail != nullptr ? std::string (" (") + detail + ")" : std::string()) + " made "
              + describeCounts (counts) + " on the audio thread");
}

void Player::fail (const std::string& what)
{
    if (firstFailure.empty())
        firstFailure = "instance " + std::to_string (instance) + ", after " + std::to_string (totals.blocks) + " blocks ("
                       + juce::String (sampleRate, 0).toStdString() + " Hz): " + what;
}
} // namespace soak
