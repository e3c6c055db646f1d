/*
 * Turns an output name into the regular file it leads to, or throws when that place cannot take
 * one. resolveOutput follows symbolic links and keeps the stat result, which isSameFile later
 * compares with another name's device and inode. startsLikePng stands apart from both and looks
 * only at a file's first bytes.
 */
#include "OutputTarget.h"
#include "Errors.h"

#include <fstream>

namespace fs = std::filesystem;

namespace
{
/** The end of a chain of symbolic links (the target may not exist yet). */
fs::path followLinks (fs::path path)
{
    // Bounds the walk, so that a loop such as a -> b -> a ends in an exception instead of running
    // forever.
    for (int hops = 0; hops < 40; ++hops)
    {
        std::error_code error;
        if (! fs::is_symlink (fs::symlink_status (path, error)))
            return path;

        const auto target = fs::read_symlink (path, error);
        if (error)
            return path;
        // A relative target counts from the link's own folder, not the working directory:
        // /out/a.wav -> b.wav becomes /out/b.wav.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    throw std::runtime_error ("too many levels of symbolic links");
}

juce::String describeSpecialFile (mode_t mode)
{
    if (S_ISCHR (mode) || S_ISBLK (mode))
        return "it is a device";
    if (S_ISFIFO (mode))
        return "it is a FIFO (named pipe)";
    if (S_ISSOCK (mode))
        return "it is a socket";
    return "it is not a regular file";
}

fs::path absolute (const juce::String& name)
{
    return fs::absolute (fs::path (name.toStdString())).lexically_normal();
}
} // namespace

OutputTarget resolveOutput (const juce::String& name)
{
    OutputTarget target;
    target.name = name;
    if (name == "-")
    {
        target.toStandardOutput = true;
        return target;
    }

    try
    {
        target.path = followLinks (absolute (name));
    }
    catch (const std::exception& error)
    {
        throw fileError ("cannot write", name, error.what());
    }

    // A failed stat counts as not existing, and the name then has to pass the folder check below.
    target.exists = ::stat (target.path.c_str(), &target.existing) == 0;
    if (target.exists)
    {
        if (S_ISDIR (target.existing.st_mode))
            throw fileError ("cannot write", name, "is a directory");
        if (! S_ISREG (target.existing.st_mode))
            throw fileError ("cannot write", name,
                             describeSpecialFile (target.existing.st_mode) + "; only regular files are written ('-' writes to standard output)");
    }
    else
    {
        std::error_code error;
        if (! fs::is_directory (target.path.parent_path(), error))
            throw fileError ("cannot write", name, "its folder does not exist");
    }
    return target;
}

bool isSameFile (const OutputTarget& target, const juce::String& name)
{
    if (target.toStandardOutput || name == "-")
        return false;

    // Device and inode together identify a file, so hard links and differently spelled paths
    // match. If either side cannot be found, the resolved paths are compared instead.
    struct stat other {};
    if (target.exists && ::stat (absolute (name).c_str(), &other) == 0)
        return other.st_dev == target.existing.st_dev && other.st_ino == target.existing.st_ino;

    try
    {
        return followLinks (absolute (name)) == target.path;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool startsLikePng (const fs::path& path)
{
    static constexpr unsigned char signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    unsigned char start[sizeof (signature)] {};
    std::ifstream file (path, std::ios::binary);
    file.read (reinterpret_cast<char*> (start), sizeof (start));
    // The count check rejects files shorter than eight bytes and files that could not be opened,
    // where the read yields nothing.
    return file.gcount() == (std::streamsize) sizeof (start) && std::equal (std::begin (signature), std::end (signature), start);
}
