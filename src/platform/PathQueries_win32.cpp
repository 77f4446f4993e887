/*
 * Answers the path questions on Windows by opening the path with CreateFileW for attributes only
 * and asking the handle, which follows links because the reparse-point flag is not passed. Only a
 * handle of disk type has its BY_HANDLE_FILE_INFORMATION read; anything else counts as Other and
 * has no identity or size. Absolute paths come from GetFullPathNameW and the current folder from
 * GetCurrentDirectoryW, each asked first for the length and then for the text, and names are keyed
 * by folding case.
 */
#include "platform/PathQueries.h"

#include "WideText_win32.h"
#include "Win32Handle_win32.h"
#include "text/CaseFolding.h"

#include <windows.h>

namespace morvane {
namespace {

// Opens the file or folder only to ask about it: no access to its data, every other opener
// admitted, links followed.
Win32Handle openToAsk(const std::string &path)
{
    // An empty path gives an invalid handle, so every query built on informationOf treats it as
    // missing.
    if (path.empty())
        return Win32Handle();
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder; without it every folder
    // would come out Missing.
    return Win32Handle(::CreateFileW(WidePathFromUtf8(path).c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

struct Information
{
    // When onDisk is false, details stays zeroed; callers check onDisk before reading them.
    bool onDisk = false;
    BY_HANDLE_FILE_INFORMATION details {};
};

std::optional<Information> informationOf(const std::string &path)
{
    const Win32Handle handle = openToAsk(path);
    if (!handle.valid())
        return std::nullopt;
    Information information;
    information.onDisk = ::GetFileType(handle.get()) == FILE_TYPE_DISK;
    // A disk handle whose details cannot be read is reported as if the path could not be opened.
    if (information.onDisk && !::GetFileInformationByHandle(handle.get(), &information.details))
        return std::nullopt;
    return information;
}

std::error_code lastError()
{
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

} // namespace

PathKind KindOfPath(const std::string &path)
{
    const auto information = informationOf(path);
    if (!information)
        return PathKind::Missing;
    if (!information->onDisk)
        return PathKind::Other;
    // On a disk, anything that is not a folder counts as a regular file.
    return (information->details.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder
                                                                                   : PathKind::RegularFile;
}

std::optional<FileIdentity> IdentifyFile(const std::string &path)
{
    const auto information = informationOf(path);
    if (!information || !information->onDisk)
        return std::nullopt;
    const BY_HANDLE_FILE_INFORMATION &details = information->details;
    // The file index comes in two 32-bit halves: high 1 and low 5 give (1 << 32) | 5 = 4294967301.
    return FileIdentity {details.dwVolumeSerialNumber,
                         (static_cast<std::uint64_t>(details.nFileIndexHigh) << 32) | details.nFileIndexLow};
}

std::optional<std::uint64_t> SizeOfFile(const std::string &path)
{
    const auto information = informationOf(path);
    if (!information || !information->onDisk
        || (information->details.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::nullopt;
    // The size is joined from its halves the same way as the file index.
    return (static_cast<std::uint64_t>(information->details.nFileSizeHigh) << 32)
        | information->details.nFileSizeLow;
}

std::string AbsolutePath(const std::string &path, std::error_code &error)
{
    error.clear();
    const std::wstring wide = WideFromUtf8(path);
    // With no buffer, the result counts the terminating null; zero means the path could not be
    // made whole.
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        error = lastError();
        return {};
    }
    std::wstring whole(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, whole.data(), nullptr);
    // The second call returns the length without the null, so a result not below needed means the
    // buffer was too small by then; that is reported as filename_too_long, not retried.
    if (length == 0 || length >= needed) {
        error = length == 0 ? lastError() : std::make_error_code(std::errc::filename_too_long);
        return {};
    }
    // Drops the terminating null that needed made room for.
    whole.resize(length);
    return Utf8FromWide(whole);
}

// GetFullPathNameW takes out "." and ".." itself.
std::string NormalAbsolutePath(const std::string &path, std::error_code &error)
{
    return AbsolutePath(path, error);
}

std::string CurrentFolder(std::error_code &error)
{
    error.clear();
    const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring current(needed, L'\0');
    // When needed is 0 the second call is skipped, and lastError() still reads the failure of the
    // first.
    const DWORD length = needed == 0 ? 0 : ::GetCurrentDirectoryW(needed, current.data());
    if (length == 0 || length >= needed) {
        error = length == 0 ? lastError() : std::make_error_code(std::errc::filename_too_long);
        return {};
    }
    current.resize(length);
    return Utf8FromWide(current);
}

bool PathEntryExists(const std::string &path)
{
    return ::GetFileAttributesW(WidePathFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Two looks: the attributes do not follow a link, and the size must be the target's and only a
// file on a disk's.
PathEntryLook LookAtPathEntry(const std::string &path)
{
    // A path that exists but cannot be opened, such as a dangling link, gives {true, nullopt}.
    if (!PathEntryExists(path))
        return {};
    return {true, SizeOfFile(path)};
}

std::string FileSystemNameKey(std::string_view name)
{
    // FoldCase gives "A.txt" and "a.txt" one key, as Windows finds either name as the same file.
    return FoldCase(name);
}

} // namespace morvane
