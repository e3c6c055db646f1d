/*
 * Writes a file by way of a hidden temporary one in the same folder. The constructor creates it
 * and registers it for removal on an interrupt, the caller fills and closes it, and commit()
 * flushes it to disk and then renames it over the target or copies it into a hard-linked one. The
 * destructor removes what was not committed and ends the registration.
 */
#include "SafeFileWrite.h"
#include "Errors.h"
#include "InterruptCleanup.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace
{
mode_t creationMode()
{
    // umask() can only be read by setting it, so it is put back at once. A mask of 022 gives 0666
    // & ~022 = 0644.
    const auto mask = ::umask (0);
    ::umask (mask);
    return 0666 & ~mask;
}

juce::String systemError() { return std::strerror (errno); }
} // namespace

SafeFileWrite::SafeFileWrite (const OutputTarget& targetToWrite)
    : target (targetToWrite)
{
    // Kept in the target's folder because rename() works only within one file system.
    auto pattern = (target.path.parent_path() / ("." + target.path.filename().string() + ".quellar-XXXXXX")).string();

    // No signal may fall between creating the file and remembering it for removal.
    sigset_t interrupts, previous;
    sigemptyset (&interrupts);
    sigaddset (&interrupts, SIGINT);
    sigaddset (&interrupts, SIGTERM);
    pthread_sigmask (SIG_BLOCK, &interrupts, &previous);
    const auto descriptor = ::mkstemp (pattern.data());
    const auto creationError = errno;
    if (descriptor >= 0)
        cleanupTicket = interruptcleanup::remember (pattern);
    pthread_sigmask (SIG_SETMASK, &previous, nullptr);

    if (descriptor < 0)
        throw fileError ("cannot write", target.name, "cannot create a temporary file in its folder: " + juce::String (std::strerror (creationError)));
    temporaryPath = pattern;

    // The new file takes the old one's permission bits, or the ones a new file would get.
    // The owner first: a change of owner clears the set-user-ID bits the mode may carry.
    auto ok = true;
    // Giving a file to another owner needs privileges an ordinary user lacks, so EPERM is accepted
    // and the owner stays as created.
    if (target.exists && (target.existing.st_uid != ::geteuid() || target.existing.st_gid != ::getegid()))
        ok = ::fchown (descriptor, target.existing.st_uid, target.existing.st_gid) == 0 || errno == EPERM;
    const auto mode = target.exists ? (mode_t) (target.existing.st_mode & 07777) : creationMode();
    ok = ::fchmod (descriptor, mode) == 0 && ok;
    ::close (descriptor);

    if (! ok)
        throw fileError ("cannot write", target.name, "cannot set the temporary file's permissions: " + systemError());
}

SafeFileWrite::~SafeFileWrite()
{
    if (! committed)
        ::unlink (temporaryPath.toRawUTF8());
    // Comes after the unlink, so an interrupt between the two still finds the file registered.
    interruptcleanup::forget (cleanupTicket);
}

void SafeFileWrite::commit()
{
    {
        // Flushed before the rename, so the target's name is not moved to content that has yet to
        // reach the disk.
        const auto descriptor = ::open (temporaryPath.toRawUTF8(), O_RDONLY);
        const auto synced = descriptor >= 0 && ::fsync (descriptor) == 0;
        if (descriptor >= 0)
            ::close (descriptor);
        if (! synced)
            throw fileError ("cannot write", target.name, "cannot flush its temporary file: " + systemError());
    }

    if (target.exists && target.existing.st_nlink > 1)
        copyIntoHardLinkedTarget();
    else if (::rename (temporaryPath.toRawUTF8(), target.path.c_str()) != 0)
        throw fileError ("cannot write", target.name, "cannot move the finished file into place: " + systemError());

    committed = true;
}

void SafeFileWrite::copyIntoHardLinkedTarget()
{
    // A rename would give this name a new file and leave the other names on the old one.
    std::FILE* from = std::fopen (temporaryPath.toRawUTF8(), "rb");
    // Mode r+b keeps the existing file and fails if it is gone; the old content goes only with the
    // checked ftruncate().
    std::FILE* to = from != nullptr ? std::fopen (target.path.c_str(), "r+b") : nullptr;
    auto ok = to != nullptr && ::ftruncate (::fileno (to), 0) == 0;

    char buffer[1 << 16];
    for (size_t length = 0; ok && (length = std::fread (buffer, 1, sizeof (buffer), from)) > 0;)
        ok = std::fwrite (buffer, 1, length, to) == length;

    ok = ok && std::ferror (from) == 0 && std::fflush (to) == 0 && ::fsync (::fileno (to)) == 0;
    // fclose() stands first in the condition so the file is closed even after an earlier failure.
    if (to != nullptr)
        ok = std::fclose (to) == 0 && ok;
    if (from != nullptr)
        std::fclose (from);

    if (! ok)
        throw fileError ("cannot write", target.name, "rewriting the hard-linked file failed: " + systemError());
    ::unlink (temporaryPath.toRawUTF8());
}
