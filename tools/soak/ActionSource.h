#pragma once

#include "Parameters.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>

namespace soak
{
/** The longest block the soak sends, and the largest maximum it prepares for. */
inline constexpr int largestBlockSize = 4096;

/** Every parameter but the room selector. A host's room change loads the room on the message
    thread, which this program does not run: its landing time would follow the scheduler, so a
    replay could not repeat it. */
inline constexpr std::size_t numAutomatedParameters = quellar::parameterTable.size() - 1;

std::array<const char*, numAutomatedParameters> automatedParameterIds();

struct ParameterWrite
{
    std::size_t parameter = 0; // index into automatedParameterIds()
    float normalised = 0.0f;
};

/** What a host does to the processor before one block, and the block's length. */
struct Step
{
    static constexpr int maximumWrites = 4;

    bool prepare = false; // prepareToPlay at sampleRate and maximumBlockSize first
    double sampleRate = 0.0;
    int maximumBlockSize = 0;
    bool reset = false;
    std::array<ParameterWrite, maximumWrites> writes {};
    int numWrites = 0;
    int blockSize = 0;
};

/** A host's whole behaviour drawn from one seed: the same seed gives the same steps and the
    same input, call for call. */
class ActionSource
{
public:
    ActionSource (std::uint32_t seed, std::uint32_t instance);

    /** The next step; the first one prepares. Block sizes never exceed the prepared maximum,
        as a host keeps to what it announced. */
    Step nextStep();

    /** Fills the block with the next stretch of input. */
    void fillInput (juce::AudioBuffer<float>& block);

private:
    enum class Material
    {
        silence,
        noise,
        sine
    };

    bool chance (double probability);
    int between (int lowest, int highest);
    double logBetween (double lowest, double highest);
    float unitNoise();

    void chooseRate (Step& step);
    void chooseWrites (Step& step);
    int chooseBlockSize();
    void startSegment();
    void writeMaterial (juce::AudioBuffer<float>& block);
    void writeExtremes (juce::AudioBuffer<float>& block);

    std::mt19937 random;
    bool prepared = false;
    double sampleRate = 48000.0;
    int maximumBlockSize = 0;

    // The running stretch of ordinary input, a few blocks to a few seconds long.
    Material material = Material::silence;
    int segmentBlocksLeft = 0;
    float amplitude = 0.0f;
    double phase = 0.0, phaseStep = 0.0;
};
} // namespace soak
