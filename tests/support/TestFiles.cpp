/*
 * File helpers for tests. TempDir makes a private folder with a random name and removes it with
 * everything inside. Paths travel as UTF-8 std::strings and are converted to and from
 * std::filesystem::path only through PathOf and Utf8Of, so no narrow code-page conversion happens.
 * The rest read and write whole files, make repeatable byte patterns, read little-endian fields
 * and move file times between seconds and the file clock.
 */
#include "TestFiles.h"

#include "TemporaryName.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace morvane::test {

TempDir::TempDir()
{
    // create_directory fails on a name that exists, so nobody else's folder is ever taken.
    std::random_device seed;
    // A 64-bit random value names each attempt; up to 100 names are tried before giving up.
    std::mt19937_64 generator(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        // "morvane-test-" plus 16 hex digits and the NUL is 30 bytes, within the 32-byte buffer.
        std::snprintf(name, sizeof name, "morvane-test-%016llx",
                      static_cast<unsigned long long>(generator()));
        const auto candidate = std::filesystem::temp_directory_path() / name;
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            // Replacing the permissions with owner_all keeps other users out; a failure here is
            // ignored and the folder is still used.
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir()
{
    // Every step reports into this error_code, so the destructor never throws and a failed removal
    // leaves the folder behind.
    std::error_code ignored;
    // Folders made read-only by a test must be writable again to be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    // Through the verbatim form, which also reaches a name with a trailing blank or a path past
    // MAX_PATH on Windows (where the ordinary form meets such a name, remove_all never returns).
    std::filesystem::remove_all(PathOf(Verbatim(Utf8Of(path_))), ignored);
}

std::string Verbatim(std::string absolute)
{
#ifdef _WIN32
    std::replace(absolute.begin(), absolute.end(), '/', '\\');
    return "\\\\?\\" + absolute;
#else
    return absolute;
#endif
}

std::filesystem::path PathOf(const std::string &utf8)
{
    // Building the path from a u8string makes the bytes be read as UTF-8 on every platform.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::set<std::string> NamesIn(const std::filesystem::path &folder)
{
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.insert(Utf8Of(entry.path().filename()));
    return names;
}

std::string Utf8Of(const std::filesystem::path &path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Only LF is replaced: "a\nb" becomes "a\r\nb" on Windows, and a CR already present is copied
// unchanged.
std::string NewFileLines(std::string_view text)
{
    std::string lines;
    for (const char c : text) {
        if (c == '\n')
            lines += kNewFileLineEnd;
        else
            lines += c;
    }
    return lines;
}

std::string TempDir::operator/(std::string_view name) const
{
    return Utf8Of(path_ / PathOf(std::string(name)));
}

void WriteFile(const std::string &path, std::string_view bytes)
{
    // trunc empties an existing file; the check after the write also catches a failed open,
    // because writing to a closed stream sets its fail bit.
    std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string ExtractedPath(const std::string &folder, std::string name)
{
    // "DATA\\A.TXT" in folder "/x" becomes "/x/DATA/A.TXT".
    std::replace(name.begin(), name.end(), '\\', '/');
    return folder + "/" + name;
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(PathOf(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string LeftoverName()
{
    return TemporaryName();
}

std::string PatternBytes(std::size_t size, unsigned seed)
{
    // A fixed seed gives the same bytes on every run; each byte is the low 8 bits of one draw.
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char &c : bytes)
        c = static_cast<char>(generator());
    return bytes;
}

std::uint32_t LE32At(std::string_view bytes, std::size_t offset)
{
    // Throws instead of reading past the end.
    if (offset + 4 > bytes.size())
        throw std::out_of_range("LE32At past the end");
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data() + offset);
    // p[3] is widened before the shift, because an unsigned char promotes to int and shifting 0x80
    // or more left by 24 would overflow it; bytes 01 00 00 80 give 0x80000001.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void SetModificationTime(const std::string &path, std::int64_t seconds)
{
    const std::chrono::sys_seconds moment {std::chrono::seconds(seconds)};
    std::error_code error;
    // The Unix-seconds value is turned into a file_clock time before it is set; any error makes
    // the call throw.
    std::filesystem::last_write_time(PathOf(path), std::chrono::file_clock::from_sys(moment), error);
    if (error)
        throw std::runtime_error("cannot set the time of " + path);
}

std::int64_t ModificationTime(const std::string &path)
{
    const auto written = std::filesystem::last_write_time(PathOf(path));
    // floor rounds toward negative infinity, so half a second before the epoch reads as -1, not 0.
    return std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(written))
        .time_since_epoch()
        .count();
}

} // namespace morvane::test
