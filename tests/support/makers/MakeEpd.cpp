#include "Makers.h"

namespace morvane::test::makers {

// The signature "dtxe", a 256-byte description, the entry count, a version and a checksum of an
// algorithm nobody has settled (272 bytes), 80-byte entries (a 64-byte name field, size, data
// offset, Unix time, checksum), then the data.
std::string MakeEpd(const std::vector<MadeFile> &files, const MakerOptions &options, MadeOffsets &offsets)
{
    constexpr std::size_t kHeader = 272, kEntry = 80, kName = 64;
    const auto count = static_cast<std::uint32_t>(files.size());
    std::string bytes(kHeader + kEntry * count, '\0');
    bytes.replace(0, 4, "dtxe");
    PutText(bytes, 4, 256, options.description);
    PutLE32(bytes, 260, count);
    PutLE32(bytes, 264, static_cast<std::uint32_t>(options.version));
    PutLE32(bytes, 268, 0x5EED5EED);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = kHeader + kEntry * i;
        offsets.entries[i] = static_cast<std::uint32_t>(at);
        offsets.data[i] = static_cast<std::uint32_t>(bytes.size());
        PutText(bytes, at, kName - 1, files[i].name);
        PutLE32(bytes, at + kName, static_cast<std::uint32_t>(files[i].data.size()));
        PutLE32(bytes, at + kName + 4, offsets.data[i]);
        PutLE32(bytes, at + 72, files[i].time);
        PutLE32(bytes, at + 76, 0xC0FFEE00 + i); // an unknown algorithm's value
        bytes += files[i].data;
    }
    offsets.directory = kHeader;
    offsets.entrySize = kEntry;
    offsets.names = kHeader;
    return bytes;
}

} // namespace morvane::test::makers
