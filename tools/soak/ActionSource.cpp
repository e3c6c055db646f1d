/*
 * Draws a host's calls and input from one random generator. nextStep decides on preparing, reset,
 * parameter writes and block length; fillInput writes ordinary material in segments or, now and
 * then, a block of extreme values. Both share the generator and the current sample rate, so a
 * replay must make the same calls in the same order with the same block sizes, and a draw added
 * anywhere shifts what comes after it.
 */
#include "ActionSource.h"

#include <cmath>
#include <limits>

namespace soak
{
namespace
{
// Rates hosts commonly run at, and rarer ones at either end.
constexpr std::array<double, 4> commonRates { 44100.0, 48000.0, 88200.0, 96000.0 };
constexpr std::array<double, 4> rareRates { 22050.0, 32000.0, 176400.0, 192000.0 };
constexpr std::array<int, 6> maximumBlockSizes { 64, 256, 512, 1024, 2048, largestBlockSize };

// Per step: a new prepareToPlay every 1500 blocks or so, a reset every 1000, automation before
// about a third of the blocks, and a block of extreme input every 200.
constexpr double rateChangeChance = 1.0 / 1500.0;
constexpr double resetChance = 1.0 / 1000.0;
constexpr double automationChance = 0.3;
constexpr double extremeBlockChance = 1.0 / 200.0;
} // namespace

std::array<const char*, numAutomatedParameters> automatedParameterIds()
{
    // The array has one slot fewer than the table, so the room selector must appear there exactly
    // once for the slots to be filled and not overrun.
    std::array<const char*, numAutomatedParameters> ids {};
    std::size_t next = 0;
    for (const auto& spec : quellar::parameterTable)
        if (juce::StringRef (spec.id) != juce::StringRef (quellar::ParamID::verbAlgo))
            ids[next++] = spec.id;
    return ids;
}

ActionSource::ActionSource (std::uint32_t seed, std::uint32_t instance)
{
    // Mixing both numbers gives each instance its own stream under a shared seed.
    std::seed_seq sequence { seed, instance };
    random.seed (sequence);
}

// The standard fixes mt19937's output but not how distributions use it, so a seed is sure to
// repeat only with the same standard library.
bool ActionSource::chance (double probability) { return std::bernoulli_distribution (probability) (random); }

int ActionSource::between (int lowest, int highest) { return std::uniform_int_distribution<int> (lowest, highest) (random); }

double ActionSource::logBetween (double lowest, double highest)
{
    // Equal ratios are equally likely: between 20 and 20000, half the draws fall below about 632.
    // Both bounds must be positive.
    return std::exp (std::uniform_real_distribution<double> (std::log (lowest), std::log (highest)) (random));
}

float ActionSource::unitNoise() { return std::uniform_real_distribution<float> (-1.0f, 1.0f) (random); }

Step ActionSource::nextStep()
{
    Step step;
    // This comes first because the block size is drawn within the maximum chosen here.
    if (! prepared || chance (rateChangeChance))
        chooseRate (step);
    step.reset = chance (resetChance);
    if (chance (automationChance))
        chooseWrites (step);
    step.blockSize = chooseBlockSize();
    return step;
}

void ActionSource::chooseRate (Step& step)
{
    const auto common = chance (0.85);
    const auto& rates = common ? commonRates : rareRates;
    // The same rate can be drawn again, which gives a new prepare without a rate change.
    sampleRate = rates[(std::size_t) between (0, (int) rates.size() - 1)];
    // Half the time the largest size, so long blocks come often.
    maximumBlockSize = chance (0.5) ? maximumBlockSizes.back()
                                    : maximumBlockSizes[(std::size_t) between (0, (int) maximumBlockSizes.size() - 1)];
    prepared = true;

    step.prepare = true;
    step.sampleRate = sampleRate;
    step.maximumBlockSize = maximumBlockSize;
}

void ActionSource::chooseWrites (Step& step)
{
    step.numWrites = between (1, Step::maximumWrites);
    for (int i = 0; i < step.numWrites; ++i)
    {
        auto& write = step.writes[(std::size_t) i];
        write.parameter = (std::size_t) between (0, (int) numAutomatedParameters - 1);
        // The ends of every range come up often: that is where stages are pushed hardest.
        const auto where = between (0, 9);
        // Each end gets a tenth of the draws, and the rest spread evenly between.
        write.normalised = where == 0 ? 0.0f
                           : where == 1 ? 1.0f
                                        : std::uniform_real_distribution<float> (0.0f, 1.0f) (random);
    }
}

int ActionSource::chooseBlockSize()
{
    // Out of 100: 2 empty blocks, 25 of at most 64 samples, 10 at the maximum and 63 of any length
    // from 1 up to it.
    const auto kind = between (0, 99);
    if (kind < 2)
        return 0; // some hosts send empty blocks
    if (kind < 27)
        return between (1, juce::jmin (64, maximumBlockSize));
    if (kind < 37)
        return maximumBlockSize;
    return between (1, maximumBlockSize);
}

void ActionSource::fillInput (juce::AudioBuffer<float>& block)
{
    // An extreme block does not use up the running segment, which resumes after it.
    if (chance (extremeBlockChance))
    {
        writeExtremes (block);
        return;
    }

    // The block that starts a segment is not counted, so a drawn length of 1 covers two ordinary
    // blocks.
    if (segmentBlocksLeft-- <= 0)
        startSegment();
    writeMaterial (block);
}

void ActionSource::startSegment()
{
    material = (Material) between (0, 2);
    segmentBlocksLeft = between (1, 400);
    // Quiet to well above full scale, where the gains and the input limit meet.
    amplitude = (float) logBetween (1.0e-4, 8.0);
    phase = 0.0;
    // Fixed for the segment: 1000 Hz at 48000 gives 2 pi / 48 per sample, and a later prepare at
    // another rate shifts the pitch until the next segment.
    phaseStep = juce::MathConstants<double>::twoPi * logBetween (20.0, 20000.0) / sampleRate;
}

void ActionSource::writeMaterial (juce::AudioBuffer<float>& block)
{
    const auto numSamples = block.getNumSamples();
    auto* left = block.getWritePointer (0);
    auto* right = block.getWritePointer (1);

    switch (material)
    {
        case Material::silence:
            block.clear();
            break;
        case Material::noise:
            for (int i = 0; i < numSamples; ++i)
            {
                left[i] = amplitude * unitNoise();
                right[i] = amplitude * unitNoise();
            }
            break;
        case Material::sine:
            for (int i = 0; i < numSamples; ++i)
            {
                left[i] = amplitude * (float) std::sin (phase);
                right[i] = amplitude * (float) std::cos (phase);
                phase = std::fmod (phase + phaseStep, juce::MathConstants<double>::twoPi);
            }
            break;
    }
}

void ActionSource::writeExtremes (juce::AudioBuffer<float>& block)
{
    constexpr auto largest = std::numeric_limits<float>::max();
    constexpr auto smallestNormal = std::numeric_limits<float>::min();
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // One kind holds for the whole block and both channels.
    const auto kind = between (0, 3);
    for (int channel = 0; channel < 2; ++channel)
    {
        auto* samples = block.getWritePointer (channel);
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const auto sign = unitNoise() < 0.0f ? -1.0f : 1.0f;
            switch (kind)
            {
                case 0: samples[i] = sign * (float) logBetween (1.0e3, (double) largest); break;              // huge
                case 1: samples[i] = chance (0.5) ? nan : sign * infinity; break;                             // non-finite
                case 2: samples[i] = sign * smallestNormal * std::abs (unitNoise()); break;                   // subnormal
                // About one sample in 16 is a hole, half of them NaN and half the largest float of
                // either sign.
                default: samples[i] = chance (1.0 / 16.0) ? (chance (0.5) ? nan : sign * largest) : unitNoise(); // noise with holes
            }
        }
    }
}
} // namespace soak
