// Every bad request gets one line of error and its exit status, allocates nothing a damaged header
// asks for, and leaves every file as it was: contents, links and permission bits.
#include "RenderToolSupport.h"

#include <algorithm>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace rendertest;

namespace
{
// The first is for requests that come to grief on a file, folder or plug-in; the second for
// command lines refused as they were asked, such as an output that is also the input.
constexpr int failed = 1, badUsage = 2;
// In the unit of peakMemoryKb. The header in claims-hours.wav promises about 4 GB, so a tool that
// reserved and touched that much would go far past this bound.
constexpr long memoryBoundKb = 100 * 1024;

struct BadInput
{
    // Also becomes the test's name, so it has to be unique in the table and consist of letters,
    // digits and underscores.
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<const char*> mentions; // the error names the problem and, where it helps, the way out
    const char* standardInput = nullptr; // a file of the scratch folder fed to standard input
};

// The arguments run inside the scratch folder, so a file named here has to be made in SetUp unless
// its absence is the point, as with missing.wav, nowhere/ and missing.vst3. In the truncated row,
// 3.60 s is what is missing of the 5.10 s the header promises.
const BadInput badInputs[] {
    { "MissingInput", { "missing.wav", "out.wav" }, failed, { "missing.wav", "no such file" } },
    { "InputNotAudio", { "notes.txt", "out.wav" }, failed, { "notes.txt", "not a WAV, AIFF or FLAC" } },
    { "InputIsADirectory", { "folder.wav", "out.wav" }, failed, { "folder.wav", "is a directory" } },
    { "InputIsAFifo", { "pipe.wav", "out.wav" }, failed, { "pipe.wav", "not a regular file", "'-'" } },
    { "StandardInputNotAWav", { "-", "out.wav" }, failed, { "standard input", "not a WAV" }, "notes.txt" },
    { "TruncatedInput", { "truncated.wav", "out.wav" }, failed, { "truncated", "3.60 s", "5.10 s", "--allow-truncated" } },
    { "HeaderClaimsHoursIn64Bytes", { "claims-hours.wav", "out.wav" }, failed, { "truncated", "missing" } },
    { "RateOf100MHz", { "rate-100M.wav", "out.wav" }, failed, { "100000000 Hz", "8000 Hz to 768000 Hz" } },
    { "RateOf2GHz", { "rate-2G.wav", "out.wav" }, failed, { "2000000000 Hz", "8000 Hz to 768000 Hz" } },
    { "RateOf4kHz", { "rate-4k.wav", "out.wav" }, failed, { "4000 Hz" } },
    { "OutputIsTheInput", { "in.wav", "in.wav" }, badUsage, { "is the input file" } },
    { "OutputIsTheInputThroughALink", { "in.wav", "link.wav" }, badUsage, { "is the input file" } },
    { "OutputIsTheInputThroughAHardLink", { "in.wav", "hard.wav" }, badUsage, { "is the input file" } },
    { "OutputIsADirectory", { "in.wav", "folder.wav" }, failed, { "folder.wav", "is a directory" } },
    { "OutputIsAFifo", { "in.wav", "pipe.wav" }, failed, { "pipe.wav", "FIFO", "'-'" } },
    { "OutputFolderMissing", { "in.wav", "nowhere/out.wav" }, failed, { "folder does not exist" } },
    { "OutputExtensionUnknown", { "in.wav", "out.mp3" }, badUsage, { "unknown extension '.mp3'", ".wav", ".flac" } },
    { "FloatInAFormatWithoutIt", { "in.wav", "out.flac", "--float" }, badUsage, { "WAV only" } },
    { "AnalyseOverAWav", { "--analyse", "take.wav" }, badUsage, { "take.wav", ".png" } },
    { "AnalyseOverTheInput", { "--analyse", "take.wav", "take.wav", "out.wav" }, badUsage, { "take.wav" } },
    { "AnalyseOverAFileThatIsNoPng", { "--analyse", "fake.png" }, badUsage, { "fake.png", "not a PNG", "--force" } },
    { "AnalyseOverTheInputThroughALink", { "--analyse", "picture.png", "in.wav", "out.wav" }, badUsage, { "is the input file" } },
    { "BatchOverItsInputs", { "in.wav", "take.wav", "--out-dir", "." }, badUsage, { "is the input file", "--out-dir" } },
    { "BatchFromStandardInput", { "-", "--out-dir", "renders" }, badUsage, { "standard input" } },
    { "UnknownPresetName", { "in.wav", "out.wav", "--preset", "Cathedral" }, badUsage, { "unknown preset 'Cathedral'", "Classic Room L", "Vocal Room S" } },
    { "PresetIndexPastTheLast", { "in.wav", "out.wav", "--preset", "21" }, badUsage, { "unknown preset '21'", "20 \"Vocal Room L\"" } },
    { "UnknownParameter", { "in.wav", "out.wav", "--set", "reverbTime=2" }, badUsage, { "unknown parameter ID 'reverbTime'", "decay", "mix", "--list-params" } },
    { "ValueNotANumber", { "in.wav", "out.wav", "--set", "decay=long" }, badUsage, { "'long' is not a number" } },
    { "ValueWithAUnit", { "in.wav", "out.wav", "--set", "mix=35%" }, badUsage, { "'35%' is not a number" } },
    { "SetWithoutAValue", { "in.wav", "out.wav", "--set", "decay" }, badUsage, { "ID=VALUE" } },
    { "BlockSizeZero", { "in.wav", "out.wav", "--block-size", "0" }, badUsage, { "--block-size" } },
    { "TailNotANumber", { "in.wav", "out.wav", "--tail", "nan" }, badUsage, { "--tail" } },
    { "NoSuchBundle", { "in.wav", "out.wav", "--plugin", "missing.vst3" }, failed, { "cannot load the plug-in", "missing.vst3" } },
    { "BundleThatIsNoPlugin", { "in.wav", "out.wav", "--plugin", "Fake.vst3" }, failed, { "cannot load the plug-in", "Fake.vst3" } },
    { "DemoWithNoSuchBundle", { "--demo", "demo", "--plugin", "missing.vst3" }, failed, { "cannot load the plug-in" } },
    { "DemoGivenFiles", { "--demo", "demo", "in.wav" }, badUsage, { "--demo" } },
    { "ThreeFilesWithoutOutDir", { "in.wav", "take.wav", "out.wav" }, badUsage, { "--out-dir" } },
    { "UnknownOption", { "in.wav", "out.wav", "--wet" }, badUsage, { "unknown option '--wet'" } },
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadInput. Without it, failures would print the row as raw bytes.
void PrintTo (const BadInput& bad, std::ostream* stream) { *stream << bad.name; }

/** What a user would notice changed about a directory entry. */
struct EntryState
{
    // A type of 0 is left when the entry cannot be examined, which no existing entry has.
    mode_t type = 0, permissions = 0;
    // Betrays a file that was replaced by another with the same contents, as writing a temporary
    // file and renaming it over the old one does.
    ino_t inode = 0;
    std::string linkTarget;
    juce::MemoryBlock contents;

    bool operator== (const EntryState& other) const
    {
        return type == other.type && permissions == other.permissions && inode == other.inode && linkTarget == other.linkTarget
               && contents == other.contents;
    }
};

EntryState stateOf (const juce::File& file)
{
    EntryState state;
    struct stat status {};
    // lstat describes a link itself. With stat, link.wav would look like in.wav, and its
    // replacement by a plain copy would be harder to see.
    if (lstat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return state;
    state.type = status.st_mode & S_IFMT;
    // The mask keeps the set-user, set-group and sticky bits along with the usual nine.
    state.permissions = status.st_mode & 07777;
    state.inode = status.st_ino;
    // Only links and regular files are read. Opening pipe.wav for reading would block until some
    // writer turned up, so for it the type, permissions and inode have to do.
    if (S_ISLNK (status.st_mode))
    {
        char target[4096] {};
        // readlink adds no terminator and returns -1 on failure. The length therefore comes from
        // its result, and the maximum turns a failure into an empty target.
        const auto length = readlink (file.getFullPathName().toRawUTF8(), target, sizeof (target) - 1);
        state.linkTarget.assign (target, (size_t) std::max<ssize_t> (0, length));
    }
    else if (S_ISREG (status.st_mode))
        file.loadFileAsData (state.contents);
    return state;
}

// GoogleTest builds a new fixture for each row, so each bad request starts from its own untouched
// folder.
class RenderBadInput : public testing::TestWithParam<BadInput>
{
protected:
    void SetUp() override
    {
        // Has to come first, since the copies and links below are made from it.
        writeWav (scratch.file ("in.wav"), makeTestInput (2, 48000.0), 48000.0);
        scratch.file ("in.wav").copyFileTo (scratch.file ("take.wav"));
        scratch.file ("in.wav").copyFileTo (scratch.file ("fake.png")); // a WAV under a picture's name
        scratch.file ("out.wav").replaceWithText ("an earlier render the user keeps");
        // Permissions narrower than the usual default make it visible if the tool replaces the
        // file with a freshly created one.
        chmod (scratch.file ("out.wav").getFullPathName().toRawUTF8(), 0600);
        scratch.file ("notes.txt").replaceWithText ("not audio");
        scratch.file ("folder.wav").createDirectory();
        scratch.file ("in.wav").createSymbolicLink (scratch.file ("link.wav"), true);
        scratch.file ("in.wav").createSymbolicLink (scratch.file ("picture.png"), true);
        // A hard link shares the inode but not the path, so the tool can recognise it as the input
        // only by asking the file system, not by comparing names or resolving links.
        ASSERT_EQ (link (scratch.file ("in.wav").getFullPathName().toRawUTF8(), scratch.file ("hard.wav").getFullPathName().toRawUTF8()), 0);
        ASSERT_EQ (mkfifo (scratch.file ("pipe.wav").getFullPathName().toRawUTF8(), 0644), 0);

        // Damaged headers: 5.1 s promised and 1.5 s present; 64-byte files claiming absurd rates or hours.
        const auto bytesPerSecond = 48000u * 2u * 2u;
        // One second is 192000 bytes, so the header promises 979200 and 288000 follow its 44
        // bytes. Multiplying before dividing matters in integers: 51 / 10 alone would give 5.
        scratch.file ("truncated.wav").replaceWithData (makePcmWav (48000, 2, bytesPerSecond * 51 / 10, bytesPerSecond * 15 / 10).getData(),
                                                        44 + bytesPerSecond * 15 / 10);
        // The 44 header bytes and 20 bytes of samples make up the 64, whatever dataBytes claims.
        const auto write64 = [&] (const char* name, juce::uint32 rate, juce::uint32 dataBytes)
        {
            const auto bytes = makePcmWav (rate, 2, dataBytes, 20);
            scratch.file (name).replaceWithData (bytes.getData(), bytes.getSize());
        };
        // 0xf0000000 bytes at 192000 a second come to some 20970 s.
        write64 ("claims-hours.wav", 48000, 0xf0000000u); // six hours
        // In the three files with odd rates the claimed length matches the 20 bytes present, so
        // the rate alone is left to object to.
        write64 ("rate-100M.wav", 100'000'000u, 20);
        write64 ("rate-2G.wav", 2'000'000'000u, 20);
        write64 ("rate-4k.wav", 4000u, 20);

        // The folder has the layout of a VST3 bundle on Linux, with text in place of the library,
        // so it takes more than looking for the bundle to refuse it.
        const auto fake = scratch.file ("Fake.vst3").getChildFile ("Contents/x86_64-linux/Fake.so");
        fake.getParentDirectory().createDirectory();
        fake.replaceWithText ("not a shared object");
    }

    /** Every entry under the scratch folder with what a user would notice about it. */
    std::map<juce::String, EntryState> snapshot() const
    {
        std::map<juce::String, EntryState> entries;
        // Links are listed but not followed, so each one is recorded as an entry of its own. The
        // pass is recursive and also covers the inside of Fake.vst3.
        for (const auto& entry : juce::RangedDirectoryIterator (scratch.folder, true, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, juce::File::FollowSymlinks::no))
            entries[entry.getFile().getRelativePathFrom (scratch.folder)] = stateOf (entry.getFile());
        // Hidden files too: a temporary file left behind would be one.
        for (const auto& hidden : scratch.folder.findChildFiles (juce::File::findFiles, false, ".*"))
            entries[hidden.getFileName()] = stateOf (hidden);
        return entries;
    }

    ScratchFolder scratch;
};
} // namespace

TEST_P (RenderBadInput, OneLineErrorItsExitStatusAndEveryFileAsItWas)
{
    const auto& bad = GetParam();
    // Taken after SetUp and before the tool runs, so a difference found later comes from the run.
    const auto before = snapshot();

    ToolStreams streams;
    if (bad.standardInput != nullptr)
        streams.standardInput = scratch.file (bad.standardInput);
    const auto run = runTool (bad.arguments, scratch.folder, streams);

    EXPECT_EQ (run.exitCode, bad.exitCode) << run.err;
    // Counts line ends, so a second line fails, and so does a message without a closing newline.
    EXPECT_EQ (std::count (run.err.begin(), run.err.end(), '\n'), 1) << "one line: " << run.err;
    // Searching backwards from position 0 can match only there, which makes this a test for the
    // prefix.
    EXPECT_EQ (run.err.rfind ("quellar-render: ", 0), 0u) << run.err;
    for (const auto* mention : bad.mentions)
        EXPECT_NE (run.err.find (mention), std::string::npos) << "expected \"" << mention << "\" in: " << run.err;

    EXPECT_LT (run.peakMemoryKb, memoryBoundKb) << "a refused input must not be loaded";
    const auto after = snapshot();
    // This loop finds what was changed or removed, the next one what was added. The count comes
    // first because at() throws for a name that is gone.
    for (const auto& [name, state] : before)
        EXPECT_TRUE (after.count (name) > 0 && after.at (name) == state) << name << " was changed, replaced or removed";
    for (const auto& [name, state] : after)
        EXPECT_TRUE (before.count (name) > 0) << name << " was left behind";
}

// The row's name ends the test's name, as in
// Table/RenderBadInput.OneLineErrorItsExitStatusAndEveryFileAsItWas/MissingInput, so one row can
// be run by a filter.
INSTANTIATE_TEST_SUITE_P (Table, RenderBadInput, testing::ValuesIn (badInputs),
                          [] (const testing::TestParamInfo<BadInput>& row) { return std::string (row.param.name); });

TEST (RenderSpecialFiles, ADeviceIsRefusedAndStaysADevice)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root could replace /dev/null; as any other user the rename would fail anyway";

    ScratchFolder scratch;
    writeWav (scratch.file ("in.wav"), makeTestInput (2, 48000.0), 48000.0);
    const auto run = runTool ({ "in.wav", "/dev/null", "--quiet" }, scratch.folder);

    EXPECT_EQ (run.exitCode, failed) << run.err;
    EXPECT_NE (run.err.find ("it is a device"), std::string::npos) << run.err;
    struct stat status {};
    // The exit status alone would not tell whether the device had been replaced before the tool
    // gave up, so its type is looked up afterwards.
    ASSERT_EQ (stat ("/dev/null", &status), 0);
    EXPECT_TRUE (S_ISCHR (status.st_mode)) << "/dev/null is no longer a device";
}

TEST (RenderOutOfRange, ClampsWithAWarningAndRendersTheLimit)
{
    ScratchFolder scratch;
    writeWav (scratch.file ("in.wav"), makeTestInput (2, 48000.0), 48000.0);

    const auto clamped = runTool ({ "in.wav", "over.wav", "--set", "mix=250", "--float", "--quiet" }, scratch.folder);
    ASSERT_EQ (clamped.exitCode, 0) << clamped.err;
    // The run is given --quiet, so this also shows that the option does not silence warnings.
    EXPECT_NE (clamped.err.find ("warning"), std::string::npos) << clamped.err;
    EXPECT_NE (clamped.err.find ("clamped to 100"), std::string::npos) << clamped.err;

    const auto limit = runTool ({ "in.wav", "limit.wav", "--set", "mix=100", "--float", "--quiet" }, scratch.folder);
    ASSERT_EQ (limit.exitCode, 0) << limit.err;
    // Exactly 100 still lies within the range and must pass without a warning.
    EXPECT_TRUE (limit.err.empty()) << limit.err;

    juce::MemoryBlock over, atLimit;
    scratch.file ("over.wav").loadFileAsData (over);
    scratch.file ("limit.wav").loadFileAsData (atLimit);
    // Whole files are compared, headers included, so two renders with the same settings have to
    // agree to the last byte.
    EXPECT_TRUE (over == atLimit) << "a clamped value renders as the limit itself";
}
