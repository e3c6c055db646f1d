// The tool says what it did to the audio: clipping in integer output, a truncated input it was
// allowed to render, and one summary line of progress where no terminal shows a bar.
#include "RenderToolSupport.h"

#include <regex>

using namespace rendertest;

namespace
{
// Meant to drive the render over full scale; the clipping test checks that it does before it
// trusts any figure.
const std::vector<std::string> loudSettings { "--set", "inputGain=12", "--set", "outputGain=12", "--set", "colorWarmth=100", "--tail", "0.5" };

// Appends to its own copy, so the same settings can follow different file names and options.
std::vector<std::string> with (std::vector<std::string> arguments, const std::vector<std::string>& more)
{
    arguments.insert (arguments.end(), more.begin(), more.end());
    return arguments;
}
} // namespace

TEST (RenderHonesty, ClippedIntegerOutputIsReportedWithItsCountAndPeak)
{
    ScratchFolder scratch;
    writeWav (scratch.file ("in.wav"), makeTestInput (2, 48000.0), 48000.0);

    const auto clipped = runTool (with ({ "in.wav", "out.wav", "--quiet" }, loudSettings), scratch.folder);
    ASSERT_EQ (clipped.exitCode, 0) << clipped.err;
    // Float keeps the values above full scale that the integer file has to cut off, which lets the
    // test work out the right count and peak for itself.
    const auto unclipped = runTool (with ({ "in.wav", "float.wav", "--float", "--quiet" }, loudSettings), scratch.folder);
    ASSERT_EQ (unclipped.exitCode, 0) << unclipped.err;
    EXPECT_EQ (unclipped.err, "") << "float samples do not clip";

    // The warning's figures are those of the float render of the same settings.
    const auto reference = readWav (scratch.file ("float.wav"));
    // Counts samples, not frames: a frame that is over in both channels adds two.
    long over = 0;
    float peak = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < reference.audio.getNumSamples(); ++i)
        {
            const auto magnitude = std::abs (reference.audio.getSample (channel, i));
            // Exactly 1.0 is not counted as clipped; only a larger magnitude is.
            over += magnitude > 1.0f ? 1 : 0;
            peak = std::max (peak, magnitude);
        }
    ASSERT_GT (over, 0) << "these settings must clip for the test to mean anything";

    // With --quiet there is no progress line, so the single newline belongs to the warning.
    EXPECT_EQ (std::count (clipped.err.begin(), clipped.err.end(), '\n'), 1) << clipped.err;
    // The match keeps iterators into clipped.err, so that string must outlive it unchanged. Group
    // 1 is the count and group 2 the peak.
    std::smatch match;
    ASSERT_TRUE (std::regex_search (clipped.err, match, std::regex ("warning: .*out\\.wav.*: ([0-9]+) samples clipped .*peak ([0-9.]+)")))
        << clipped.err;
    EXPECT_EQ (std::stol (match[1].str()), over);
    // The peak was printed as rounded text, hence the tolerance. If the pattern also takes in a
    // full stop after the number, stod stops before it.
    EXPECT_NEAR (std::stod (match[2].str()), peak, 0.01);
    // The warning has to name both ways out: float output, or a lower output gain.
    EXPECT_NE (clipped.err.find ("--float"), std::string::npos) << clipped.err;
    EXPECT_NE (clipped.err.find ("--set outputGain="), std::string::npos) << clipped.err;
}

TEST (RenderHonesty, ATruncatedFileRendersWhatIsPresentOnlyWhenAllowed)
{
    ScratchFolder scratch;
    // 48000 frames of 2 channels at 2 bytes each: 192000 bytes.
    const auto bytesPerSecond = 48000u * 2u * 2u;
    // Multiplying before dividing keeps the sum in whole numbers: 192000 * 15 / 10 = 288000 bytes,
    // which is 1.5 s.
    const auto presentBytes = bytesPerSecond * 15 / 10;
    // The header claims 979200 bytes, or 5.1 s, so 5.1 - 1.5 = 3.6 s are missing. That is the
    // figure the warning must show.
    const auto wav = makePcmWav (48000, 2, bytesPerSecond * 51 / 10, presentBytes);
    scratch.file ("truncated.wav").replaceWithData (wav.getData(), wav.getSize());

    const auto run = runTool ({ "truncated.wav", "out.wav", "--allow-truncated", "--tail", "0.5", "--quiet" }, scratch.folder);

    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_EQ (std::count (run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE (run.err.find ("warning"), std::string::npos) << run.err;
    EXPECT_NE (run.err.find ("3.60 s"), std::string::npos) << "names the missing length: " << run.err;
    // 288000 bytes at 4 bytes a frame are 72000 frames, and 0.5 s of tail adds 24000. Filling up
    // to the claimed length would give far more.
    EXPECT_EQ (readWav (scratch.file ("out.wav")).audio.getNumSamples(), 72000 + 24000) << "1.5 s present and the 0.5 s tail, no invented silence";
}

TEST (RenderHonesty, WithoutATerminalProgressIsOneLineAtTheEnd)
{
    ScratchFolder scratch;
    writeWav (scratch.file ("in.wav"), makeTestInput (2, 48000.0), 48000.0);

    // Runs without --quiet, since the progress line is what is being tested.
    const auto run = runTool ({ "in.wav", "out.wav", "--tail", "2" }, scratch.folder); // standard error is a file here

    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_EQ (std::count (run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ (run.err.find ('\r'), std::string::npos) << "no redraws in a log: " << run.err;
    EXPECT_NE (run.err.find ("Rendering out.wav"), std::string::npos) << run.err;
    // The audio goes to a file here, so the report is free to use standard output, apart from the
    // progress on standard error.
    EXPECT_NE (run.out.find ("wrote "), std::string::npos) << run.out;
}
