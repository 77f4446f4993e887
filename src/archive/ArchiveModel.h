#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

// The members of the archive family, in the order of their names.
enum class ArchiveLayout : std::uint8_t { POD1, POD2, POD3, POD4, POD5, POD6, EPD };
inline constexpr std::size_t kArchiveLayouts = 7;

// How an archive's entry times are encoded; decided once per archive from all its entries.
enum class TimeEncoding : std::uint8_t {
    DosPlusBias, // this program's: an MS-DOS local date and time plus 0x102A5543
    UnixSeconds, // other writers': seconds since 1970-01-01 UTC
    None, // the layout stores no times
};

// A checksum as stored and, once the bytes it covers were read, whether it matches them.
enum class ChecksumState : std::uint8_t {
    Absent, // stored as 0: nothing to check
    NotChecked,
    Matches,
    DoesNotMatch,
    NotJudged, // stored by a layout whose checksum algorithm is not known for sure: shown only
};

enum class Compression : std::uint8_t {
    None,
    Deflate, // raw or in the zlib wrapper; inflated to OriginalSize
};

// Which bytes an entry's checksum was found to cover: writers of compressed layouts disagree.
enum class EntryChecksumCover : std::uint8_t { Unknown, StoredBytes, OriginalBytes };

// One stored file as the directory and the names describe it. 48 bytes, so that a million
// entries cost 48 MB beside the names.
struct ArchiveEntry
{
    std::string_view name; // the stored bytes (Windows-1252, backslash-separated), kept by the reader
    std::uint32_t index = 0; // position in the directory, from 0
    std::uint32_t dataOffset = 0;
    std::uint32_t storedSize = 0; // bytes in the archive
    std::uint32_t originalSize = 0; // bytes once extracted; the stored size when not compressed
    std::uint32_t time = 0; // as stored; its meaning is the archive's TimeEncoding
    std::uint32_t checksum = 0; // as stored
    ChecksumState check = ChecksumState::Absent;
    Compression compressed = Compression::None;
    EntryChecksumCover cover = EntryChecksumCover::Unknown; // once checked and matching
    // Its data overlaps an earlier entry's (damage): a check does not read it again.
    bool overlaps = false;
};

// Which bytes the directory checksum was found to cover: writers disagree whether it takes the
// names block too, and either is accepted.
enum class DirectoryChecksumCover : std::uint8_t { Unknown, Directory, DirectoryAndNames };

// The header as a layout has it: the texts and numbers it holds (those it lacks stay empty), and
// what the reader learnt of the archive as a whole.
struct ArchiveHeader
{
    ArchiveLayout layout = ArchiveLayout::POD3;
    std::string description; // stored bytes (Windows-1252)
    std::string author;
    std::string copyright;
    // POD5's next archive, POD6's chain: the archive read after this one.
    std::optional<std::string> nextArchive;
    std::optional<std::int32_t> version;
    std::optional<std::int32_t> priority;
    std::uint32_t entryCount = 0;
    std::uint64_t totalSize = 0; // the entries' original sizes added up (readable archives only)
    TimeEncoding times = TimeEncoding::DosPlusBias;
    std::uint32_t dependencyRecords = 0;
    std::uint32_t auditRecords = 0;
    ChecksumState headerCheck = ChecksumState::Absent;
    ChecksumState directoryCheck = ChecksumState::Absent;
    DirectoryChecksumCover directoryCover = DirectoryChecksumCover::Unknown;
    ChecksumState dependencyCheck = ChecksumState::Absent;
    ChecksumState auditCheck = ChecksumState::Absent;
    // The stored header checksum of a layout whose algorithm is not known for sure (EPD), shown
    // with HeaderCheck NotJudged.
    std::uint32_t unjudgedHeaderChecksum = 0;
    // Whether the layout has author and copyright texts (POD3, POD4, POD5).
    bool hasAuthorAndCopyright = true;
    bool hasDescription = true; // all but POD6
    std::uint64_t compressedEntries = 0;
};

} // namespace morvane
