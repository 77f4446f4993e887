/*
 * Answers the path questions on POSIX with stat, which follows symbolic links, except where the
 * entry itself is what matters: PathEntryExists and LookAtPathEntry use lstat, so a dangling link
 * still counts as present. std::filesystem makes paths absolute without touching the disk, and
 * names are keyed byte for byte.
 */
#include "platform/PathQueries.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace morvane {
namespace {

bool statOf(const std::string &path, struct stat &status)
{
    // An empty path is refused before the call, so every stat-based query reports it as missing or
    // unreadable rather than asking the system.
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

} // namespace

PathKind KindOfPath(const std::string &path)
{
    struct stat status
    {
    };
    if (!statOf(path, status))
        return PathKind::Missing;
    if (S_ISREG(status.st_mode))
        return PathKind::RegularFile;
    if (S_ISDIR(status.st_mode))
        return PathKind::Folder;
    return PathKind::Other;
}

std::optional<FileIdentity> IdentifyFile(const std::string &path)
{
    struct stat status
    {
    };
    if (!statOf(path, status))
        return std::nullopt;
    // Device and inode number together single out one file, so two hard links to it, or a link and
    // its target, give equal identities.
    return FileIdentity {static_cast<std::uint64_t>(status.st_dev),
                         static_cast<std::uint64_t>(status.st_ino)};
}

std::optional<std::uint64_t> SizeOfFile(const std::string &path)
{
    struct stat status
    {
    };
    if (!statOf(path, status) || !S_ISREG(status.st_mode))
        return std::nullopt;
    // st_size of a regular file is never negative, so the cast keeps its value.
    return static_cast<std::uint64_t>(status.st_size);
}

// Narrow strings are the system's own bytes on POSIX, so std::filesystem takes them as they are.
std::string AbsolutePath(const std::string &path, std::error_code &error)
{
    error.clear();
    const std::filesystem::path whole = std::filesystem::absolute(path, error);
    return error ? std::string() : whole.string();
}

std::string NormalAbsolutePath(const std::string &path, std::error_code &error)
{
    error.clear();
    const std::filesystem::path whole = std::filesystem::absolute(path, error);
    // lexically_normal works on the text alone: "/a/link/../b" becomes "/a/b" even when link leads
    // somewhere else.
    return error ? std::string() : whole.lexically_normal().string();
}

std::string CurrentFolder(std::error_code &error)
{
    error.clear();
    const std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::string() : current.string();
}

bool PathEntryExists(const std::string &path)
{
    struct stat status
    {
    };
    return ::lstat(path.c_str(), &status) == 0;
}

PathEntryLook LookAtPathEntry(const std::string &path)
{
    struct stat status
    {
    };
    // A failed lstat gives {false, nullopt}: nothing is there, so there is no size either.
    if (::lstat(path.c_str(), &status) != 0)
        return {};
    // The size is the target's, as SizeOfFile() follows the link.
    if (S_ISLNK(status.st_mode))
        return {true, SizeOfFile(path)};
    // A folder, device or pipe exists but has no file size.
    if (!S_ISREG(status.st_mode))
        return {true, std::nullopt};
    return {true, static_cast<std::uint64_t>(status.st_size)};
}

std::string FileSystemNameKey(std::string_view name)
{
    // The key is the name unchanged: "A.txt" and "a.txt" give different keys, as the two name
    // different files here.
    return std::string(name);
}

} // namespace morvane
