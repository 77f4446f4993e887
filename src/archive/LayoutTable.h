#pragma once

#include "archive/ArchiveModel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace morvane {

// Where a layout keeps one field: its offset in the header or in a directory entry, and its
// length (texts) or 4 (numbers). A length of 0 means the layout has no such field.
struct FieldPlace
{
    std::uint32_t at = 0;
    std::uint32_t size = 0;

    constexpr bool Present() const { return size != 0; }
    constexpr std::uint32_t End() const { return at + size; }
};

// How one member of the archive family lays itself out: every fixed position of the family is
// written here and nowhere else, and one reading of regions, names and entries serves them all.
struct LayoutDescription
{
    enum class Names : std::uint8_t {
        InEntry, // a fixed text field of each directory entry
        SizedBlock, // a block right after the directory, its size in the header
        UnsizedBlock, // a block right after the directory, bounded by the first entry's data
    };
    enum class Compressed : std::uint8_t {
        Never,
        WhenLevelNotZero, // the entry's compression field holds a level
        WhenMethod8, // the entry's method field is 8 (Deflate); bit 3 is what readers test
    };
    enum class EntryChecksum : std::uint8_t {
        None,
        OfStoredBytes,
        OfStoredOrOriginalBytes, // writers disagree: either is accepted
        Unjudged, // its algorithm is not known for sure: shown, never checked
    };
    enum class HeaderChecksum : std::uint8_t {
        None,
        ToHeaderEnd, // bytes 8 to 287 (for a longer header, to its end is accepted too)
        ToFileEnd, // bytes 8 to the end of the file
        Unjudged, // the header's last 4 bytes; shown, never checked
    };
    enum class Times : std::uint8_t {
        None,
        UnixSeconds,
        DosOrUnix, // this program's DOS date and time plus a bias, or other writers' Unix seconds
    };
    // Records some layouts keep besides the directory.
    enum class Records : std::uint8_t {
        None,
        AfterNames, // dependency records, then audit records, right after the names block
        AfterData, // audit records after the last entry's data
    };

    ArchiveLayout layout = ArchiveLayout::POD3;
    std::string_view name;
    std::string_view signature; // empty: none, told by its structure
    std::uint32_t headerSize = 0;
    FieldPlace count;
    FieldPlace dirOffset; // absent: the directory follows the header
    FieldPlace namesSize;
    FieldPlace description;
    FieldPlace author;
    FieldPlace copyright;
    FieldPlace version;
    FieldPlace priority;
    FieldPlace nextArchive; // POD5's next archive, POD6's chain
    HeaderChecksum headerChecksum = HeaderChecksum::None;
    FieldPlace headerChecksumField;
    FieldPlace directoryChecksum;
    Records records = Records::None;
    FieldPlace dependencyCount;
    FieldPlace dependencyChecksum;
    FieldPlace auditCount;
    FieldPlace auditChecksum;
    std::uint32_t dependencyRecordSize = 0;
    std::uint32_t auditRecordSize = 0;

    std::uint32_t entrySize = 0;
    Names names = Names::SizedBlock;
    FieldPlace entryName; // its offset into the names block, or the name itself
    FieldPlace storedSize;
    FieldPlace dataOffset;
    FieldPlace originalSize;
    FieldPlace compression;
    FieldPlace time;
    FieldPlace checksum;
    Compressed compressed = Compressed::Never;
    EntryChecksum entryChecksum = EntryChecksum::None;
    Times times = Times::None;
};

namespace layout_table {

constexpr FieldPlace U32At(std::uint32_t at)
{
    return {at, 4};
}

constexpr FieldPlace TextAt(std::uint32_t at, std::uint32_t size)
{
    return {at, size};
}

using D = LayoutDescription;

// The header of POD3, POD4 and POD5: the same 288 bytes, with dependency and audit records after
// the names.
constexpr D Pod3LikeHeader(ArchiveLayout layout, std::string_view name, std::uint32_t headerSize)
{
    D d;
    d.layout = layout;
    d.name = name;
    d.signature = name;
    d.headerSize = headerSize;
    d.headerChecksum = D::HeaderChecksum::ToHeaderEnd;
    d.headerChecksumField = U32At(4);
    d.description = TextAt(8, 80);
    d.count = U32At(88);
    d.auditCount = U32At(92);
    d.version = U32At(96);
    d.priority = U32At(100);
    d.author = TextAt(104, 80);
    d.copyright = TextAt(184, 80);
    d.dirOffset = U32At(264);
    d.directoryChecksum = U32At(268);
    d.namesSize = U32At(272);
    d.dependencyCount = U32At(276);
    d.dependencyChecksum = U32At(280);
    d.auditChecksum = U32At(284);
    d.records = D::Records::AfterNames;
    d.dependencyRecordSize = 264;
    d.auditRecordSize = 312;
    d.names = D::Names::SizedBlock;
    d.entryName = U32At(0);
    d.storedSize = U32At(4);
    d.dataOffset = U32At(8);
    return d;
}

constexpr D Pod3()
{
    D d = Pod3LikeHeader(ArchiveLayout::POD3, "POD3", 288);
    d.entrySize = 20;
    d.time = U32At(12);
    d.checksum = U32At(16);
    d.entryChecksum = D::EntryChecksum::OfStoredBytes;
    d.times = D::Times::DosOrUnix;
    return d;
}

constexpr D Pod4Like(ArchiveLayout layout, std::string_view name, std::uint32_t headerSize)
{
    D d = Pod3LikeHeader(layout, name, headerSize);
    d.entrySize = 28;
    d.originalSize = U32At(12);
    d.compression = U32At(16);
    d.time = U32At(20);
    d.checksum = U32At(24);
    d.compressed = D::Compressed::WhenLevelNotZero;
    d.entryChecksum = D::EntryChecksum::OfStoredOrOriginalBytes;
    d.times = D::Times::UnixSeconds;
    return d;
}

constexpr D Pod5()
{
    D d = Pod4Like(ArchiveLayout::POD5, "POD5", 368);
    d.nextArchive = TextAt(288, 80);
    return d;
}

constexpr D Pod1()
{
    D d;
    d.layout = ArchiveLayout::POD1;
    d.name = "POD1";
    d.headerSize = 84;
    d.count = U32At(0);
    d.description = TextAt(4, 80);
    d.entrySize = 40;
    d.names = D::Names::InEntry;
    d.entryName = TextAt(0, 32);
    d.storedSize = U32At(32);
    d.dataOffset = U32At(36);
    return d;
}

constexpr D Pod2()
{
    D d;
    d.layout = ArchiveLayout::POD2;
    d.name = "POD2";
    d.signature = "POD2";
    d.headerSize = 96;
    d.headerChecksum = D::HeaderChecksum::ToFileEnd;
    d.headerChecksumField = U32At(4);
    d.description = TextAt(8, 80);
    d.count = U32At(88);
    d.records = D::Records::AfterData;
    d.auditCount = U32At(92);
    d.auditRecordSize = 312;
    d.entrySize = 20;
    d.names = D::Names::UnsizedBlock;
    d.entryName = U32At(0);
    d.storedSize = U32At(4);
    d.dataOffset = U32At(8);
    d.time = U32At(12);
    d.checksum = U32At(16);
    d.entryChecksum = D::EntryChecksum::OfStoredBytes;
    d.times = D::Times::UnixSeconds;
    return d;
}

constexpr D Epd()
{
    D d;
    d.layout = ArchiveLayout::EPD;
    d.name = "EPD";
    d.signature = "dtxe";
    d.headerSize = 272;
    d.description = TextAt(4, 256);
    d.count = U32At(260);
    d.version = U32At(264);
    d.headerChecksum = D::HeaderChecksum::Unjudged;
    d.headerChecksumField = U32At(268);
    d.entrySize = 80;
    d.names = D::Names::InEntry;
    d.entryName = TextAt(0, 64);
    d.storedSize = U32At(64);
    d.dataOffset = U32At(68);
    d.time = U32At(72);
    d.checksum = U32At(76);
    d.entryChecksum = D::EntryChecksum::Unjudged;
    d.times = D::Times::UnixSeconds;
    return d;
}

constexpr D Pod6()
{
    D d;
    d.layout = ArchiveLayout::POD6;
    d.name = "POD6";
    d.signature = "POD6";
    d.headerSize = 128;
    d.count = U32At(4);
    d.version = U32At(8); // the revision
    d.dirOffset = U32At(12);
    d.namesSize = U32At(16);
    d.nextArchive = TextAt(20, 80);
    d.entrySize = 24;
    d.names = D::Names::SizedBlock;
    d.entryName = U32At(0);
    d.storedSize = U32At(4);
    d.dataOffset = U32At(8);
    d.originalSize = U32At(12);
    d.compression = U32At(16);
    d.compressed = D::Compressed::WhenMethod8;
    return d;
}

} // namespace layout_table

// Every layout of the family, in the order of ArchiveLayout.
inline constexpr std::array<LayoutDescription, kArchiveLayouts> kLayoutTable
    = {layout_table::Pod1(), layout_table::Pod2(),
       layout_table::Pod3(), layout_table::Pod4Like(ArchiveLayout::POD4, "POD4", 288),
       layout_table::Pod5(), layout_table::Pod6(),
       layout_table::Epd()};

constexpr bool LayoutTableFollowsTheEnum()
{
    for (std::size_t i = 0; i < kLayoutTable.size(); ++i)
        if (kLayoutTable[i].layout != static_cast<ArchiveLayout>(i))
            return false;
    return true;
}
static_assert(LayoutTableFollowsTheEnum(),
              "kLayoutTable must list the layouts in the order of ArchiveLayout");

// The description of a layout the reader knows.
constexpr const LayoutDescription &DescriptionOf(ArchiveLayout layout)
{
    return kLayoutTable[static_cast<std::size_t>(layout)];
}

// "POD5".
constexpr std::string_view LayoutName(ArchiveLayout layout)
{
    return DescriptionOf(layout).name;
}

// The layout whose signature the file starts with; nullopt when none does (the file may still be
// a POD1 archive, which has none: see LooksLikePod1).
std::optional<ArchiveLayout> LayoutBySignature(const std::uint8_t *bytes, std::size_t size);

// Whether a file of fileSize bytes whose POD1 header and directory are given is a plausible POD1
// archive: count and every entry inside the file, the description and every name printable and
// terminated, no entry's data overlapping another's or the directory. Random bytes almost never
// are. The caller reads the directory only once the count fits in the file.
bool LooksLikePod1(std::span<const std::uint8_t> header, std::span<const std::uint8_t> directory,
                   std::uint64_t fileSize);

// The number of entries a POD1 header claims, and the bytes its header and directory take.
std::uint32_t Pod1EntryCount(std::span<const std::uint8_t> header);
std::uint64_t Pod1DirectoryEnd(std::uint32_t count);

} // namespace morvane
