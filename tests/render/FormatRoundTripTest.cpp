// The output's name picks its format; every format and size holds the render within its own
// resolution, and "-" streams a WAV through standard input and output.
#include "RenderToolSupport.h"

using namespace rendertest;

namespace
{
// The reference and every render compared with it share these settings, so a difference in samples
// comes from the output format or the streams, not from the sound.
const std::vector<std::string> settings { "--preset", "Bright Room S", "--set", "mix=40", "--tail", "0.3", "--quiet" };

// Takes the list by value and extends that copy. The input and output names stay in front, the
// shared settings follow, and a caller may append more options after them.
std::vector<std::string> with (std::vector<std::string> arguments)
{
    arguments.insert (arguments.end(), settings.begin(), settings.end());
    return arguments;
}

struct Format
{
    const char* name;
    const char* file;
    // Left empty where the row relies on the tool's default, which the table expects to be 24
    // bits.
    std::vector<std::string> sizeOption;
    const char* signature; // the first bytes of the container
    // Sets the error allowed in the comparison, and is checked against the file's own header where
    // this build can read it. 32 stands for float, which has to be exact.
    unsigned int bitsPerSample;
};

// Rows may share a file name, because each test instance renders into its own scratch folder.
const Format formats[] {
    { "Wav16", "out.wav", { "--bits", "16" }, "RIFF", 16 },
    { "Wav24", "out.wav", {}, "RIFF", 24 },
    { "WavFloat", "out.wav", { "--float" }, "RIFF", 32 },
    { "Aiff16", "out.aiff", { "--bits", "16" }, "FORM", 16 },
    { "Aiff24", "out.aif", {}, "FORM", 24 },
    { "Flac16", "out.flac", { "--bits", "16" }, "fLaC", 16 },
    { "Flac24", "out.flac", {}, "fLaC", 24 },
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Format. Without it, a failing row is printed as raw bytes.
void PrintTo (const Format& format, std::ostream* stream) { *stream << format.name; }

// Largest absolute gap over the first two channels, for the length of `a`. It doesn't check the
// length of `b`, so callers assert equal sample counts first.
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    auto difference = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            difference = std::max (difference, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
    return difference;
}

// Renders the input once to float before each test. That render is the yardstick for the other
// formats and for the piped streams.
class RenderFormats : public testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        writeWav (scratch.file ("in.wav"), makeTestInput (2, 44100.0), 44100.0);
        const auto run = runTool (with ({ "in.wav", "reference.wav", "--float" }), scratch.folder);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        reference = readWav (scratch.file ("reference.wav")).audio;
        // A silent reference would match any other silent render, so the tests go on only when
        // there is sound to compare.
        ASSERT_GT (reference.getMagnitude (0, reference.getNumSamples()), 0.01f);
    }

    ScratchFolder scratch;
    juce::AudioBuffer<float> reference;
};
} // namespace

TEST_P (RenderFormats, TheExtensionPicksTheFormatAndItHoldsTheRender)
{
    const auto& format = GetParam();
    auto arguments = with ({ "in.wav", format.file });
    arguments.insert (arguments.end(), format.sizeOption.begin(), format.sizeOption.end());
    const auto run = runTool (arguments, scratch.folder);
    ASSERT_EQ (run.exitCode, 0) << run.err;

    juce::MemoryBlock bytes;
    scratch.file (format.file).loadFileAsData (bytes);
    // Guards the next line, which reads four bytes whatever the file holds.
    ASSERT_GE (bytes.getSize(), 4u);
    // The length is passed explicitly because file data has no terminating zero.
    EXPECT_EQ (std::string (static_cast<const char*> (bytes.getData()), 4), format.signature);

    // This test is built without FLAC (as the plug-in is): the tool reads its own output back,
    // fully dry, which passes the samples through untouched.
    const auto decode = runTool ({ format.file, "decoded.wav", "--set", "mix=0", "--tail", "0", "--float", "--quiet" }, scratch.folder);
    ASSERT_EQ (decode.exitCode, 0) << decode.err;
    // The decoding run writes float, so this second pass adds no rounding of its own to the error
    // measured below.
    const auto decoded = readWav (scratch.file ("decoded.wav"));
    EXPECT_EQ (decoded.sampleRate, 44100.0);
    ASSERT_EQ (decoded.audio.getNumSamples(), reference.getNumSamples());
    // One step of the integer format: 16 bits give 1 / 32768, about 0.00003, and 24 bits give 1 /
    // 8388608. Float allows no error, and taking it out first also keeps the shift clear of the
    // sign bit.
    const auto resolution = format.bitsPerSample == 32 ? 0.0f : 1.0f / (float) (1 << (format.bitsPerSample - 1));
    EXPECT_LE (maxDifference (decoded.audio, reference), resolution);

    // Without a FLAC reader, readAudio returns its default result with a depth of 0, so only WAV
    // and AIFF can be checked here.
    if (std::string (format.signature) != "fLaC")
    {
        EXPECT_EQ (readAudio (scratch.file (format.file)).bitsPerSample, format.bitsPerSample);
    }
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P (Table, RenderFormats, testing::ValuesIn (formats),
                          [] (const testing::TestParamInfo<Format>& row) { return std::string (row.param.name); });

// Being a TEST_F it runs once, outside the table: it uses the fixture's reference but must not
// call GetParam.
TEST_F (RenderFormats, StandardInputAndOutputCarryAWav)
{
    // File to standard output: the header has the length, as the file has.
    const auto toPipe = runTool (with ({ "in.wav", "-", "--float" }), scratch.folder, { {}, scratch.file ("piped-out.wav") });
    ASSERT_EQ (toPipe.exitCode, 0) << toPipe.err;
    const auto piped = readWav (scratch.file ("piped-out.wav"));
    ASSERT_EQ (piped.audio.getNumSamples(), reference.getNumSamples());
    EXPECT_EQ (maxDifference (piped.audio, reference), 0.0f);

    // Standard input to a file.
    const auto fromPipe = runTool (with ({ "-", "from-pipe.wav", "--float" }), scratch.folder, { scratch.file ("in.wav"), {} });
    ASSERT_EQ (fromPipe.exitCode, 0) << fromPipe.err;
    const auto fromStandardInput = readWav (scratch.file ("from-pipe.wav"));
    ASSERT_EQ (fromStandardInput.audio.getNumSamples(), reference.getNumSamples());
    EXPECT_EQ (maxDifference (fromStandardInput.audio, reference), 0.0f);

    // Through both: the samples follow a 44-byte header that leaves the length open.
    const auto through = runTool (with ({ "-", "-", "--float" }), scratch.folder, { scratch.file ("in.wav"), scratch.file ("through.wav") });
    ASSERT_EQ (through.exitCode, 0) << through.err;
    juce::MemoryBlock bytes;
    scratch.file ("through.wav").loadFileAsData (bytes);
    // Each frame is two floats of 4 bytes: 1000 frames would make 44 + 1000 * 2 * 4 = 8044 bytes.
    // The size has to be right before the raw reads below.
    ASSERT_EQ (bytes.getSize(), 44 + (size_t) reference.getNumSamples() * 2 * sizeof (float));
    // Read by hand, since a reader would rely on the length that this header leaves open. 44 is a
    // multiple of 4, so the floats stay aligned.
    const auto* samples = reinterpret_cast<const float*> (static_cast<const char*> (bytes.getData()) + 44);
    auto difference = 0.0f;
    // The file interleaves the channels while the buffer keeps them apart: the second channel of
    // frame 3 is samples[7].
    for (int i = 0; i < reference.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            difference = std::max (difference, std::abs (samples[2 * i + channel] - reference.getSample (channel, i)));
    EXPECT_EQ (difference, 0.0f);
    // The shared settings include --quiet, so the report is expected in spite of it.
    EXPECT_TRUE (through.err.find ("wrote") != std::string::npos) << "the report goes to standard error when the audio takes standard output";
}
