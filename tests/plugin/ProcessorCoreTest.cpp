/*
 * Pins down what a host sees of the processor: the bus layouts it accepts, its name, buses and
 * MIDI answers, its single program, and two edge cases of processBlock. Each test builds its own
 * processor, so none depends on another's state. The layouts are a table of cases that runs as one
 * test per row.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

using Set = juce::AudioChannelSet;

namespace
{
struct LayoutCase
{
    // Names the test and is also what a failure prints, so it must be unique and made of letters,
    // digits or underscores, as GoogleTest requires of parameter names.
    const char* label;
    Set input;
    Set output;
    bool accepted;
};

// GoogleTest finds this through the argument's type, so it has to stay in LayoutCase's namespace.
void PrintTo (const LayoutCase& c, std::ostream* os) { *os << c.label; }

class BusLayoutTest : public testing::TestWithParam<LayoutCase>
{
};
} // namespace

TEST_P (BusLayoutTest, AcceptsStereoOutWithStereoOrMonoIn)
{
    QuellarRoomAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (GetParam().input);
    layout.outputBuses.add (GetParam().output);
    // Asks about the layout without applying it, so the processor needs no preparation.
    EXPECT_EQ (processor.checkBusesLayoutSupported (layout), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P (
    Layouts, BusLayoutTest,
    testing::Values (LayoutCase { "stereoToStereo", Set::stereo(), Set::stereo(), true },
                     LayoutCase { "monoToStereo", Set::mono(), Set::stereo(), true },
                     LayoutCase { "noInputToStereo", Set::disabled(), Set::stereo(), false },
                     LayoutCase { "monoToMono", Set::mono(), Set::mono(), false },
                     LayoutCase { "stereoToMono", Set::stereo(), Set::mono(), false },
                     LayoutCase { "quadToStereo", Set::quadraphonic(), Set::stereo(), false },
                     LayoutCase { "stereoToLcr", Set::stereo(), Set::createLCR(), false }),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.label); });

TEST (ProcessorCore, IdentityAndMidi)
{
    QuellarRoomAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Quellar Room Reverb Free Demo");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), Set::stereo());
}

TEST (ProcessorCore, SingleStubProgramNamedDefault)
{
    QuellarRoomAudioProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getProgramName (3), "");

    // Both calls must have no effect: index 3 does not exist, and the one program keeps its name.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
}

TEST (ProcessorCore, MonoInputLeavesTheRightDryPathSilent)
{
    QuellarRoomAudioProcessor processor;
    auto* mix = processor.parameters.getParameter ("mix");
    // This is the bottom of the mix range, which leaves the dry path at the output.
    mix->setValueNotifyingHost (0.0f);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (Set::mono());
    layout.outputBuses.add (Set::stereo());
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.prepareToPlay (48000.0, 64);

    // Input and output share the buffer, so it has two channels although the input has one.
    juce::AudioBuffer<float> buffer (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        buffer.setSample (0, i, 0.25f);
        buffer.setSample (1, i, 0.9f); // left over by the host: must not reach the output
    }
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (1, 0, 64), 0.0f);
}

TEST (ProcessorCore, EmptyBlockIsLeftAlone)
{
    QuellarRoomAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 0);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);
    processor.processBlock (buffer, midi);
    // The note must survive, so leaving early on an empty block may not clear the MIDI buffer
    // either.
    EXPECT_EQ (midi.getNumEvents(), 1);
}
