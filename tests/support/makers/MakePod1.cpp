#include "Makers.h"

namespace morvane::test::makers {

// An 84-byte header (the entry count, an 80-byte description), 40-byte entries (a 32-byte name
// field, size, data offset), then the data; no signature.
std::string MakePod1(const std::vector<MadeFile> &files, const MakerOptions &options, MadeOffsets &offsets)
{
    constexpr std::size_t kHeader = 84, kEntry = 40, kName = 32;
    const auto count = static_cast<std::uint32_t>(files.size());
    std::string bytes(kHeader + kEntry * count, '\0');
    PutLE32(bytes, 0, count);
    PutText(bytes, 4, 80, options.description);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = kHeader + kEntry * i;
        offsets.entries[i] = static_cast<std::uint32_t>(at);
        offsets.data[i] = static_cast<std::uint32_t>(bytes.size());
        PutText(bytes, at, kName - 1, files[i].name);
        PutLE32(bytes, at + kName, static_cast<std::uint32_t>(files[i].data.size()));
        PutLE32(bytes, at + kName + 4, offsets.data[i]);
        bytes += files[i].data;
    }
    offsets.directory = kHeader;
    offsets.entrySize = kEntry;
    offsets.names = kHeader;
    return bytes;
}

} // namespace morvane::test::makers
