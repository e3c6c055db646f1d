// Several inputs render into --out-dir in parallel; one bad file fails alone and the exit says so.
#include "RenderToolSupport.h"

using namespace rendertest;

TEST (RenderBatch, OneBadFileFailsAloneAndTheOthersMatchSingleRenders)
{
    ScratchFolder scratch;
    writeWav (scratch.file ("a.wav"), makeTestInput (2, 48000.0), 48000.0);
    // Channel counts and sample rates differ between the inputs, so a job that picked up another
    // one's settings would not match its single render.
    writeWav (scratch.file ("b.wav"), makeTestInput (1, 44100.0), 44100.0);
    // Stands before c.wav in the list, which shows that the batch carries on after a failure.
    scratch.file ("broken.wav").replaceWithText ("not audio");
    writeWav (scratch.file ("c.wav"), makeTestInput (2, 96000.0), 96000.0);

    // Shared by the batch and the single renders, so that the way they are run is all that
    // differs.
    const std::vector<std::string> settings { "--preset", "Dark Room S", "--tail", "0.5", "--float" };
    auto arguments = std::vector<std::string> { "a.wav", "b.wav", "broken.wav", "c.wav", "--out-dir", "renders", "--jobs", "2" };
    arguments.insert (arguments.end(), settings.begin(), settings.end());
    const auto run = runTool (arguments, scratch.folder);

    EXPECT_EQ (run.exitCode, 1) << run.err;
    EXPECT_NE (run.err.find ("broken.wav"), std::string::npos) << run.err;
    EXPECT_NE (run.err.find ("1 of 4 files failed"), std::string::npos) << run.err;
    // The failed input must not leave an empty or partial file among the results.
    EXPECT_FALSE (scratch.file ("renders/broken.wav").exists());

    for (const auto* name : { "a.wav", "b.wav", "c.wav" })
    {
        auto single = std::vector<std::string> { name, (juce::String ("single-") + name).toStdString(), "--quiet" };
        single.insert (single.end(), settings.begin(), settings.end());
        ASSERT_EQ (runTool (single, scratch.folder).exitCode, 0);

        const auto batch = readWav (scratch.file ("renders").getChildFile (name));
        const auto alone = readWav (scratch.file ((juce::String ("single-") + name).toRawUTF8()));
        ASSERT_GT (batch.audio.getNumSamples(), 0) << name;
        EXPECT_EQ (batch.sampleRate, alone.sampleRate) << name;
        // Stops on a difference in length, since the loop below reads both files up to the length
        // of the single one.
        ASSERT_EQ (batch.audio.getNumSamples(), alone.audio.getNumSamples()) << name;
        auto same = true;
        // Both channels are read for b.wav too, so a mono input has to give a stereo render. The
        // samples must be equal, not merely close.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < alone.audio.getNumSamples(); ++i)
                same = same && batch.audio.getSample (channel, i) == alone.audio.getSample (channel, i);
        EXPECT_TRUE (same) << name << ": renders in parallel are the same as one at a time";
    }
}
