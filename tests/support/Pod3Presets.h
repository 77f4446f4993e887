#pragma once

#include "ArchiveBytes.h"
#include "ArchiveMaker.h"
#include "TestFiles.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace morvane::test {

// POD3 archives as this program writes them and as other writers do, made by the POD3 maker; and
// POD3 laid out record by record, for directories no writer would make.

struct CraftedEntry
{
    std::string name;
    std::string data;
    std::uint32_t timestamp = 271209794; // "unknown", in this program's encoding
};

// POD3 exactly as this program writes it: times in its own encoding, no checksum, no records.
inline MakerOptions AsThisProgramWrites()
{
    MakerOptions options;
    options.description = options.author = options.copyright = "";
    options.version = options.priority = 0;
    options.checksums = false;
    return options;
}

// A sound POD3 archive as this program writes it, apart from the program's writer, so that tests
// can hold names the writer would never store and damage it at known offsets.
inline std::string CraftArchive(const std::vector<CraftedEntry> &entries, MadeOffsets *offsets = nullptr)
{
    std::vector<MadeFile> files;
    for (const CraftedEntry &entry : entries)
        files.push_back({entry.name, entry.data, entry.timestamp, false});
    return MakeArchive(ArchiveLayout::POD3, files, AsThisProgramWrites(), offsets);
}

// POD3 as the wider family of writers lays it out: checksums filled in, Unix times, data padded
// to blocks and stored in another order than the directory, and an audit trail after the names.
struct ForeignLayout
{
    bool checksums = true; // header, directory, records and entries
    bool directoryChecksumCoversNames = false;
    std::uint32_t blockSize = 2048;
    bool reversedData = true;
    bool auditTrail = true;
};

inline std::string MakeForeignArchive(const std::vector<MadeFile> &files, const ForeignLayout &layout = {},
                                      MadeOffsets *offsets = nullptr)
{
    MakerOptions options;
    options.description = "Foreign test pack";
    options.author = options.copyright = "";
    options.version = 3;
    options.priority = 1000;
    options.checksums = layout.checksums;
    options.pod3 = {layout.blockSize, layout.reversedData, layout.auditTrail, layout.directoryChecksumCoversNames};
    return MakeArchive(ArchiveLayout::POD3, files, options, offsets);
}

// Three files with Unix times that this program's own encoding does not read as dates.
inline std::vector<MadeFile> ThreeForeignFiles()
{
    return {{"DATA\\FIRST.TXT", "first file's bytes", 1262304000, false}, // 2010-01-01 00:00:00 UTC
            {"DATA\\SECOND.BIN", std::string(3000, 'x') + "end", 1577836800, false}, // 2020-01-01 00:00:00 UTC
            {"THIRD.DAT", "3", 1704067200, false}}; // 2024-01-01 00:00:00 UTC
}

// One directory record as stored, for archives whose directory no writer would make.
struct CraftedRecord
{
    std::uint32_t nameOffset = 0;
    std::uint32_t size = 0;
    std::uint32_t dataOffset = 288;
    std::uint32_t timestamp = 271209794;
};

// A POD3 archive of the given contents (after the header), directory and names block, laid out
// exactly as given: the header's count, directory offset and names size match them.
inline std::string CraftRawArchive(const std::string &contents, const std::vector<CraftedRecord> &records,
                                   const std::string &names)
{
    std::string bytes(288, '\0');
    bytes.replace(0, 4, "POD3");
    bytes += contents;
    const auto dirOffset = static_cast<std::uint32_t>(bytes.size());
    bytes.resize(bytes.size() + 20 * records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::size_t at = dirOffset + 20 * i;
        PutLE32(bytes, at, records[i].nameOffset);
        PutLE32(bytes, at + 4, records[i].size);
        PutLE32(bytes, at + 8, records[i].dataOffset);
        PutLE32(bytes, at + 12, records[i].timestamp);
    }
    bytes += names;
    PutLE32(bytes, 88, static_cast<std::uint32_t>(records.size()));
    PutLE32(bytes, 264, dirOffset);
    PutLE32(bytes, 272, static_cast<std::uint32_t>(names.size()));
    PutLE32(bytes, 280, 0xFFFFFFFF);
    return bytes;
}

// The entries of a POD3 archive in directory order, read by hand apart from the program's
// reader, so that tests check what a build stored against the layout itself. Throws
// std::out_of_range when a record, a name or an entry's bytes lie outside the archive.
inline std::vector<CraftedEntry> ArchiveEntries(const std::string &bytes)
{
    const std::uint32_t count = LE32At(bytes, 88);
    const std::size_t directory = LE32At(bytes, 264);
    const std::size_t names = directory + 20 * std::size_t {count};
    std::vector<CraftedEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t record = directory + 20 * i;
        const std::size_t nameAt = names + LE32At(bytes, record);
        const std::size_t nameEnd = bytes.find('\0', nameAt);
        if (nameAt >= bytes.size() || nameEnd == std::string::npos)
            throw std::out_of_range("an entry's name lies outside the archive");
        const std::size_t dataAt = LE32At(bytes, record + 8);
        const std::size_t size = LE32At(bytes, record + 4);
        if (dataAt > bytes.size() || size > bytes.size() - dataAt)
            throw std::out_of_range("an entry's bytes lie outside the archive");
        entries.push_back(
            {bytes.substr(nameAt, nameEnd - nameAt), bytes.substr(dataAt, size), LE32At(bytes, record + 12)});
    }
    return entries;
}

} // namespace morvane::test
