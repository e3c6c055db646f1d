#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <sys/stat.h>

/** Where an output really lands, checked before any work is done: symbolic links followed to
    the file they name, "-" meaning standard output. */
struct OutputTarget
{
    juce::String name;          // as given, for messages
    std::filesystem::path path; // the file written (the end of any chain of links); empty for "-"
    bool toStandardOutput = false;
    bool exists = false;
    struct stat existing {};    // valid when `exists`
};

/** Follows links and refuses what must not be written: folders, devices, FIFOs and sockets,
    a missing folder. Throws std::runtime_error with a one-line reason. */
OutputTarget resolveOutput (const juce::String& name);

/** True when `name` is the same file on disk as `target` (same inode), or when neither exists
    yet and both name the same place. */
bool isSameFile (const OutputTarget& target, const juce::String& name);

/** The file's first bytes are a PNG signature. */
bool startsLikePng (const std::filesystem::path& path);
