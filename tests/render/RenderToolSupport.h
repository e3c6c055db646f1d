#pragma once

#include "AudioWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

/** Runs the built quellar-render as a user would, and reads and writes the files it works on. */
namespace rendertest
{
struct ToolRun
{
    int exitCode = -1;         // negative: ended by that signal (a crash)
    std::string out, err;      // `out` stays empty when standard output went to a file
    long peakMemoryKb = 0;     // the child's own peak resident memory
};

/** Where the tool's standard streams go besides the captured ones. */
struct ToolStreams
{
    juce::File standardInput;  // default: nothing (/dev/null)
    juce::File standardOutput; // default: captured into ToolRun::out
};

/** A started tool: wait for it with `finishTool`. */
struct StartedTool
{
    pid_t pid = -1;
    juce::File outFile, errFile;
    bool outCaptured = true;
};

/** Starts quellar-render with `arguments` in `folder`; stdout and stderr go to files. */
inline StartedTool startTool (const std::vector<std::string>& arguments, const juce::File& folder, const ToolStreams& streams = {})
{
    StartedTool tool;
    tool.outCaptured = streams.standardOutput == juce::File();
    tool.outFile = tool.outCaptured ? juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quellar_stdout", ".txt")
                                    : streams.standardOutput;
    tool.errFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quellar_stderr", ".txt");

    const std::string inPath = streams.standardInput == juce::File() ? "/dev/null" : streams.standardInput.getFullPathName().toStdString();
    const auto outPath = tool.outFile.getFullPathName().toStdString(), errPath = tool.errFile.getFullPathName().toStdString();
    const auto folderPath = folder.getFullPathName().toStdString();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addchdir_np (&actions, folderPath.c_str());
    posix_spawn_file_actions_addopen (&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::string executable = QUELLAR_RENDER_EXECUTABLE;
    std::vector<std::string> argumentCopies (arguments);
    std::vector<char*> argv { executable.data() };
    for (auto& argument : argumentCopies)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    if (posix_spawn (&tool.pid, executable.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        tool.pid = -1;
    posix_spawn_file_actions_destroy (&actions);
    return tool;
}

/** Waits for a started tool and collects what it printed. */
inline ToolRun finishTool (const StartedTool& tool)
{
    ToolRun run;
    int status = 0;
    rusage usage {};
    if (tool.pid > 0 && wait4 (tool.pid, &status, 0, &usage) == tool.pid)
    {
        run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -WTERMSIG (status);
        run.peakMemoryKb = usage.ru_maxrss;
    }
    if (tool.outCaptured)
    {
        run.out = tool.outFile.loadFileAsString().toStdString();
        tool.outFile.deleteFile();
    }
    run.err = tool.errFile.loadFileAsString().toStdString();
    tool.errFile.deleteFile();
    return run;
}

/** Runs quellar-render with `arguments` in `folder`, capturing both output streams. */
inline ToolRun runTool (const std::vector<std::string>& arguments, const juce::File& folder, const ToolStreams& streams = {})
{
    return finishTool (startTool (arguments, folder, streams));
}

/** Writes a 32-bit float WAV, so the samples arrive exactly. */
inline void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
    auto writer = createAudioWriter (wav, stream, sampleRate, audio.getNumChannels(), 32);
    ASSERT_NE (writer, nullptr);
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

/** Any file the tool writes (WAV, AIFF, FLAC), read whole. */
inline WavFile readAudio (const juce::File& file)
{
    WavFile result;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->lengthInSamples > 100'000'000)
        return result;
    result.sampleRate = reader->sampleRate;
    result.bitsPerSample = reader->bitsPerSample;
    result.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&result.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return result;
}

/** The bytes of a canonical 16-bit PCM WAV header that claims `dataBytes` of samples, followed
    by `presentBytes` of silence: damaged files made to order. */
inline juce::MemoryBlock makePcmWav (juce::uint32 sampleRate, int numChannels, juce::uint32 dataBytes, size_t presentBytes)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) numChannels);
    out.writeInt ((int) sampleRate);
    out.writeInt ((int) (sampleRate * (juce::uint32) numChannels * 2));
    out.writeShort ((short) (numChannels * 2));
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    out.writeRepeatedByte (0, presentBytes);
    return out.getMemoryBlock();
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
