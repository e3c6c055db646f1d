// What a new user asks the tool: its version, the rooms, the parameters with their ranges, and
// what the default render sounds like.
#include "Parameters.h"
#include "RenderToolSupport.h"
#include "RoomPresets.h"

using namespace rendertest;

TEST (RenderDiscoverability, VersionIsTheProjects)
{
    ScratchFolder scratch;
    const auto run = runTool ({ "--version" }, scratch.folder);
    EXPECT_EQ (run.exitCode, 0);
    // The expected text is the macro the plug-in is built with, so a new version number needs no
    // change here.
    EXPECT_NE (run.out.find (JucePlugin_VersionString), std::string::npos) << run.out;
}

TEST (RenderDiscoverability, ListRoomsShowsEveryRoomWithItsDecay)
{
    ScratchFolder scratch;
    const auto run = runTool ({ "--list-rooms" }, scratch.folder);
    ASSERT_EQ (run.exitCode, 0) << run.err;

    juce::StringArray lines;
    lines.addLines (juce::String (run.out));
    for (size_t i = 0; i < quellar::RoomPresets.size(); ++i)
    {
        const auto& room = quellar::RoomPresets[i];
        juce::String line;
        // The space after the index keeps room 1 from matching the line of room 10. Only the text
        // after the name is kept, so the decay cannot be found by chance in the index or the name.
        for (const auto& candidate : lines)
            if (candidate.startsWith (juce::String (i) + " ") && candidate.contains (room.name))
                line = candidate.fromFirstOccurrenceOf (room.name, false, false);
        EXPECT_TRUE (line.isNotEmpty()) << room.name << " missing from:\n" << run.out;
        EXPECT_TRUE (line.contains (juce::String (room.decay))) << room.name << ": " << line;
    }
}

TEST (RenderDiscoverability, ListParamsShowsEachRangeDefaultAndUnit)
{
    ScratchFolder scratch;
    const auto run = runTool ({ "--list-params" }, scratch.folder);
    ASSERT_EQ (run.exitCode, 0) << run.err;

    juce::StringArray lines;
    lines.addLines (juce::String (run.out));
    for (const auto& spec : quellar::parameterTable)
    {
        juce::String line;
        // The space after the ID keeps a parameter from matching the line of another whose ID
        // merely begins the same way.
        for (const auto& candidate : lines)
            if (candidate.startsWith (juce::String (spec.id) + " "))
                line = candidate;
        ASSERT_TRUE (line.isNotEmpty()) << spec.id << " missing from:\n" << run.out;

        juce::StringArray fields;
        fields.addTokens (line, " ", "");
        // The columns are padded, and each surplus space yields an empty token that would shift
        // the positions counted below.
        fields.removeEmptyStrings();
        // ID, name (one or two words), minimum, "..", maximum, default, unit
        const auto dots = fields.indexOf ("..");
        // The dots serve as anchor because the name may be one word or two. For mix the fields are
        // mix, MIX, 0, .., 100, 100, %, wet: the dots are at 3, the minimum at 2, the maximum at
        // 4, the default at 5 and the unit from 6 on. Without dots the index is -1, and the test
        // stops before using it.
        ASSERT_GT (dots, 1) << line;
        EXPECT_FLOAT_EQ (fields[dots - 1].getFloatValue(), spec.minimum) << line;
        EXPECT_FLOAT_EQ (fields[dots + 1].getFloatValue(), spec.maximum) << line;
        EXPECT_FLOAT_EQ (fields[dots + 2].getFloatValue(), spec.defaultValue) << line;
        EXPECT_GT (fields.size(), dots + 3) << "no unit: " << line;
    }
    // One line is compared as a whole to hold the column widths, which the split fields above
    // ignore.
    EXPECT_NE (run.out.find ("mix            MIX          0 .. 100          100      % wet"), std::string::npos) << run.out;
}

TEST (RenderDiscoverability, HelpSaysTheDefaultIsFullyWetAndHowToBlend)
{
    ScratchFolder scratch;
    const auto run = runTool ({ "--help" }, scratch.folder);
    ASSERT_EQ (run.exitCode, 0);
    // A new user's first render has no dry sound in it, so the help has to say so and name the
    // option that changes it.
    EXPECT_NE (run.out.find ("100 % wet"), std::string::npos) << run.out;
    EXPECT_NE (run.out.find ("--set mix="), std::string::npos) << run.out;
    for (const auto* option : { "--out-dir", "--jobs", "--list-rooms", "--list-params", "--version", "--allow-truncated", "--force", "--bits" })
        EXPECT_NE (run.out.find (option), std::string::npos) << option;
}
