#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace morvane {

// What a problem means for whoever uses the archive.
enum class ProblemSeverity : std::uint8_t {
    // Reading is unsafe or ambiguous, or the bytes are not what was stored: nothing is extracted
    // from such an archive, and verify fails.
    Damage,
    // A sound archive laid out otherwise than this program writes its layout: a note, unless
    // verify is asked for this program's exact layout (--strict).
    Difference,
};

// One problem found in an archive, kept as numbers and turned into a message only when shown, so
// that many problems about one long name cost no more than the name.
struct ArchiveProblem
{
    enum class Kind : std::uint8_t {
        // Damage: the file is no archive, or its regions cannot be found safely.
        BadSignature, // Values: the first 4 bytes, how many there are
        EmptyFile,
        ShortHeader, // Values: file size, header size
        LeftByFailedBuild, // Values: bytes after the header
        DirectoryInHeader, // Values: directory offset
        DirectoryPastEnd, // Values: directory offset, file size
        DirectoryRunsPastEnd, // Values: directory bytes, offset, file size
        NamesRunPastEnd, // Values: names size, offset, file size
        NameOffsetOutside, // Values: name offset, names size
        NameWithoutZero, // Values: name offset (or the name field's size)
        DataOutsideFile, // Values: size, offset, where the contents may start
        RecordsRunPastEnd, // Values: which records (0 dependency, 1 audit), count, end
        // Damage: the regions overlap, or bytes are not what was stored.
        DataOverlaps, // Values: size, offset, the other entry's index
        DataOverlapsRegion, // Values: size, offset, which region (see FixedRegion)
        SizesDisagree, // Values: stored size, original size (not compressed)
        HeaderChecksumWrong, // Values: stored, computed
        DirectoryChecksumWrong, // Values: stored, computed over the directory, and with the names
        DependencyChecksumWrong,
        AuditChecksumWrong,
        EntryChecksumWrong,
        StreamCorrupt, // Values: bytes given before, original size
        StreamTooLong, // Values: original size
        StreamTooShort, // Values: bytes given, original size
        // Differences from the way this program writes the layout.
        OtherLayout, // a layout this program reads but does not write
        BadMarker, // Values: the value at 280
        NameNotInOrder, // Values: name offset, where it would be
        NamesEndBeforeBlockEnd, // Values: names size, where the names end
        DataNotInOrder, // Values: data offset, where it would be
        DataEndsBeforeDirectory, // Values: where the data ends, directory offset
        NamesEndBeforeFileEnd, // Values: file size, where the names end
        RecordsEndBeforeFileEnd, // Values: file size, where the records end, which
        BadTimestamp, // Values: the stored time
        UnixTimes,
        TimeInNeitherEncoding, // Values: the stored time
        EntriesWithoutChecksum, // Values: how many, out of how many
        DependencyRecordsPresent, // Values: count
        AuditRecordsPresent, // Values: count
    };
    static constexpr std::size_t kKinds = static_cast<std::size_t>(Kind::AuditRecordsPresent) + 1;

    Kind what = Kind::BadSignature;
    ProblemSeverity severity = ProblemSeverity::Damage;
    bool blocking = false; // the entries cannot be read at all
    std::optional<std::uint32_t> entry; // the entry it concerns, from 0
    std::uint32_t nameOffset = 0; // that entry's, into the names as the reader holds them
    std::uint64_t values[3] = {};
};

// The archive's own regions, as DataOverlapsRegion names them.
enum class FixedRegion : std::uint8_t { Header, Directory, Names, DependencyRecords, AuditRecords };

// The problems of one archive as they are found: all of them counted, the first kKept of each
// severity kept in the order found, and the first of each kind with how many there were.
class ProblemList
{
public:
    static constexpr std::size_t kKept = 100;

    void Add(const ArchiveProblem &problem);

    std::uint64_t Count() const { return counts_[0] + counts_[1]; }
    std::uint64_t Count(ProblemSeverity severity) const { return counts_[index(severity)]; }
    // The kept problems of one severity, in the order found.
    std::vector<const ArchiveProblem *> Kept(ProblemSeverity severity) const;
    // The first kKept problems of both severities together, in the order found.
    std::vector<const ArchiveProblem *> KeptInOrder() const;
    // For each kind of problem of the severity found: its first occurrence and how many more there were.
    std::vector<std::pair<const ArchiveProblem *, std::uint64_t>> FirstOfEachKind(
        ProblemSeverity severity) const;
    // The first problem that keeps the entries from being read, if any.
    const std::optional<ArchiveProblem> &FirstBlocking() const { return firstBlocking_; }

private:
    static std::size_t index(ProblemSeverity severity) { return static_cast<std::size_t>(severity); }

    std::vector<std::pair<std::uint64_t, ArchiveProblem>> kept_[2];
    std::uint64_t counts_[2] = {};
    std::array<std::optional<ArchiveProblem>, ArchiveProblem::kKinds> firstOfKind_[2];
    std::array<std::uint64_t, ArchiveProblem::kKinds> countOfKind_[2] = {};
    std::optional<ArchiveProblem> firstBlocking_;
};

// "3 problems found", "1 problem found".
std::string ProblemsFound(std::uint64_t count);
// The line that closes a list of shown messages when more were found than shown: "... and 4 more
// problems"; empty when every one was shown.
std::string MoreProblems(std::uint64_t found, std::size_t shown);

} // namespace morvane
