// Long renders stream: memory stays bounded whatever the length. The figures are printed; only
// the memory bound is asserted.
#include "RenderToolSupport.h"

using namespace rendertest;

namespace
{
constexpr long memoryBoundKb = 100 * 1024;

/** Minutes of 16-bit stereo noise written in pieces, so the test itself stays small too. */
void writeLongInput (const juce::File& file, double sampleRate, int seconds)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
    auto writer = createAudioWriter (wav, stream, sampleRate, 2, 16);
    ASSERT_NE (writer, nullptr);

    juce::Random random (7);
    juce::AudioBuffer<float> second (2, (int) sampleRate);
    for (int s = 0; s < seconds; ++s)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < second.getNumSamples(); ++i)
                second.setSample (channel, i, 0.25f * (random.nextFloat() * 2.0f - 1.0f));
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (second, 0, second.getNumSamples()));
    }
}
} // namespace

TEST (RenderStreaming, FiveMinutesRenderInBoundedMemory)
{
    ScratchFolder scratch;
    constexpr int seconds = 300; // held whole, input and output would take about 170 MB
    writeLongInput (scratch.file ("long.wav"), 48000.0, seconds);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto run = runTool ({ "long.wav", "long-room.wav", "--tail", "1", "--quiet" }, scratch.folder);
    const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    ASSERT_EQ (run.exitCode, 0) << run.err;

    std::cout << "[ measured ] " << seconds << " s of stereo 48 kHz: peak memory " << run.peakMemoryKb / 1024 << " MB, " << elapsed
              << " s (" << seconds / elapsed << "x real time)" << std::endl;
    EXPECT_LT (run.peakMemoryKb, memoryBoundKb);

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (scratch.file ("long-room.wav").createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, (seconds + 1) * 48000);
}
