#pragma once

#include "archive/ArchiveModel.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::test {

// Archives of every layout of the family, laid out by the tests from the layouts' published
// facts, apart from the program's reader and writer: one maker per layout (makers/), so that the
// tests hold sound archives of every layout and damage them at known offsets.

inline constexpr ArchiveLayout kAllLayouts[]
    = {ArchiveLayout::POD1, ArchiveLayout::POD2, ArchiveLayout::POD3, ArchiveLayout::POD4,
       ArchiveLayout::POD5, ArchiveLayout::POD6, ArchiveLayout::EPD};

// "POD5": the layout's name as the tests write it.
std::string_view NameOf(ArchiveLayout layout);

struct MadeFile
{
    std::string name; // as stored: Windows-1252, backslashes
    std::string data; // the file's contents
    // As stored: Unix seconds for the layouts that keep them (2010-01-01 00:00:00 UTC); POD3 takes
    // this value as it is too, whichever encoding it stands for.
    std::uint32_t time = 1262304000;
    bool compress = false; // POD4, POD5, POD6 only
};

// How other writers than this program lay out POD3.
struct Pod3Extras
{
    std::uint32_t blockSize = 1; // each entry's data starts on such a boundary
    bool reversedData = false; // the last entry's data first
    bool auditTrail = false; // one "add" record per entry after the names
    bool directoryChecksumCoversNames = false;
};

struct MakerOptions
{
    std::string description = "Family test pack";
    std::string author = "Tester"; // POD3, POD4, POD5
    std::string copyright = "(c) nobody";
    std::string nextArchive = "NEXT.POD"; // POD5's next archive, POD6's chain
    std::int32_t version = 3;
    std::int32_t priority = 1000;
    bool checksums = true; // where the layout has certain ones
    // POD4 and POD5: the entry checksum of the original bytes instead of the stored ones.
    bool checksumOfOriginal = false;
    // Compressed streams in the zlib wrapper instead of raw Deflate.
    bool zlibWrapper = false;
    bool auditTrail = true; // POD2: one record per entry after the data
    Pod3Extras pod3;
};

// Where things lie in a made archive, for tests that damage it.
struct MadeOffsets
{
    std::vector<std::uint32_t> data; // per entry: its stored bytes
    std::vector<std::uint32_t> entries; // per entry: its directory record
    std::vector<std::uint32_t> storedSizes;
    std::uint32_t directory = 0;
    std::uint32_t entrySize = 0;
    std::uint32_t names = 0; // the names block; for names inside the entries, the first record's
    std::uint32_t namesSize = 0; // 0 for names inside the entries
    std::uint32_t audit = 0; // the audit records, where there are
};

// A sound archive of the layout holding the files: little-endian fields, Windows-1252 names,
// compressed entries deflated by zlib at level 6, checksums CRC-32/MPEG-2 (EPD's are filled with a
// value the reader must show without judging).
std::string MakeArchive(ArchiveLayout layout, const std::vector<MadeFile> &files,
                        const MakerOptions &options = {}, MadeOffsets *offsets = nullptr);

} // namespace morvane::test
