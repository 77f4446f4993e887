/*
 * Holds the POD3 header and directory entry as little-endian bytes at fixed offsets, and reads and
 * writes them. The static_asserts tie every offset and size these records declare to the POD3 row
 * of the layout table, so the two cannot disagree and still compile. Text fields are bounded by
 * their size rather than by a terminator. The header checksum is CRC-32/MPEG-2 over bytes 8 to
 * 287.
 */
#include "archive/PodRecords.h"

#include "archive/Crc32Mpeg2.h"
#include "archive/LayoutTable.h"
#include "archive/LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace morvane {

// The records the archive object writes and edits are POD3's, as the layout table declares them.
namespace {
// A reference into the constexpr table; it is used only by the compile-time checks below.
constexpr const LayoutDescription &kPod3 = DescriptionOf(ArchiveLayout::POD3);
} // namespace
static_assert(TPODHeader::kSize == kPod3.headerSize);
static_assert(TPODHeader::kPod3Magic == kPod3.signature);
static_assert(TPODHeader::HeaderCrcAt == kPod3.headerChecksumField.at);
static_assert(TPODHeader::kChecksummedFrom == 8
              && kPod3.headerChecksum == LayoutDescription::HeaderChecksum::ToHeaderEnd);
static_assert(TPODHeader::DescriptionAt == kPod3.description.at
              && TPODHeader::kTextFieldSize == kPod3.description.size);
static_assert(TPODHeader::AuthorAt == kPod3.author.at && TPODHeader::kTextFieldSize == kPod3.author.size);
static_assert(TPODHeader::CopyrightAt == kPod3.copyright.at
              && TPODHeader::kTextFieldSize == kPod3.copyright.size);
static_assert(TPODHeader::EntryCountAt == kPod3.count.at);
static_assert(TPODHeader::AuditCountAt == kPod3.auditCount.at);
static_assert(TPODHeader::VersionAt == kPod3.version.at && TPODHeader::PriorityAt == kPod3.priority.at);
static_assert(TPODHeader::DirOffsetAt == kPod3.dirOffset.at);
static_assert(TPODHeader::DirectoryCrcAt == kPod3.directoryChecksum.at);
static_assert(TPODHeader::NamesSizeAt == kPod3.namesSize.at);
static_assert(TPODHeader::DependencyCountAt == kPod3.dependencyCount.at);
// This program's completion marker lives in the slot the layout table calls the dependency
// records' checksum.
static_assert(TPODHeader::MarkerAt == kPod3.dependencyChecksum.at);
static_assert(TPODHeader::AuditCrcAt == kPod3.auditChecksum.at);
static_assert(TPODHeader::kDependencyRecordSize == kPod3.dependencyRecordSize);
static_assert(TPODHeader::kAuditRecordSize == kPod3.auditRecordSize);
static_assert(TPODEntry::kSize == kPod3.entrySize);
static_assert(TPODEntry::NameOffsetAt == kPod3.entryName.at && TPODEntry::SizeAt == kPod3.storedSize.at);
static_assert(TPODEntry::DataOffsetAt == kPod3.dataOffset.at && TPODEntry::TimestampAt == kPod3.time.at);
static_assert(TPODEntry::ChecksumAt == kPod3.checksum.at);

std::string TPODHeader::Magic() const
{
    const auto *first = reinterpret_cast<const char *>(bytes.data() + MagicAt);
    // strnlen stops at 4 bytes: "POD" followed by a zero reads as "POD", and four non-zero bytes
    // read as all four.
    return std::string(first, ::strnlen(first, 4));
}

void TPODHeader::SetMagic(std::string_view fourBytes)
{
    // Clearing first means a signature shorter than 4 bytes leaves zeros behind it rather than old
    // bytes. A longer one is cut to 4.
    std::fill_n(bytes.begin() + MagicAt, 4, 0);
    std::copy_n(fourBytes.begin(), std::min<std::size_t>(fourBytes.size(), 4), bytes.begin() + MagicAt);
}

std::string TPODHeader::TextField(std::size_t offset) const
{
    const auto *first = reinterpret_cast<const char *>(bytes.data() + offset);
    return std::string(first, ::strnlen(first, kTextFieldSize));
}

void TPODHeader::SetTextField(std::size_t offset, std::string_view text)
{
    // A 100-character text writes its first 80 bytes and no zero. A 5-character text writes 5
    // bytes and then 75 zeros.
    const std::size_t length = std::min(text.size(), kTextFieldSize);
    std::copy_n(text.begin(), length, bytes.begin() + offset);
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(offset + length),
              bytes.begin() + static_cast<std::ptrdiff_t>(offset + kTextFieldSize), 0);
}

std::uint32_t TPODHeader::U32(std::size_t offset) const
{
    return LoadLE32(bytes.data() + offset);
}

void TPODHeader::SetU32(std::size_t offset, std::uint32_t value)
{
    StoreLE32(bytes.data() + offset, value);
}

std::uint32_t TPODHeader::ComputedChecksum() const
{
    // The 280 bytes from 8 to 287 leave out the magic and the checksum field at 4 to 7, so storing
    // the result does not change it.
    return Crc32Mpeg2(kCrc32Mpeg2Start, bytes.data() + kChecksummedFrom, kSize - kChecksummedFrom);
}

bool HeaderChecksumHolds(const TPODHeader &header)
{
    const std::uint32_t stored = header.U32(TPODHeader::HeaderCrcAt);
    // A stored 0 is taken as no checksum, since this program writes 0 there; a header whose real
    // CRC is 0 also fails this test.
    return stored != 0 && stored == header.ComputedChecksum();
}

void TPODEntry::Store(std::uint8_t *out) const
{
    // Each field goes to its own offset in little-endian order, so the result does not depend on
    // how the struct is laid out in memory; out must have room for 20 bytes.
    StoreLE32(out + NameOffsetAt, NameOffset);
    StoreLE32(out + SizeAt, Size);
    StoreLE32(out + DataOffsetAt, DataOffset);
    StoreLE32(out + TimestampAt, Timestamp);
    StoreLE32(out + ChecksumAt, Checksum);
}

TPODEntry TPODEntry::Load(const std::uint8_t *in)
{
    // The braces fill the fields in declaration order, NameOffset, Size, DataOffset, Timestamp,
    // Checksum, which must match the order of these loads.
    return {LoadLE32(in + NameOffsetAt), LoadLE32(in + SizeAt), LoadLE32(in + DataOffsetAt),
            LoadLE32(in + TimestampAt), LoadLE32(in + ChecksumAt)};
}

} // namespace morvane
