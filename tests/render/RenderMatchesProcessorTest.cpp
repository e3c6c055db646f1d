// A render through the hosted bundle equals the processor run in-process with the same writes.
#include "ProcessorTestSupport.h"
#include "MessageLoop.h"
#include "Parameters.h"
#include "PluginProcessor.h"
#include "RenderToolSupport.h"
#include "RoomPresets.h"

using namespace rendertest;

namespace
{
constexpr double sampleRate = 44100.0; // not the plug-in's default rate: the file's own must be kept
constexpr int blockSize = 300;         // not a power of two: the tool's blocks must be the ones asked for
// "Vocal Room L" has the default room's decay: the tool must still wait for the room to load
// before it writes the values that follow.
constexpr int room = 20;

/** The settings of both sides, in the order both write them. */
const std::pair<const char*, float> settings[] { { quellar::ParamID::decay, 2.5f },
                                                 { quellar::ParamID::mix, 35.0f },
                                                 { quellar::ParamID::colorWarmth, 40.0f },
                                                 { quellar::ParamID::focusStrength, 30.0f } };

std::vector<std::string> toolArguments()
{
    std::vector<std::string> arguments { "in.wav", "out.wav", "--preset", "Vocal Room L", "--block-size",
                                         std::to_string (blockSize), "--float", "--quiet" };
    for (const auto& [id, value] : settings)
    {
        arguments.push_back ("--set");
        arguments.push_back (std::string (id) + "=" + juce::String (value).toStdString());
    }
    return arguments;
}

/** The processor in this process, set up as the tool sets up the hosted one. */
struct InProcess
{
    explicit InProcess (int numInputChannels)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (numInputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        EXPECT_TRUE (processor.setBusesLayout (layout));

        // A room chosen from outside loads on the message thread, as in the host: the values
        // that follow are written only once its whole row has landed, however busy the machine.
        chaintest::setPlain (processor, quellar::ParamID::verbAlgo, (float) room);
        EXPECT_TRUE (quellar::test::pumpMessagesUntil ([this] { return showsRoom(); }));
        for (const auto& [id, value] : settings)
            chaintest::setPlain (processor, id, value);

        processor.prepareToPlay (sampleRate, blockSize);
    }

    bool showsRoom()
    {
        auto shows = true;
        quellar::forEachPresetValue (quellar::RoomPresets[(size_t) room], [&] (const char* id, float value)
                                     {
                                         const auto& range = processor.parameters.getParameterRange (id);
                                         const auto now = processor.parameters.getRawParameterValue (id)->load();
                                         shows = shows && std::abs (now - value) <= 1.0e-4f * range.getRange().getLength();
                                     });
        return shows;
    }

    int tailSamples() const { return juce::roundToInt (processor.getTailLengthSeconds() * sampleRate); }

    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input)
    {
        juce::AudioBuffer<float> audio (2, input.getNumSamples() + tailSamples());
        audio.clear();
        for (int channel = 0; channel < input.getNumChannels(); ++channel)
            audio.copyFrom (channel, 0, input, channel, 0, input.getNumSamples());

        chaintest::processInBlocks (processor, audio, blockSize);
        return audio;
    }

    QuellarRoomAudioProcessor processor;
};

class RenderMatchesProcessor : public testing::TestWithParam<int>
{
protected:
    ScratchFolder scratch;
};
} // namespace

TEST_P (RenderMatchesProcessor, SameSamplesAsTheProcessorWithTheSameSettings)
{
    const auto numInputChannels = GetParam();
    const auto input = makeTestInput (numInputChannels, sampleRate);
    writeWav (scratch.file ("in.wav"), input, sampleRate);

    const auto run = runTool (toolArguments(), scratch.folder);
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto rendered = readWav (scratch.file ("out.wav"));
    EXPECT_EQ (rendered.sampleRate, sampleRate);
    EXPECT_EQ (rendered.bitsPerSample, 32u);
    ASSERT_EQ (rendered.audio.getNumChannels(), 2) << "the reverb's output is stereo, whatever comes in";

    InProcess reference (numInputChannels);
    EXPECT_EQ (rendered.audio.getNumSamples(), input.getNumSamples() + reference.tailSamples())
        << "the tail runs to the length the plug-in reports: " << run.out;

    const auto expected = reference.render (input);
    ASSERT_EQ (rendered.audio.getNumSamples(), expected.getNumSamples());
    EXPECT_EQ (chaintest::maxAbsDifference (rendered.audio, expected), 0.0f) << "the same bits as the processor";

    // Both sides carry reverb: the comparison is not one of two silences.
    const auto late = input.getNumSamples() + (int) (0.5 * sampleRate);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_GT (rendered.audio.getMagnitude (channel, late, (int) (0.1 * sampleRate)), 1.0e-4f) << "channel " << channel;
}

INSTANTIATE_TEST_SUITE_P (MonoAndStereoIn, RenderMatchesProcessor, testing::Values (1, 2),
                          [] (const testing::TestParamInfo<int>& row) { return row.param == 1 ? "MonoIn" : "StereoIn"; });

TEST (RenderTail, AGivenTailReplacesTheReportedOne)
{
    ScratchFolder scratch;
    const auto input = makeTestInput (2, 48000.0);
    writeWav (scratch.file ("in.wav"), input, 48000.0);

    const auto run = runTool ({ "in.wav", "out.wav", "--tail", "0.25", "--quiet" }, scratch.folder);
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto rendered = readWav (scratch.file ("out.wav"));
    EXPECT_EQ (rendered.bitsPerSample, 24u) << "24-bit unless asked for float";
    EXPECT_EQ (rendered.audio.getNumSamples(), input.getNumSamples() + 12000);
}
