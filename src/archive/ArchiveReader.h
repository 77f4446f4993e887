#pragma once

#include "archive/ArchiveModel.h"
#include "archive/ArchiveProblems.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace morvane {

class DirectoryCursor;
class EntryDataReader;
class FileStream;
struct LayoutDescription;

// How far the reader looks into a damaged archive.
enum class ArchiveCheck {
    Complete, // every problem is counted, as a verification needs
    UntilUnreadable, // reading stops at the first problem that keeps the entries from being read
};

// Which entries' data a check reads.
enum class DataCheckScope {
    // Those that carry a checksum or are compressed: what can be found wrong in their bytes.
    ChecksumsAndStreams,
    // Every entry, so that bytes the disk cannot read are found too.
    EveryEntry,
};

// Follows a pass over every entry's data (the checksum check): progress and cancellation.
class DataCheckObserver
{
public:
    virtual ~DataCheckObserver() = default;
    // Now and then: the stored bytes read so far, out of all those the check reads.
    virtual void Progress(std::uint64_t /*bytesDone*/, std::uint64_t /*bytesTotal*/) { }
    // Asked between chunks; true stops the check, which then counts as not done.
    virtual bool Cancelled() { return false; }
};

// Reads an archive of any layout of the family, told by its signature (POD1 by its structure),
// without trusting it, through one path for every layout: the layout's description (LayoutTable)
// says where each field lies. The archive is seen as regions (header, entries' data, directory,
// names, dependency and audit records), each checked against the file's real length before it is
// read and all checked for overlap in one place; the same fault is the same damage, with the same
// message, in every layout. How the archive differs from the way this program writes its layout
// is a separate pass (CheckConformance) that only a verification asks for. Every problem is
// recorded with the archive's path and, where it concerns one, the entry.
//
// Memory stays within a small multiple of the file's size: one copy of the directory while it is
// read, one of the names, a compact record per entry (only for a readable archive) and at most
// kKeptProblems problems of each severity. Time grows linearly with the file's size (n log n for
// data stored out of directory order), and a check of the data reads each stored byte once.
class ArchiveReader
{
public:
    // Problems beyond this number are counted but not kept.
    static constexpr std::size_t kKeptProblems = ProblemList::kKept;

    // Opens the file read-only (others may read and edit it meanwhile; a build holding it is
    // refused) and reads its header, directory, names and records, checking every checksum but
    // the entries' (see CheckData()). Throws Error only when it cannot be opened or read; a damaged
    // archive is described by Problems().
    explicit ArchiveReader(const std::string &path, ArchiveCheck check = ArchiveCheck::Complete);
    // The same on a file already open (its Path() names it in messages).
    explicit ArchiveReader(std::unique_ptr<FileStream> file, ArchiveCheck check = ArchiveCheck::Complete);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader &) = delete;
    ArchiveReader &operator=(const ArchiveReader &) = delete;

    const std::string &Path() const { return path_; }
    std::int64_t FileSize() const { return fileSize_; }
    // As the header states it; 0 when there is no readable header.
    std::uint32_t EntryCount() const { return header_.entryCount; }
    const ArchiveHeader &Header() const { return header_; }
    const LayoutDescription &Layout() const;
    // The header's bytes as stored: the layout's header, or what the file holds of it.
    std::span<const std::uint8_t> HeaderBytes() const { return headerBytes_; }

    // Looks for the ways the archive differs from how this program writes its layout (order,
    // gaps, the marker, times, checksums left out, records), and records each as a difference.
    // Done once, and only for a readable archive; a verification asks for it, a listing does not.
    void CheckConformance();
    bool ConformanceChecked() const { return conformanceChecked_; }

    // The first kKeptProblems problems found, one message each ("<archive>: <what>"), in the order
    // found, damage and differences alike: what a check of this program's exact layout reports.
    // Like every message of the reader they are UTF-8: stored names are decoded from
    // Windows-1252, and nothing is left out or replaced, so whoever shows them makes them
    // printable for where they go.
    std::vector<std::string> Problems() const;
    // Every problem found, kept or not.
    std::uint64_t ProblemCount() const { return problems_.Count(); }
    // "3 problems found".
    std::string ProblemTotal() const { return ProblemsFound(ProblemCount()); }

    // The damage alone, as Problems() gives it, and its count. An archive without damage is
    // sound: it is listed, verified and extracted whoever wrote it.
    std::vector<std::string> Damage() const;
    std::uint64_t DamageCount() const { return problems_.Count(ProblemSeverity::Damage); }
    std::string DamageTotal() const { return ProblemsFound(DamageCount()); }
    // The damage as a list to show: Damage(), then "... and N more problems" when more were found
    // than kept.
    std::vector<std::string> DamageLines() const;
    // The differences, one message per kind ("<archive>: <what>", then " (and N more like it)").
    std::vector<std::string> Notes() const;
    std::uint64_t DifferenceCount() const { return problems_.Count(ProblemSeverity::Difference); }

    // Whether every entry's name and data can be found safely (other problems may remain).
    bool Readable() const { return !problems_.FirstBlocking().has_value(); }
    // What keeps the entries from being read, when something does.
    std::optional<ArchiveProblem::Kind> BlockingKind() const;
    // Whether the file is no archive of the family at all (empty, or without any signature or
    // POD1's structure), rather than a damaged one.
    bool NotAnArchive() const;

    // The entries in directory order. Throws Error with the first problem that keeps them from
    // being read when the archive is not Readable().
    const std::vector<ArchiveEntry> &Entries() const;

    // Reads the data of the entries the scope names, except those whose data overlaps another's
    // (damage already): compares the checksums, setting each entry's Check (and Cover), and
    // inflates the compressed ones, bounded by their original size; records a damage problem for
    // each checksum that does not match and each stream that does not inflate to its original
    // size. Done once per scope; returns false when cancelled (nothing is then recorded, and it
    // may be asked again). Throws Error as Entries() does, and Error("cannot read <archive> at
    // offset N, in entry ...: <cause>") when the bytes cannot be read.
    bool CheckData(DataCheckObserver *observer = nullptr,
                   DataCheckScope scope = DataCheckScope::ChecksumsAndStreams);
    bool DataChecked() const { return checkedScope_.has_value(); }
    // Asks the next CheckData() to keep what it inflates of the compressed entries that wanted
    // marks (by index), as long as they fit in budget bytes together, so that ReadContents()
    // passes them on from memory instead of inflating them a second time. Each kept copy is
    // given up as it is read.
    void KeepInflated(std::vector<bool> wanted, std::uint64_t budget);
    // Gives up what was kept and asks nothing more to be kept, so that a reader that lives on
    // (in a window) holds no copy that was not read.
    void DropKeptContents();
    // How many compressed streams were inflated since the reader was opened, for the tests that
    // show a stream is inflated once.
    std::uint64_t InflatedStreams() const { return inflatedStreams_; }

    // Passes the entry's stored bytes to sink, in order, a chunk at a time. Throws
    // Error("cannot read <archive> at offset N: <cause>") when they cannot all be read.
    void ReadData(const ArchiveEntry &entry, const std::function<void(const char *, std::size_t)> &sink);
    // Passes the entry's contents as extracted: its stored bytes, or for a compressed entry the
    // bytes they inflate to, never more than its OriginalSize. A compressed entry whose checksum
    // was found to match when its data was checked is checked again as it is read, so that bytes
    // changed on the disk since are not passed on as checked. Throws InflateError when the stream
    // is corrupt or does not give exactly OriginalSize, and Error as ReadData does.
    void ReadContents(const ArchiveEntry &entry, const std::function<void(const char *, std::size_t)> &sink);

    // The entry's time as a file time (seconds since the epoch) in the archive's encoding; nullopt
    // when its value decodes to none.
    std::optional<std::int64_t> FileTimeOf(const ArchiveEntry &entry) const;
    // "2010-03-15 08:30:00" in local time; "unknown", or for this program's encoding the value
    // that is not a date ("invalid (0x........)").
    std::string FormatTime(const ArchiveEntry &entry) const;

    // "entry 3 (SUB\FILE.BIN)", the name decoded and shortened when long, for messages.
    std::string EntryLabel(const ArchiveEntry &entry) const;
    // The same for an entry known by its index and the offset of its name in the names the
    // reader holds (an entry of an unreadable archive); without its name when there is none.
    std::string EntryLabelAt(std::uint32_t index, std::uint32_t nameOffset) const;

private:
    struct Regions;

    void read(ArchiveCheck check);
    std::optional<ArchiveLayout> identify();
    bool isPod1();
    void readLayout(ArchiveCheck check);
    void readHeaderFields();
    void checkHeaderChecksum(ArchiveCheck check);
    DirectoryCursor directoryCursor(const Regions &regions);
    bool readNames(Regions &regions);
    // The directory's checksum once every entry was read; nullopt when reading stopped early.
    std::optional<std::uint32_t> readEntries(Regions &regions, ArchiveCheck check);
    void decideTimeEncoding(std::uint64_t dosTimes, std::uint64_t unixTimes);
    void checkRecords(Regions &regions);
    void checkDirectoryChecksum(std::uint32_t directoryAlone);
    void checkOverlaps(const Regions &regions);
    std::optional<std::string_view> nameAt(std::uint32_t offset) const;
    std::uint32_t nameOffsetOf(const ArchiveEntry &entry) const;
    void add(const ArchiveProblem &problem) { problems_.Add(problem); }
    std::string describe(const ArchiveProblem &problem) const;
    // Exactly size bytes at offset; throws Error naming the archive, the offset and the cause.
    void readAt(std::uint64_t offset, void *buffer, std::size_t size);
    std::uint32_t crcOfFileBytes(std::uint64_t at, std::uint64_t size, std::uint32_t crc);
    bool checkEntriesData(DataCheckObserver *observer, const std::vector<bool> &toRead);

    std::string path_;
    std::unique_ptr<FileStream> file_;
    std::int64_t fileSize_ = 0;
    const LayoutDescription *layout_ = nullptr;
    std::vector<std::uint8_t> headerBytes_;
    ArchiveHeader header_;
    std::vector<char> names_;
    // Where each zero byte of the names lies, so that finding where a name ends never scans the
    // names again.
    std::vector<std::uint32_t> nameEnds_;
    std::vector<ArchiveEntry> entries_;
    // Where the names block lies in the file, for the conformance pass (none for names inside
    // the entries).
    std::uint64_t namesStart_ = 0;
    std::uint64_t namesSize_ = 0;
    std::uint64_t directoryStart_ = 0;
    ProblemList problems_;
    bool conformanceChecked_ = false;
    std::optional<DataCheckScope> checkedScope_;
    std::vector<bool> keepWanted_;
    std::uint64_t keepBudget_ = 0;
    std::unordered_map<std::uint32_t, std::string> keptContents_;
    std::uint64_t inflatedStreams_ = 0;
    std::unique_ptr<EntryDataReader> data_;
};

} // namespace morvane
