/*
 * Reads an archive's header, directory and names from a file during construction, and records
 * every problem it finds in a ProblemList instead of stopping at the first. read finds the layout
 * by signature, else by POD1's shape. readLayout then reads the header fields and checksum, places
 * the directory, gathers the names, reads the entries, records and directory checksum, and ends
 * with the overlap check. Regions carries offsets between these steps, while names_, nameEnds_ and
 * entries_ stay in members; entries' names are views into names_.
 */
#include "archive/ArchiveReader.h"

#include "archive/Crc32Mpeg2.h"
#include "archive/DirectoryCursor.h"
#include "archive/EntryDataReader.h"
#include "archive/LayoutTable.h"
#include "archive/LittleEndian.h"
#include "archive/PodTimestamp.h"
#include "archive/RegionOverlaps.h"
#include "platform/Errors.h"
#include "platform/FileStream.h"

#include <algorithm>
#include <cstring>

namespace morvane {

using Kind = ArchiveProblem::Kind;
using D = LayoutDescription;

namespace {

// Marks in Regions::inEntryName an entry whose in-entry name field has no zero, so readEntries
// reports NameWithoutZero for it without a lookup.
constexpr std::uint32_t kNoName = 0xFFFFFFFF;

// A text field: the bytes up to the first zero, or the whole field.
std::string textField(const std::vector<std::uint8_t> &header, FieldPlace place)
{
    // memchr looks only within the field, so a field filled to its end without a zero gives all
    // place.size bytes; readHeaderFields runs only after the whole header was read.
    const auto *field = reinterpret_cast<const char *>(header.data() + place.at);
    const auto *end = static_cast<const char *>(std::memchr(field, 0, place.size));
    return std::string(field, end ? static_cast<std::size_t>(end - field) : place.size);
}

std::uint32_t field32(const std::uint8_t *record, FieldPlace place)
{
    // A field the layout lacks reads as 0, which callers take as no count or no checksum stored.
    return place.Present() ? LoadLE32(record + place.at) : 0;
}

// A value of this program's encoding: a real date and time, or the one for "unknown".
bool isDosTimestamp(std::uint32_t stored)
{
    return stored == kStoredTimeUnknown || DecodeTimestamp(stored).has_value();
}

ArchiveProblem damage(Kind what, bool blocking, std::uint64_t a = 0, std::uint64_t b = 0, std::uint64_t c = 0)
{
    // Archive-wide: no entry and name offset 0; readEntries' fault lambda fills both for per-entry
    // problems.
    return {what, ProblemSeverity::Damage, blocking, std::nullopt, 0, {a, b, c}};
}

} // namespace

// Where the regions the directory leads to lie in the file.
struct ArchiveReader::Regions
{
    std::uint64_t directoryStart = 0;
    std::uint64_t directoryBytes = 0;
    std::uint64_t namesStart = 0;
    std::uint64_t namesSize = 0; // 0 for names inside the entries: they lie in the directory
    // Per entry, for names inside the entries: where its name starts in names_, or kNoName.
    std::vector<std::uint32_t> inEntryName;
    // Records found inside the file; absent when there are none or they run past its end.
    struct Records
    {
        std::uint64_t start = 0;
        std::uint64_t bytes = 0;
    };
    std::optional<Records> dependency;
    std::optional<Records> audit;
};

// All reading happens while constructing, so a finished reader already holds its problems and,
// when readable, its entries.
ArchiveReader::ArchiveReader(const std::string &path, ArchiveCheck check)
    : ArchiveReader(std::make_unique<FileStream>(path, OpenMode::ReadBesideEdits), check)
{
}

ArchiveReader::ArchiveReader(std::unique_ptr<FileStream> file, ArchiveCheck check)
    : path_(file->Path())
    , file_(std::move(file))
{
    fileSize_ = file_->Size();
    data_ = std::make_unique<EntryDataReader>(*file_, fileSize_);
    read(check);
}

ArchiveReader::~ArchiveReader() = default;

const LayoutDescription &ArchiveReader::Layout() const
{
    // Before a layout is identified (empty file, no signature), layout_ is null and the header's
    // default layout, POD3, is described.
    return layout_ != nullptr ? *layout_ : DescriptionOf(header_.layout);
}

// Read may return fewer bytes than asked, so it loops; a return of 0 throws an Error for the
// offset reached. For example, asking 100 bytes at 1000 and getting 60, then 0, names offset 1060.
void ArchiveReader::readAt(std::uint64_t offset, void *buffer, std::size_t size)
{
    file_->Seek(static_cast<std::int64_t>(offset));
    auto *bytes = static_cast<char *>(buffer);
    for (std::size_t done = 0; done < size;) {
        const std::size_t got = file_->Read(bytes + done, size - done);
        if (got == 0)
            throw Error(EntryDataReader::ReadFailure(*file_, static_cast<std::int64_t>(offset + done)));
        done += got;
    }
}

// Continues crc rather than starting one, so checkHeaderChecksum can chain the file's tail onto
// the header bytes it holds; a size of 0 returns crc unchanged without reading.
std::uint32_t ArchiveReader::crcOfFileBytes(std::uint64_t at, std::uint64_t size, std::uint32_t crc)
{
    // Bounded by the file's length by the caller; read a chunk at a time.
    std::vector<char> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(size, 64 * 1024)));
    while (size > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, chunk.size()));
        readAt(at, chunk.data(), n);
        crc = Crc32Mpeg2(crc, chunk.data(), n);
        at += n;
        size -= n;
    }
    return crc;
}

std::optional<ArchiveProblem::Kind> ArchiveReader::BlockingKind() const
{
    const auto &blocking = problems_.FirstBlocking();
    return blocking ? std::optional(blocking->what) : std::nullopt;
}

// Only these two blocking kinds mean the file is no archive; other blocking problems are a damaged
// archive.
bool ArchiveReader::NotAnArchive() const
{
    const auto kind = BlockingKind();
    return kind == Kind::BadSignature || kind == Kind::EmptyFile;
}

const std::vector<ArchiveEntry> &ArchiveReader::Entries() const
{
    // A blocking problem leaves entries_ empty, so callers get its cause as an Error instead of a
    // list that looks like an empty archive.
    if (const auto &blocking = problems_.FirstBlocking())
        throw Error(describe(*blocking));
    return entries_;
}

std::optional<std::string_view> ArchiveReader::nameAt(std::uint32_t offset) const
{
    // nameEnds_ holds each zero's position in names_, ascending, so the first end at or after
    // offset closes the name starting there. Example: names_ "A\0BC\0" gives ends 1 and 4; offset
    // 2 finds 4 and yields "BC", while offset 5 finds none and yields nullopt.
    const auto end = std::lower_bound(nameEnds_.begin(), nameEnds_.end(), offset);
    if (end == nameEnds_.end())
        return std::nullopt;
    return std::string_view(names_.data() + offset, *end - offset);
}

std::uint32_t ArchiveReader::nameOffsetOf(const ArchiveEntry &entry) const
{
    // Meaningful only for an entry whose name views names_, as each entry readEntries keeps does.
    return static_cast<std::uint32_t>(entry.name.data() - names_.data());
}

std::optional<std::int64_t> ArchiveReader::FileTimeOf(const ArchiveEntry &entry) const
{
    if (header_.times == TimeEncoding::None)
        return std::nullopt;
    if (header_.times == TimeEncoding::UnixSeconds)
        return IsUnixTimestamp(entry.time) ? std::optional<std::int64_t>(entry.time) : std::nullopt;
    return FileTimeOfTimestamp(entry.time);
}

std::string ArchiveReader::FormatTime(const ArchiveEntry &entry) const
{
    if (header_.times == TimeEncoding::None)
        return "-";
    if (header_.times == TimeEncoding::UnixSeconds)
        return FormatUnixTimestamp(entry.time);
    return FormatTimestamp(entry.time);
}

// identify adds BadSignature itself when it fails, so nothing is left to record here; the header
// flags come from the layout's description, so they are set only once it is known.
void ArchiveReader::read(ArchiveCheck check)
{
    const auto size = static_cast<std::uint64_t>(fileSize_);
    if (size == 0)
        return add(damage(Kind::EmptyFile, true));
    const std::optional<ArchiveLayout> layout = identify();
    if (!layout)
        return;
    layout_ = &DescriptionOf(*layout);
    header_.layout = *layout;
    header_.hasDescription = layout_->description.Present();
    header_.hasAuthorAndCopyright = layout_->author.Present();
    readLayout(check);
}

std::optional<ArchiveLayout> ArchiveReader::identify()
{
    const auto size = static_cast<std::uint64_t>(fileSize_);
    std::uint8_t first[4] = {};
    const auto firstSize = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof first));
    // Up to 4 bytes are read, so a file shorter than a signature is still tested;
    // LayoutBySignature gets how many were read, and the zeros left in first keep the BadSignature
    // value defined.
    readAt(0, first, firstSize);
    if (const std::optional<ArchiveLayout> signed_ = LayoutBySignature(first, firstSize))
        return signed_;
    // POD1 stores no signature, so its shape is tested only after no signature matched.
    if (isPod1())
        return ArchiveLayout::POD1;
    add(damage(Kind::BadSignature, true, LoadLE32(first), firstSize));
    return std::nullopt;
}

// POD1 is judged by structure: the header must fit, and the directory end its entry count implies
// must lie inside the file before that directory is read and handed with the header to
// LooksLikePod1.
bool ArchiveReader::isPod1()
{
    const LayoutDescription &pod1 = DescriptionOf(ArchiveLayout::POD1);
    const auto size = static_cast<std::uint64_t>(fileSize_);
    if (size < pod1.headerSize)
        return false;
    std::vector<std::uint8_t> header(pod1.headerSize);
    readAt(0, header.data(), header.size());
    const std::uint64_t directoryEnd = Pod1DirectoryEnd(Pod1EntryCount(header));
    if (directoryEnd > size)
        return false;
    // Bounded by the file's length, checked just above.
    std::vector<std::uint8_t> directory(static_cast<std::size_t>(directoryEnd - pod1.headerSize));
    readAt(pod1.headerSize, directory.data(), directory.size());
    return LooksLikePod1(header, directory, size);
}

// Only fields the layout has are set, so version, priority and next archive stay empty for others.
// DosOrUnix maps to DosPlusBias here until readEntries counts the entries' times and
// decideTimeEncoding chooses.
void ArchiveReader::readHeaderFields()
{
    const D &d = *layout_;
    if (d.description.Present())
        header_.description = textField(headerBytes_, d.description);
    if (d.author.Present())
        header_.author = textField(headerBytes_, d.author);
    if (d.copyright.Present())
        header_.copyright = textField(headerBytes_, d.copyright);
    if (d.version.Present())
        header_.version = static_cast<std::int32_t>(field32(headerBytes_.data(), d.version));
    if (d.priority.Present())
        header_.priority = static_cast<std::int32_t>(field32(headerBytes_.data(), d.priority));
    if (d.nextArchive.Present())
        header_.nextArchive = textField(headerBytes_, d.nextArchive);
    header_.entryCount = field32(headerBytes_.data(), d.count);
    header_.auditRecords = field32(headerBytes_.data(), d.auditCount);
    header_.dependencyRecords = field32(headerBytes_.data(), d.dependencyCount);
    header_.times = d.times == D::Times::None ? TimeEncoding::None
        : d.times == D::Times::UnixSeconds    ? TimeEncoding::UnixSeconds
                                              : TimeEncoding::DosPlusBias;
}

// For the judged kinds a stored 0 means no checksum. An Unjudged one is only kept for showing, and
// one covering the whole file is left NotChecked in a listing.
void ArchiveReader::checkHeaderChecksum(ArchiveCheck check)
{
    const D &d = *layout_;
    const std::uint32_t stored = field32(headerBytes_.data(), d.headerChecksumField);
    switch (d.headerChecksum) {
    case D::HeaderChecksum::None:
        return;
    case D::HeaderChecksum::Unjudged:
        header_.unjudgedHeaderChecksum = stored;
        header_.headerCheck = ChecksumState::NotJudged;
        return;
    case D::HeaderChecksum::ToFileEnd:
        if (stored != 0 && check == ArchiveCheck::UntilUnreadable) {
            // It covers the whole file: reading all of it is a verification's work, not a listing's.
            header_.headerCheck = ChecksumState::NotChecked;
            return;
        }
        break;
    case D::HeaderChecksum::ToHeaderEnd:
        break;
    }
    if (stored == 0)
        return;
    // Coverage starts at byte 8 and ends at byte 288 (POD3's header end) or at the file's end;
    // bytes within headerBytes_ come from memory, the rest from the file. Example: a 288-byte
    // header in a 5000-byte ToFileEnd archive takes bytes 8 to 287 from memory and 4712 bytes from
    // the file.
    constexpr std::uint64_t kFrom = 8;
    constexpr std::uint64_t kPod3HeaderEnd = 288;
    const std::uint64_t end = d.headerChecksum == D::HeaderChecksum::ToFileEnd
        ? static_cast<std::uint64_t>(fileSize_)
        : kPod3HeaderEnd;
    const std::uint32_t computed
        = Crc32Mpeg2(kCrc32Mpeg2Start, headerBytes_.data() + kFrom,
                     static_cast<std::size_t>(std::min<std::uint64_t>(end, headerBytes_.size()) - kFrom));
    // The bytes past the header that the checksum covers too (to the file's end).
    const std::uint32_t whole = end > headerBytes_.size()
        ? crcOfFileBytes(headerBytes_.size(), end - headerBytes_.size(), computed)
        : computed;
    bool matches = whole == stored;
    // A header longer than POD3's (POD5) may be covered to its own end instead.
    if (!matches && d.headerChecksum == D::HeaderChecksum::ToHeaderEnd && d.headerSize > kPod3HeaderEnd)
        matches = Crc32Mpeg2(kCrc32Mpeg2Start, headerBytes_.data() + kFrom, d.headerSize - kFrom) == stored;
    header_.headerCheck = matches ? ChecksumState::Matches : ChecksumState::DoesNotMatch;
    // Non-blocking, so reading goes on to the directory and entries.
    if (!matches)
        add(damage(Kind::HeaderChecksumWrong, false, stored, whole));
}

void ArchiveReader::readLayout(ArchiveCheck check)
{
    const D &d = *layout_;
    const auto size = static_cast<std::uint64_t>(fileSize_);
    // At most the file's size is read, so a short file still has its bytes in headerBytes_ before
    // ShortHeader stops the pass.
    headerBytes_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, d.headerSize)));
    readAt(0, headerBytes_.data(), headerBytes_.size());
    if (size < d.headerSize)
        return add(damage(Kind::ShortHeader, true, size, d.headerSize));
    readHeaderFields();
    checkHeaderChecksum(check);

    Regions regions;
    // Layouts that store no directory offset put the directory right after the header.
    std::uint64_t dirOffset = d.headerSize;
    if (d.dirOffset.Present()) {
        dirOffset = field32(headerBytes_.data(), d.dirOffset);
        // A stored offset of 0 counts as a build that did not finish; the value reported is how
        // many bytes follow the header.
        if (dirOffset == 0)
            return add(damage(Kind::LeftByFailedBuild, true, size - d.headerSize));
    }
    if (dirOffset < d.headerSize)
        return add(damage(Kind::DirectoryInHeader, true, dirOffset));
    if (dirOffset > size)
        return add(damage(Kind::DirectoryPastEnd, true, dirOffset, size));
    // The product is 64-bit, so a large count cannot wrap, and size - dirOffset cannot underflow
    // after the check above. Example: in a 1000-byte file with the directory at 600, 20 entries of
    // 24 bytes need 480 > 400 and stop.
    const std::uint64_t directoryBytes = std::uint64_t {d.entrySize} * header_.entryCount;
    if (directoryBytes > size - dirOffset)
        return add(damage(Kind::DirectoryRunsPastEnd, true, directoryBytes, dirOffset, size));
    regions.directoryStart = dirOffset;
    regions.directoryBytes = directoryBytes;
    directoryStart_ = dirOffset;

    // Names come first because readEntries looks each entry's name up in names_. Records after the
    // names are placed before the entries, and records after the data only once entries_ says
    // where the data ends.
    if (!readNames(regions))
        return;
    if (d.records == D::Records::AfterNames)
        checkRecords(regions);
    // nullopt comes only from a listing that met a blocking problem; a Complete check carries on
    // with an unreadable directory to test its checksum, and only the overlap check needs readable
    // entries.
    const std::optional<std::uint32_t> directoryCrc = readEntries(regions, check);
    if (!directoryCrc)
        return;
    if (d.records == D::Records::AfterData)
        checkRecords(regions);
    if (d.directoryChecksum.Present())
        checkDirectoryChecksum(*directoryCrc);
    regions.inEntryName = {};
    if (Readable())
        checkOverlaps(regions);
}

// Each pass gets a fresh cursor over the entrySize-byte records from directoryStart, reading
// through readAt; readNames and readEntries may each make one.
DirectoryCursor ArchiveReader::directoryCursor(const Regions &regions)
{
    return DirectoryCursor(
        [this](std::uint64_t at, void *buffer, std::size_t size) { readAt(at, buffer, size); },
        regions.directoryStart, header_.entryCount, layout_->entrySize);
}

// Builds names_ in one of three ways, then lists every zero's position in nameEnds_ for nameAt;
// returns false only when a sized names block runs past the file's end.
bool ArchiveReader::readNames(Regions &regions)
{
    const D &d = *layout_;
    const auto size = static_cast<std::uint64_t>(fileSize_);
    const std::uint32_t count = header_.entryCount;
    regions.namesStart = regions.directoryStart + regions.directoryBytes;
    if (d.names == D::Names::InEntry) {
        // The names inside the entries gathered into one block, so that every entry's name is
        // found the same way. A name field without its zero stays out.
        regions.inEntryName.resize(count);
        DirectoryCursor directory = directoryCursor(regions);
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto *field = reinterpret_cast<const char *>(directory.Next() + d.entryName.at);
            const auto *end = static_cast<const char *>(std::memchr(field, 0, d.entryName.size));
            // A name is copied with its zero, so it ends at the next zero as a block name does; a
            // field without a zero gets kNoName and adds nothing. Example: fields "A" and "BC"
            // give names_ "A\0BC\0" at positions 0 and 2.
            regions.inEntryName[i] = end ? static_cast<std::uint32_t>(names_.size()) : kNoName;
            if (end)
                names_.insert(names_.end(), field, end + 1);
        }
        // The names lie inside the directory, so the overlap check gets an empty names region.
        regions.namesSize = 0;
    } else {
        if (d.names == D::Names::SizedBlock) {
            regions.namesSize = field32(headerBytes_.data(), d.namesSize);
            // namesStart is at most size, since the directory was checked to end in the file, so
            // the subtraction cannot wrap.
            if (regions.namesSize > size - regions.namesStart) {
                add(damage(Kind::NamesRunPastEnd, true, regions.namesSize, regions.namesStart, size));
                return false;
            }
        } else {
            // Not stored: the block ends where the first data after it starts, or before the
            // records that close a file without data.
            std::uint64_t end = size;
            bool anyData = false;
            DirectoryCursor directory = directoryCursor(regions);
            // Example: names start at 500, and entries hold data at 900, 620 and 700, plus an
            // empty one at 510: the block ends at 620 and is 120 bytes long. Data before the names
            // is ignored.
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint8_t *record = directory.Next();
                const std::uint32_t offset = field32(record, d.dataOffset);
                if (field32(record, d.storedSize) != 0 && offset >= regions.namesStart) {
                    end = std::min<std::uint64_t>(end, offset);
                    anyData = true;
                }
            }
            const std::uint64_t records = std::uint64_t {d.auditRecordSize} * header_.auditRecords;
            // If the audit records would not fit, the block runs to the file's end.
            if (!anyData && records <= size - regions.namesStart)
                end = size - records;
            regions.namesSize = end - regions.namesStart;
        }
        names_.resize(static_cast<std::size_t>(regions.namesSize));
        readAt(regions.namesStart, names_.data(), names_.size());
    }
    namesStart_ = regions.namesStart;
    namesSize_ = regions.namesSize;
    nameEnds_.reserve(static_cast<std::size_t>(std::count(names_.begin(), names_.end(), '\0')));
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == '\0')
            nameEnds_.push_back(static_cast<std::uint32_t>(i));
    return true;
}

// Reads each directory record into an ArchiveEntry, reporting name, placement and size damage per
// entry, and counts which time encodings each time fits. Entries are kept only while the archive
// stays readable, and are moved into entries_ only if all were.
std::optional<std::uint32_t> ArchiveReader::readEntries(Regions &regions, ArchiveCheck check)
{
    const D &d = *layout_;
    const auto size = static_cast<std::uint64_t>(fileSize_);
    const std::uint32_t count = header_.entryCount;
    std::vector<ArchiveEntry> entries;
    // Room for every entry once the first ones were found sound: the directory's length was
    // checked against the file's, so this is bounded by it, and a directory that is damage from
    // its first entry on costs nothing.
    constexpr std::uint32_t kReservedAfter = 4096;
    entries.reserve(std::min(count, kReservedAfter));
    std::uint64_t dosTimes = 0, unixTimes = 0;
    DirectoryCursor directory = directoryCursor(regions);
    for (std::uint32_t i = 0; i < count; ++i) {
        // A listing stops at the first record after a blocking problem; a Complete check reads on
        // so every entry's problems are reported.
        if (check == ArchiveCheck::UntilUnreadable && !Readable())
            return std::nullopt;
        const std::uint8_t *r = directory.Next();
        const std::uint32_t nameOffset
            = d.names == D::Names::InEntry ? regions.inEntryName[i] : field32(r, d.entryName);
        const auto fault
            = [&](Kind what, bool blocking, std::uint64_t a = 0, std::uint64_t b = 0, std::uint64_t c = 0) {
                  add({what, ProblemSeverity::Damage, blocking, i, nameOffset, {a, b, c}});
              };

        std::optional<std::string_view> name;
        if (d.names == D::Names::InEntry) {
            if (nameOffset != kNoName)
                name = nameAt(nameOffset);
            if (!name)
                fault(Kind::NameWithoutZero, true, d.entryName.size);
        } else if (nameOffset >= regions.namesSize) {
            fault(Kind::NameOffsetOutside, true, nameOffset, regions.namesSize);
        } else if (name = nameAt(nameOffset); !name) {
            fault(Kind::NameWithoutZero, true, nameOffset);
        }

        ArchiveEntry entry;
        entry.index = i;
        entry.storedSize = field32(r, d.storedSize);
        entry.dataOffset = field32(r, d.dataOffset);
        entry.originalSize = d.originalSize.Present() ? field32(r, d.originalSize) : entry.storedSize;
        const std::uint32_t compression = field32(r, d.compression);
        // Example: under WhenMethod8 a method of 0x08 or 0x0C is compressed and 0x04 is not; under
        // WhenLevelNotZero any non-zero level is.
        const bool compressed = (d.compressed == D::Compressed::WhenLevelNotZero && compression != 0)
            || (d.compressed == D::Compressed::WhenMethod8 && (compression & 8) != 0);
        entry.compressed = compressed ? Compression::Deflate : Compression::None;
        entry.time = field32(r, d.time);
        entry.checksum = field32(r, d.checksum);
        if (d.entryChecksum == D::EntryChecksum::Unjudged)
            entry.check = ChecksumState::NotJudged;
        else if (d.entryChecksum != D::EntryChecksum::None && entry.checksum != 0)
            entry.check = ChecksumState::NotChecked;

        const std::uint64_t offset = entry.dataOffset;
        // Ordered so size - offset is computed only once offset is at most size. Example: in a
        // 100-byte file, offset 90 with size 20 fails as 20 > 10; data starting inside the header
        // fails too.
        if (offset < d.headerSize || offset > size || entry.storedSize > size - offset)
            fault(Kind::DataOutsideFile, true, entry.storedSize, offset, d.headerSize);
        if (!compressed && entry.originalSize != entry.storedSize)
            fault(Kind::SizesDisagree, false, entry.storedSize, entry.originalSize);
        // Both counts run over every record, kept or not, and one time may fit both encodings.
        dosTimes += isDosTimestamp(entry.time) ? 1 : 0;
        unixTimes += IsUnixTimestamp(entry.time) ? 1 : 0;
        if (Readable()) {
            // name is present here because each way of leaving it empty added a blocking problem.
            entry.name = *name;
            entries.push_back(entry);
            // After kReservedAfter entries proved sound, room for all is reserved at once; count
            // is bounded by a directory that fit in the file.
            if (i + 1 == kReservedAfter)
                entries.reserve(count);
        }
    }
    const std::uint32_t directoryCrc = directory.Crc();
    if (!Readable())
        return check == ArchiveCheck::UntilUnreadable ? std::nullopt : std::optional(directoryCrc);
    entries_ = std::move(entries);
    for (const ArchiveEntry &entry : entries_) {
        header_.totalSize += entry.originalSize;
        header_.compressedEntries += entry.compressed != Compression::None ? 1 : 0;
    }
    // Only a layout that may hold either encoding is decided from the counts; others keep what
    // readHeaderFields set.
    if (d.times == D::Times::DosOrUnix)
        decideTimeEncoding(dosTimes, unixTimes);
    return directoryCrc;
}

// Example: of 10 entries, 3 DOS and 7 Unix values give Unix, while a 5 to 5 tie gives DOS.
void ArchiveReader::decideTimeEncoding(std::uint64_t dosTimes, std::uint64_t unixTimes)
{
    // One encoding for the whole archive: this program's when every value is one of its own,
    // else the one more values make sense in.
    const bool dos = dosTimes == header_.entryCount || dosTimes >= unixTimes;
    header_.times = dos ? TimeEncoding::DosPlusBias : TimeEncoding::UnixSeconds;
}

void ArchiveReader::checkRecords(Regions &regions)
{
    const D &d = *layout_;
    const auto size = static_cast<std::uint64_t>(fileSize_);
    // Readable entries lie inside the file, so dataEnd is at most size and size - dataEnd cannot
    // wrap. Example: names end at 800 and data ends at 1200 and 1500, so the records start at
    // 1500.
    if (d.records == D::Records::AfterData) {
        // After the last data, or after the names when there is none.
        std::uint64_t dataEnd = regions.namesStart + regions.namesSize;
        for (const ArchiveEntry &entry : entries_)
            dataEnd = std::max<std::uint64_t>(dataEnd, std::uint64_t {entry.dataOffset} + entry.storedSize);
        const std::uint64_t bytes = std::uint64_t {d.auditRecordSize} * header_.auditRecords;
        // Records that do not fit are non-blocking damage, and their region is left out of the
        // overlap check.
        if (bytes > size - dataEnd)
            add(damage(Kind::RecordsRunPastEnd, false, 1, header_.auditRecords, dataEnd + bytes));
        else if (bytes != 0)
            regions.audit = Regions::Records {dataEnd, bytes};
        return;
    }
    // Dependency records follow the names at once, and audit records follow them, back to back.
    const std::uint64_t dependencyStart = regions.namesStart + regions.namesSize;
    const std::uint64_t dependencyBytes = std::uint64_t {d.dependencyRecordSize} * header_.dependencyRecords;
    const std::uint64_t auditStart = dependencyStart + dependencyBytes;
    const std::uint64_t auditBytes = std::uint64_t {d.auditRecordSize} * header_.auditRecords;
    // An auditStart past the file's end means the dependency records do not fit; after this check,
    // size - auditStart cannot wrap.
    if (auditStart > size)
        return add(damage(Kind::RecordsRunPastEnd, false, 0, header_.dependencyRecords, auditStart));
    if (auditBytes > size - auditStart)
        return add(damage(Kind::RecordsRunPastEnd, false, 1, header_.auditRecords, auditStart + auditBytes));
    regions.dependency = Regions::Records {dependencyStart, dependencyBytes};
    regions.audit = Regions::Records {auditStart, auditBytes};

    // A stored 0 is no checksum. Without records, -1 (the checksum of nothing) or 0 is what is
    // found; other values there are a difference the conformance pass notes.
    const std::uint32_t dependencyCrc = field32(headerBytes_.data(), d.dependencyChecksum);
    if (header_.dependencyRecords != 0 && dependencyCrc != 0) {
        const std::uint32_t computed = crcOfFileBytes(dependencyStart, dependencyBytes, kCrc32Mpeg2Start);
        header_.dependencyCheck
            = computed == dependencyCrc ? ChecksumState::Matches : ChecksumState::DoesNotMatch;
        if (computed != dependencyCrc)
            add(damage(Kind::DependencyChecksumWrong, false, dependencyCrc, computed));
    } else if (header_.dependencyRecords == 0 && dependencyCrc == kCrc32Mpeg2Start) {
        header_.dependencyCheck = ChecksumState::Matches;
    }
    // Unlike the dependency checksum, this one is computed with no records too: crcOfFileBytes
    // then returns the start value, so only that stored value matches.
    if (const std::uint32_t auditCrc = field32(headerBytes_.data(), d.auditChecksum); auditCrc != 0) {
        const std::uint32_t computed = crcOfFileBytes(auditStart, auditBytes, kCrc32Mpeg2Start);
        header_.auditCheck = computed == auditCrc ? ChecksumState::Matches : ChecksumState::DoesNotMatch;
        if (computed != auditCrc)
            add(damage(Kind::AuditChecksumWrong, false, auditCrc, computed));
    }
}

// directoryAlone is the CRC the cursor ran over the directory records; continuing it over names_
// gives the other accepted value, and both computed values go into the damage for its message.
void ArchiveReader::checkDirectoryChecksum(std::uint32_t directoryAlone)
{
    const std::uint32_t stored = field32(headerBytes_.data(), layout_->directoryChecksum);
    if (stored == 0)
        return;
    // Writers disagree whether the names block is covered too: either is accepted.
    const std::uint32_t withNames = Crc32Mpeg2(directoryAlone, names_.data(), names_.size());
    if (stored == directoryAlone || stored == withNames) {
        header_.directoryCheck = ChecksumState::Matches;
        header_.directoryCover = stored == directoryAlone ? DirectoryChecksumCover::Directory
                                                          : DirectoryChecksumCover::DirectoryAndNames;
    } else {
        header_.directoryCheck = ChecksumState::DoesNotMatch;
        add(damage(Kind::DirectoryChecksumWrong, false, stored, directoryAlone, withNames));
    }
}

// The header, directory and names are always regions, and the record regions only when
// checkRecords placed them. FindOverlaps calls back with the later entry and either the other
// entry's index or a FixedRegion value.
void ArchiveReader::checkOverlaps(const Regions &regions)
{
    std::vector<OccupiedRegion> fixed = {
        {0, layout_->headerSize, static_cast<std::uint32_t>(FixedRegion::Header)},
        {regions.directoryStart, regions.directoryBytes, static_cast<std::uint32_t>(FixedRegion::Directory)},
        {regions.namesStart, regions.namesSize, static_cast<std::uint32_t>(FixedRegion::Names)},
    };
    if (regions.dependency)
        fixed.push_back({regions.dependency->start, regions.dependency->bytes,
                         static_cast<std::uint32_t>(FixedRegion::DependencyRecords)});
    if (regions.audit)
        fixed.push_back({regions.audit->start, regions.audit->bytes,
                         static_cast<std::uint32_t>(FixedRegion::AuditRecords)});
    FindOverlaps(fixed, entries_,
                 [&](const ArchiveEntry &later, std::optional<std::uint32_t> otherEntry,
                     std::optional<std::uint32_t> otherRegion) {
                     // Looked up by index to reach the stored entry, since the callback's is
                     // const.
                     ArchiveEntry &entry = entries_[later.index];
                     if (otherEntry) {
                         // Read once, as the entry it overlaps: a check costs what the file holds, whatever
                         // the directory claims.
                         entry.overlaps = true;
                         add({Kind::DataOverlaps,
                              ProblemSeverity::Damage,
                              false,
                              entry.index,
                              nameOffsetOf(entry),
                              {entry.storedSize, entry.dataOffset, *otherEntry}});
                     } else {
                         add({Kind::DataOverlapsRegion,
                              ProblemSeverity::Damage,
                              false,
                              entry.index,
                              nameOffsetOf(entry),
                              {entry.storedSize, entry.dataOffset, *otherRegion}});
                     }
                 });
}

} // namespace morvane
