#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

/** Runs the built quellar-render as a user would, and reads and writes the files it works on. */
namespace rendertest
{
struct ToolRun
{
    int exitCode = -1; // negative: ended by that signal (a crash)
    std::string out, err;
};

inline std::string shellQuoted (const std::string& text)
{
    std::string quoted = "'";
    for (const auto c : text)
        quoted += c == '\'' ? std::string ("'\\''") : std::string (1, c);
    return quoted + "'";
}

/** Runs quellar-render with `arguments` in `folder`, capturing both output streams. */
inline ToolRun runTool (const std::vector<std::string>& arguments, const juce::File& folder)
{
    const auto outFile = folder.getNonexistentChildFile ("stdout", ".txt");
    const auto errFile = folder.getNonexistentChildFile ("stderr", ".txt");

    std::string command = "cd " + shellQuoted (folder.getFullPathName().toStdString()) + " && " + shellQuoted (QUELLAR_RENDER_EXECUTABLE);
    for (const auto& argument : arguments)
        command += " " + shellQuoted (argument);
    command += " >" + shellQuoted (outFile.getFullPathName().toStdString()) + " 2>" + shellQuoted (errFile.getFullPathName().toStdString());

    const auto status = std::system (command.c_str());

    ToolRun run;
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -WTERMSIG (status);
    run.out = outFile.loadFileAsString().toStdString();
    run.err = errFile.loadFileAsString().toStdString();
    outFile.deleteFile();
    errFile.deleteFile();
    return run;
}

/** Writes a 32-bit float WAV, so the samples arrive exactly. */
inline void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

struct WavFile
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    unsigned int bitsPerSample = 0;
};

inline WavFile readWav (const juce::File& file)
{
    WavFile result;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return result;
    result.sampleRate = reader->sampleRate;
    result.bitsPerSample = reader->bitsPerSample;
    result.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&result.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return result;
}

/** A fresh folder under the system's temporary folder, removed with everything in it. */
struct ScratchFolder
{
    ScratchFolder()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quellar_render_test", "", false);
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File file (const char* name) const { return folder.getChildFile (name); }

    juce::File folder;
};

/** A repeatable test input: a noise burst, a gap and two clicks. */
inline juce::AudioBuffer<float> makeTestInput (int numChannels, double sampleRate)
{
    juce::AudioBuffer<float> audio (numChannels, (int) (0.4 * sampleRate));
    audio.clear();
    juce::Random random (42);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        for (int i = 0; i < (int) (0.05 * sampleRate); ++i)
            audio.setSample (channel, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
        audio.setSample (channel, (int) (0.2 * sampleRate) + channel * 7, 0.8f);
        audio.setSample (channel, (int) (0.3 * sampleRate), -0.6f);
    }
    return audio;
}
} // namespace rendertest
