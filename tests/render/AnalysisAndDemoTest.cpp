// The --analyse reading against the test's own measurement, and the built-in demo.
#include "RenderToolSupport.h"

#include <juce_graphics/juce_graphics.h>

#include <regex>

using namespace rendertest;

namespace
{
/** T60 measured here, independently of the tool's line fit: twice the time the backward-integrated
    energy of both channels takes to fall from -5 to -35 dB. */
double t60FromImpulseResponse (const juce::AudioBuffer<float>& response, double sampleRate)
{
    // Element i holds the energy from sample i to the end. The extra last element stays zero, so
    // the final sample has something to add to.
    std::vector<double> remaining ((size_t) response.getNumSamples() + 1, 0.0);
    // The test comes before the decrement, so the body runs from the last sample down to 0 and the
    // unsigned index is never used after wrapping.
    for (auto i = (size_t) response.getNumSamples(); i-- > 0;)
        remaining[i] = remaining[i + 1] + juce::square ((double) response.getSample (0, (int) i))
                       + juce::square ((double) response.getSample (1, (int) i));

    // Gives the first time, in seconds, at which the remaining energy has fallen to db relative to
    // the whole. In a silent response the ratio is 0/0, which compares false throughout, so the
    // answer is -1.
    const auto crossing = [&] (double db)
    {
        for (size_t i = 0; i < remaining.size(); ++i)
            if (10.0 * std::log10 (remaining[i] / remaining[0]) <= db)
                return (double) i / sampleRate;
        return -1.0;
    };

    const auto t5 = crossing (-5.0), t35 = crossing (-35.0);
    // The 30 dB between the crossings are doubled to 60: crossings at 0.1 s and 1.0 s give 1.8 s.
    // Starting at -5 dB leaves out the first part of the decay.
    return t5 >= 0.0 && t35 > t5 ? 2.0 * (t35 - t5) : -1.0;
}
} // namespace

TEST (RenderAnalysis, ReportsTheT60OfClassicRoomLAsMeasuredFromItsImpulseResponse)
{
    ScratchFolder scratch;
    // The impulse 10 ms in, once the cuts have glided from where playback starts them.
    juce::AudioBuffer<float> impulse (2, 481);
    // A new AudioBuffer holds undefined samples, so it is cleared before the impulse goes into its
    // last frame, 480 of 48000 per second.
    impulse.clear();
    impulse.setSample (0, 480, 1.0f);
    impulse.setSample (1, 480, 1.0f);
    writeWav (scratch.file ("impulse.wav"), impulse, 48000.0);

    // A full wet mix keeps the dry impulse from adding energy to the decay, and float samples
    // spare its quiet end the rounding to integer steps.
    const auto render = runTool ({ "impulse.wav", "ir.wav", "--preset", "Classic Room L", "--set", "mix=100", "--float", "--quiet" },
                                 scratch.folder);
    ASSERT_EQ (render.exitCode, 0) << render.err;
    const auto response = readWav (scratch.file ("ir.wav"));
    const auto measured = t60FromImpulseResponse (response.audio, response.sampleRate);
    ASSERT_GT (measured, 0.0) << "the rendered response never fell by 35 dB";

    const auto analysis = runTool ({ "--analyse", "analysis.png", "--preset", "Classic Room L", "--quiet" }, scratch.folder);
    ASSERT_EQ (analysis.exitCode, 0) << analysis.err;

    std::smatch match;
    // The match points into analysis.out, so that string has to outlive it.
    ASSERT_TRUE (std::regex_search (analysis.out, match, std::regex ("T60 ([0-9.]+) s"))) << analysis.out;
    const auto reported = std::stod (match[1].str());
    // A line fit and two crossings read a bent decay differently, hence the wide tolerance: a
    // measured 2.0 s accepts 1.5 s to 2.5 s.
    EXPECT_NEAR (reported, measured, 0.25 * measured) << "reported " << reported << " s, measured " << measured << " s";

    const auto picture = juce::ImageFileFormat::loadFrom (scratch.file ("analysis.png"));
    EXPECT_TRUE (picture.isValid());
    EXPECT_GE (picture.getWidth(), 1200);
}

TEST (RenderDemo, WritesTheDryDemoItsReverbAndThePicture)
{
    ScratchFolder scratch;
    const auto run = runTool ({ "--demo", "demo", "--preset", "Bright Room M", "--quiet" }, scratch.folder);
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto folder = scratch.folder.getChildFile ("demo");
    const auto dry = readWav (folder.getChildFile ("dry.wav"));
    const auto wet = readWav (folder.getChildFile ("wet.wav"));
    ASSERT_EQ (dry.audio.getNumChannels(), 2);
    ASSERT_EQ (wet.audio.getNumChannels(), 2);
    EXPECT_GE (dry.audio.getNumSamples() / dry.sampleRate, 3.0) << "a few seconds of material";
    EXPECT_GT (wet.audio.getNumSamples(), dry.audio.getNumSamples()) << "the tail follows the material";

    // The wet file rings on where the material has died away.
    auto lastSound = dry.audio.getNumSamples();
    // Walks back while both channels stay below -80 dB, and ends one past the last audible frame.
    while (lastSound > 0 && std::abs (dry.audio.getSample (0, lastSound - 1)) < 1.0e-4f && std::abs (dry.audio.getSample (1, lastSound - 1)) < 1.0e-4f)
        --lastSound;
    // At 48 kHz this is 9600 frames. The level asked for in the wet file is ten times the
    // threshold the dry one has just fallen below, so the sound there has to come from the reverb.
    const auto window = (int) (0.2 * dry.sampleRate);
    EXPECT_GT (wet.audio.getMagnitude (lastSound, window), 1.0e-3f);

    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (folder.getChildFile ("analysis.png")).isValid());
}
