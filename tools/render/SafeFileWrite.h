#pragma once

#include "OutputTarget.h"

/** A file written under a hidden temporary name beside its target and put in place only once
    complete, so a failed or interrupted write leaves the old file as it was. The target keeps
    its permission bits (and owner, where allowed); a target with other hard links is rewritten
    in place once the new content is complete, so every name keeps showing the same file. */
class SafeFileWrite
{
public:
    /** Creates the temporary file; throws std::runtime_error. */
    explicit SafeFileWrite (const OutputTarget& target);

    /** Removes the temporary file unless the write was committed. */
    ~SafeFileWrite();

    SafeFileWrite (const SafeFileWrite&) = delete;
    SafeFileWrite& operator= (const SafeFileWrite&) = delete;

    /** Where to write the new content. */
    juce::File temporaryFile() const { return juce::File (temporaryPath); }

    /** Puts the complete temporary file in place; throws std::runtime_error. */
    void commit();

private:
    void copyIntoHardLinkedTarget();

    OutputTarget target;
    juce::String temporaryPath;
    int cleanupTicket = -1;
    bool committed = false;
};
