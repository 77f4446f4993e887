/*
 * Builds POD4 and POD5 archive images in memory: the header, each file's stored bytes (deflated
 * when the file asks), 28-byte directory records, then the null-terminated names. MakePod4Like
 * fills offsets as it writes each piece. The directory offset, names size and checksums go into
 * the header last, because they are known only once the body is written.
 */
#include "Makers.h"

namespace morvane::test::makers {

std::string MakePod4Like(std::string_view signature, std::size_t headerSize,
                         const std::vector<MadeFile> &files, const MakerOptions &options,
                         MadeOffsets &offsets)
{
    const auto count = static_cast<std::uint32_t>(files.size());
    std::vector<Stored> stored;
    for (const MadeFile &file : files)
        stored.push_back(StoredOf(file, options, true));
    // The header starts zero-filled, so fields never set, such as the audit count at 92, stay 0.
    std::string bytes(headerSize, '\0');
    bytes.replace(0, 4, signature);
    PutText(bytes, 8, 80, options.description);
    PutLE32(bytes, 88, count);
    PutLE32(bytes, 96, static_cast<std::uint32_t>(options.version));
    PutLE32(bytes, 100, static_cast<std::uint32_t>(options.priority));
    PutText(bytes, 104, 80, options.author);
    PutText(bytes, 184, 80, options.copyright);
    if (headerSize > 288)
        PutText(bytes, 288, 79, options.nextArchive);
    // Data follows the header directly, in entry order, with no padding.
    for (std::uint32_t i = 0; i < count; ++i) {
        offsets.data[i] = static_cast<std::uint32_t>(bytes.size());
        offsets.storedSizes[i] = static_cast<std::uint32_t>(stored[i].bytes.size());
        bytes += stored[i].bytes;
    }
    const auto directory = static_cast<std::uint32_t>(bytes.size());
    std::string names;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string record(28, '\0');
        // Name offsets count from the start of the names block: names "a" and "bc" get 0 and 2.
        PutLE32(record, 0, static_cast<std::uint32_t>(names.size()));
        PutLE32(record, 4, static_cast<std::uint32_t>(stored[i].bytes.size()));
        PutLE32(record, 8, offsets.data[i]);
        PutLE32(record, 12, stored[i].original);
        PutLE32(record, 16, stored[i].compressed ? 6 : 0); // the level
        PutLE32(record, 20, files[i].time);
        // The two choices differ only for deflated files.
        const std::string &covered = options.checksumOfOriginal ? files[i].data : stored[i].bytes;
        PutLE32(record, 24, options.checksums ? SlowCrc(covered) : 0);
        offsets.entries[i] = static_cast<std::uint32_t>(bytes.size());
        bytes += record;
        names += files[i].name + '\0';
    }
    // Copied before the names are appended, so the checksum at 268 covers the entries alone.
    const std::string directoryBytes = bytes.substr(directory);
    offsets.names = static_cast<std::uint32_t>(bytes.size());
    bytes += names;
    offsets.namesSize = static_cast<std::uint32_t>(names.size());
    PutLE32(bytes, 264, directory);
    PutLE32(bytes, 272, static_cast<std::uint32_t>(names.size()));
    PutLE32(bytes, 280, 0xFFFFFFFF);
    if (options.checksums) {
        PutLE32(bytes, 268, SlowCrc(directoryBytes));
        // No audit records are written, so this is the checksum of an empty trail.
        PutLE32(bytes, 284, SlowCrc(""));
        // Written last because it covers bytes 8 to 287, which include the fields at 264 to 284;
        // for POD5 the next-archive name at 288 falls outside it.
        PutLE32(bytes, 4, SlowCrc(std::string_view(bytes).substr(8, 280)));
    }
    offsets.directory = directory;
    offsets.entrySize = 28;
    return bytes;
}

// The 288-byte header of POD3, 28-byte entries that add the original size, a compression level
// and a checksum, streams deflated in the zlib wrapper or raw.
std::string MakePod4(const std::vector<MadeFile> &files, const MakerOptions &options, MadeOffsets &offsets)
{
    return MakePod4Like("POD4", 288, files, options, offsets);
}

} // namespace morvane::test::makers
