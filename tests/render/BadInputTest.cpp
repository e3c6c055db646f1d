// Every bad request gets one line of error and its exit status, and leaves every file as it was.
#include "RenderToolSupport.h"

#include <algorithm>
#include <map>

using namespace rendertest;

namespace
{
constexpr int failed = 1, badUsage = 2;

struct BadInput
{
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<const char*> mentions; // the error names the problem and, where it helps, the valid choices
};

const BadInput badInputs[] {
    { "MissingInput", { "missing.wav", "out.wav" }, failed, { "missing.wav", "no such file" } },
    { "InputNotAudio", { "notes.txt", "out.wav" }, failed, { "notes.txt", "not a WAV, AIFF or FLAC" } },
    { "OutputIsTheInput", { "in.wav", "in.wav" }, badUsage, { "is the input file" } },
    { "OutputIsTheInputThroughALink", { "in.wav", "link.wav" }, badUsage, { "is the input file" } },
    { "OutputFolderMissing", { "in.wav", "nowhere/out.wav" }, failed, { "folder does not exist" } },
    { "UnknownPresetName", { "in.wav", "out.wav", "--preset", "Cathedral" }, badUsage, { "unknown preset 'Cathedral'", "Classic Room L", "Vocal Room S" } },
    { "PresetIndexPastTheLast", { "in.wav", "out.wav", "--preset", "21" }, badUsage, { "unknown preset '21'", "20 \"Vocal Room L\"" } },
    { "UnknownParameter", { "in.wav", "out.wav", "--set", "reverbTime=2" }, badUsage, { "unknown parameter ID 'reverbTime'", "decay", "mix" } },
    { "ValueNotANumber", { "in.wav", "out.wav", "--set", "decay=long" }, badUsage, { "'long' is not a number" } },
    { "ValueWithAUnit", { "in.wav", "out.wav", "--set", "mix=35%" }, badUsage, { "'35%' is not a number" } },
    { "SetWithoutAValue", { "in.wav", "out.wav", "--set", "decay" }, badUsage, { "ID=VALUE" } },
    { "BlockSizeZero", { "in.wav", "out.wav", "--block-size", "0" }, badUsage, { "--block-size" } },
    { "NoSuchBundle", { "in.wav", "out.wav", "--plugin", "missing.vst3" }, failed, { "cannot load the plug-in", "missing.vst3" } },
    { "BundleThatIsNoPlugin", { "in.wav", "out.wav", "--plugin", "Fake.vst3" }, failed, { "cannot load the plug-in", "Fake.vst3" } },
    { "DemoWithNoSuchBundle", { "--demo", "demo", "--plugin", "missing.vst3" }, failed, { "cannot load the plug-in" } },
    { "DemoGivenFiles", { "--demo", "demo", "in.wav" }, badUsage, { "--demo" } },
    { "UnknownOption", { "in.wav", "out.wav", "--wet" }, badUsage, { "unknown option '--wet'" } },
};

void PrintTo (const BadInput& bad, std::ostream* stream) { *stream << bad.name; }

class RenderBadInput : public testing::TestWithParam<BadInput>
{
protected:
    void SetUp() override
    {
        writeWav (scratch.file ("in.wav"), makeTestInput (2, 48000.0), 48000.0);
        scratch.file ("out.wav").replaceWithText ("an earlier render the user keeps");
        scratch.file ("notes.txt").replaceWithText ("not audio");
        scratch.file ("in.wav").createSymbolicLink (scratch.file ("link.wav"), true);
        const auto fake = scratch.file ("Fake.vst3").getChildFile ("Contents/x86_64-linux/Fake.so");
        fake.getParentDirectory().createDirectory();
        fake.replaceWithText ("not a shared object");
    }

    /** Every file under the scratch folder with its contents. */
    std::map<juce::String, juce::MemoryBlock> snapshot() const
    {
        std::map<juce::String, juce::MemoryBlock> files;
        for (const auto& entry : juce::RangedDirectoryIterator (scratch.folder, true, "*", juce::File::findFilesAndDirectories))
        {
            juce::MemoryBlock contents;
            if (entry.getFile().existsAsFile())
                entry.getFile().loadFileAsData (contents);
            files[entry.getFile().getRelativePathFrom (scratch.folder)] = contents;
        }
        return files;
    }

    ScratchFolder scratch;
};
} // namespace

TEST_P (RenderBadInput, OneLineErrorItsExitStatusAndNothingWritten)
{
    const auto& bad = GetParam();
    const auto before = snapshot();

    const auto run = runTool (bad.arguments, scratch.folder);

    EXPECT_EQ (run.exitCode, bad.exitCode) << run.err;
    EXPECT_EQ (std::count (run.err.begin(), run.err.end(), '\n'), 1) << "one line: " << run.err;
    EXPECT_EQ (run.err.rfind ("quellar-render: ", 0), 0u) << run.err;
    for (const auto* mention : bad.mentions)
        EXPECT_NE (run.err.find (mention), std::string::npos) << "expected \"" << mention << "\" in: " << run.err;

    EXPECT_TRUE (snapshot() == before) << "a file was written, changed or left behind";
}

INSTANTIATE_TEST_SUITE_P (Table, RenderBadInput, testing::ValuesIn (badInputs),
                          [] (const testing::TestParamInfo<BadInput>& paramInfo) { return std::string (paramInfo.param.name); });

TEST (RenderOutOfRange, ClampsWithAWarningAndRendersTheLimit)
{
    ScratchFolder scratch;
    writeWav (scratch.file ("in.wav"), makeTestInput (2, 48000.0), 48000.0);

    const auto clamped = runTool ({ "in.wav", "over.wav", "--set", "mix=250", "--float", "--quiet" }, scratch.folder);
    ASSERT_EQ (clamped.exitCode, 0) << clamped.err;
    EXPECT_NE (clamped.err.find ("warning"), std::string::npos) << clamped.err;
    EXPECT_NE (clamped.err.find ("clamped to 100"), std::string::npos) << clamped.err;

    const auto limit = runTool ({ "in.wav", "limit.wav", "--set", "mix=100", "--float", "--quiet" }, scratch.folder);
    ASSERT_EQ (limit.exitCode, 0) << limit.err;
    EXPECT_TRUE (limit.err.empty()) << limit.err;

    juce::MemoryBlock over, atLimit;
    scratch.file ("over.wav").loadFileAsData (over);
    scratch.file ("limit.wav").loadFileAsData (atLimit);
    EXPECT_TRUE (over == atLimit) << "a clamped value renders as the limit itself";
}
