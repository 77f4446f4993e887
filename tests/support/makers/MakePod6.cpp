#include "Makers.h"

namespace morvane::test::makers {

// A 128-byte header (signature, entry count, revision, directory offset, names size, a chain name
// at 20), the data aligned to 16 bytes, 24-byte entries (name offset, stored size, data offset,
// original size, method 8 for Deflate or 0, flags 0), then the names, each padded to 16 bytes.
std::string MakePod6(const std::vector<MadeFile> &files, const MakerOptions &options, MadeOffsets &offsets)
{
    const auto count = static_cast<std::uint32_t>(files.size());
    std::string bytes(128, '\0');
    bytes.replace(0, 4, "POD6");
    PutText(bytes, 20, 79, options.nextArchive);
    std::vector<Stored> stored;
    for (const MadeFile &file : files)
        stored.push_back(StoredOf(file, options, true));
    for (std::uint32_t i = 0; i < count; ++i) {
        PadTo(bytes, 16);
        offsets.data[i] = static_cast<std::uint32_t>(bytes.size());
        offsets.storedSizes[i] = static_cast<std::uint32_t>(stored[i].bytes.size());
        bytes += stored[i].bytes;
    }
    PadTo(bytes, 16);
    const auto directory = static_cast<std::uint32_t>(bytes.size());
    std::string names;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string record(24, '\0');
        PutLE32(record, 0, static_cast<std::uint32_t>(names.size()));
        PutLE32(record, 4, static_cast<std::uint32_t>(stored[i].bytes.size()));
        PutLE32(record, 8, offsets.data[i]);
        PutLE32(record, 12, stored[i].original);
        PutLE32(record, 16, stored[i].compressed ? 8 : 0);
        offsets.entries[i] = static_cast<std::uint32_t>(bytes.size());
        bytes += record;
        names += files[i].name + '\0';
        PadTo(names, 16);
    }
    offsets.names = static_cast<std::uint32_t>(bytes.size());
    bytes += names;
    offsets.namesSize = static_cast<std::uint32_t>(names.size());
    PutLE32(bytes, 4, count);
    PutLE32(bytes, 8, static_cast<std::uint32_t>(options.version));
    PutLE32(bytes, 12, directory);
    PutLE32(bytes, 16, static_cast<std::uint32_t>(names.size()));
    offsets.directory = directory;
    offsets.entrySize = 24;
    return bytes;
}

} // namespace morvane::test::makers
