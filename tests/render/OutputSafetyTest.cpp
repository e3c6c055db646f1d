// A render replaces what an output name points at and nothing else: a link stays a link, the
// file keeps its permission bits and its other names, and an interrupted render leaves no trace.
#include "RenderToolSupport.h"

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace rendertest;

namespace
{
// With `followLinks` false it describes the link itself instead of its target. A failed call is
// reported and leaves the status zeroed, so the caller's own checks still run. The word `struct`
// is needed because the function stat hides the type of the same name.
struct stat statusOf (const juce::File& file, bool followLinks = true)
{
    struct stat status {};
    const auto path = file.getFullPathName().toRawUTF8();
    EXPECT_EQ (followLinks ? stat (path, &status) : lstat (path, &status), 0) << path;
    return status;
}

class RenderOutputSafety : public testing::Test
{
protected:
    void SetUp() override
    {
        writeWav (scratch.file ("in.wav"), makeTestInput (2, 48000.0), 48000.0);
        scratch.file ("renders").createDirectory();
        // Plain text rather than audio: readWav finds no channels in it, so a file the render
        // never touched can't pass expectARender.
        scratch.file ("renders/earlier.wav").replaceWithText ("an earlier render");
    }

    /** Renders in.wav to `output` with a short fixed tail; returns the tool's exit status. */
    int render (const char* output)
    {
        const auto run = runTool ({ "in.wav", output, "--tail", "0.2", "--quiet" }, scratch.folder);
        // Under --quiet a good render prints nothing, so any text here is a failure even when the
        // exit status is 0.
        EXPECT_EQ (run.err, "");
        return run.exitCode;
    }

    void expectARender (const juce::File& file)
    {
        const auto rendered = readWav (file);
        EXPECT_EQ (rendered.audio.getNumChannels(), 2) << file.getFullPathName();
        // The test input lasts 0.4 s and render() asks for a 0.2 s tail: 0.6 * 48000 = 28800
        // samples.
        EXPECT_EQ (rendered.audio.getNumSamples(), (int) (0.6 * 48000)) << file.getFullPathName();
    }

    ScratchFolder scratch;
};
} // namespace

TEST_F (RenderOutputSafety, ASymbolicLinkStaysALinkAndItsTargetIsReplaced)
{
    // JUCE calls this on the target and passes the link to create; `true` lets it replace a file
    // already there.
    scratch.file ("renders/earlier.wav").createSymbolicLink (scratch.file ("out.wav"), true);

    ASSERT_EQ (render ("out.wav"), 0);

    EXPECT_TRUE (S_ISLNK (statusOf (scratch.file ("out.wav"), false).st_mode)) << "the link was replaced by a file";
    EXPECT_EQ (scratch.file ("out.wav").getLinkedTarget(), scratch.file ("renders/earlier.wav"));
    expectARender (scratch.file ("renders/earlier.wav"));
}

TEST_F (RenderOutputSafety, ADanglingLinkGetsItsTargetCreated)
{
    // The target doesn't exist yet, so the render has to create it where the link points.
    scratch.file ("renders/new.wav").createSymbolicLink (scratch.file ("out.wav"), true);

    ASSERT_EQ (render ("out.wav"), 0);

    EXPECT_TRUE (S_ISLNK (statusOf (scratch.file ("out.wav"), false).st_mode));
    expectARender (scratch.file ("renders/new.wav"));
}

TEST_F (RenderOutputSafety, PermissionBitsAreKept)
{
    // A new file under the common umask of 022 gets 0644. None of these modes equals that, so a
    // render that just made a fresh file would show.
    for (const auto mode : std::initializer_list<mode_t> { 0600, 0640, 0664 })
    {
        const auto file = scratch.file ("renders/earlier.wav");
        file.replaceWithText ("an earlier render");
        // Set after the text is rewritten, so the mode holds however the rewrite made the file.
        ASSERT_EQ (chmod (file.getFullPathName().toRawUTF8(), mode), 0);

        ASSERT_EQ (render ("renders/earlier.wav"), 0);

        // Masks off the file type, which st_mode also carries, and keeps the permission, set-ID
        // and sticky bits.
        EXPECT_EQ (statusOf (file).st_mode & 07777, mode);
        expectARender (file);
    }
}

TEST_F (RenderOutputSafety, AHardLinkedFileKeepsAllItsNames)
{
    ASSERT_EQ (link (scratch.file ("renders/earlier.wav").getFullPathName().toRawUTF8(), scratch.file ("other-name.wav").getFullPathName().toRawUTF8()), 0);

    ASSERT_EQ (render ("renders/earlier.wav"), 0);

    // Two names are the same file when their inode numbers match. Moving a new file over one name
    // would give it a new inode and leave the old audio under the other.
    EXPECT_EQ (statusOf (scratch.file ("renders/earlier.wav")).st_ino, statusOf (scratch.file ("other-name.wav")).st_ino)
        << "the names now point at different files";
    expectARender (scratch.file ("other-name.wav"));
}

class RenderInterrupted : public testing::TestWithParam<int>
{
};

TEST_P (RenderInterrupted, RemovesItsTemporaryFileAndExitsWithTheSignalsStatus)
{
    const auto signalNumber = GetParam();
    ScratchFolder scratch;
    // Two minutes of audio, so that the render is still running when the signal arrives.
    juce::AudioBuffer<float> longInput (2, 48000 * 120);
    longInput.clear();
    longInput.setSample (0, 0, 1.0f);
    writeWav (scratch.file ("in.wav"), longInput, 48000.0);
    scratch.file ("out.wav").replaceWithText ("an earlier render the user keeps");

    const auto tool = startTool ({ "in.wav", "out.wav", "--quiet" }, scratch.folder);
    // Must hold before the kill below: a pid of -1 would send the signal to every process the user
    // may signal.
    ASSERT_GT (tool.pid, 0);

    // The signal lands while the temporary file is being written.
    auto writing = false;
    // Looks every 20 ms, at most 600 times, so for about 12 s. The temporary file shows up beside
    // the output, under a hidden name built from it.
    for (int waited = 0; waited < 600 && ! writing; ++waited)
    {
        juce::Thread::sleep (20);
        writing = ! scratch.folder.findChildFiles (juce::File::findFiles, false, ".out.wav.*").isEmpty();
    }
    ASSERT_TRUE (writing) << "no temporary file appeared";
    kill (tool.pid, signalNumber);
    // Waits for the process to end, so the folder is inspected only when nothing can write to it
    // any more.
    const auto run = finishTool (tool);

    // 130 for SIGINT and 143 for SIGTERM. finishTool gives a negative number when a signal ended
    // the process, so this also shows that the tool handled the signal and exited by itself.
    EXPECT_EQ (run.exitCode, 128 + signalNumber) << run.err;
    EXPECT_TRUE (scratch.folder.findChildFiles (juce::File::findFiles, false, ".*").isEmpty()) << "a temporary file was left behind";
    EXPECT_EQ (scratch.file ("out.wav").loadFileAsString(), "an earlier render the user keeps");
}

INSTANTIATE_TEST_SUITE_P (Signals, RenderInterrupted, testing::Values (SIGINT, SIGTERM),
                          [] (const testing::TestParamInfo<int>& row) { return row.param == SIGINT ? "SIGINT" : "SIGTERM"; });
