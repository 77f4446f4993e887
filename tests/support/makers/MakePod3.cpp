#include "Makers.h"

namespace morvane::test::makers {

// The 288-byte header, the data, 20-byte entries (name offset, size, data offset, time,
// checksum), the names, then the dependency and audit records. This program writes it with the
// data one after the other in entry order and no checksum; other writers fill the checksums in
// and may pad the data to blocks, store it in another order and keep an audit trail.
std::string MakePod3(const std::vector<MadeFile> &files, const MakerOptions &options, MadeOffsets &offsets)
{
    const Pod3Extras &extras = options.pod3;
    const auto count = static_cast<std::uint32_t>(files.size());
    const auto pad = [&](std::string &bytes) {
        if (extras.blockSize > 1)
            PadTo(bytes, extras.blockSize);
    };
    std::string bytes(288, '\0');
    bytes.replace(0, 4, "POD3");
    PutText(bytes, 8, 80, options.description);
    PutLE32(bytes, 88, count);
    PutLE32(bytes, 92, extras.auditTrail ? count : 0);
    PutLE32(bytes, 96, static_cast<std::uint32_t>(options.version));
    PutLE32(bytes, 100, static_cast<std::uint32_t>(options.priority));
    PutText(bytes, 104, 80, options.author);
    PutText(bytes, 184, 80, options.copyright);
    for (std::uint32_t n = 0; n < count; ++n) {
        const std::uint32_t i = extras.reversedData ? count - 1 - n : n;
        pad(bytes);
        offsets.data[i] = static_cast<std::uint32_t>(bytes.size());
        bytes += files[i].data;
    }
    pad(bytes);
    const auto directory = static_cast<std::uint32_t>(bytes.size());
    std::string names;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string record(20, '\0');
        PutLE32(record, 0, static_cast<std::uint32_t>(names.size()));
        PutLE32(record, 4, static_cast<std::uint32_t>(files[i].data.size()));
        PutLE32(record, 8, offsets.data[i]);
        PutLE32(record, 12, files[i].time);
        PutLE32(record, 16, options.checksums ? SlowCrc(files[i].data) : 0);
        offsets.entries[i] = static_cast<std::uint32_t>(bytes.size());
        bytes += record;
        names += files[i].name + '\0';
    }
    const std::string directoryBytes = bytes.substr(directory);
    offsets.names = static_cast<std::uint32_t>(bytes.size());
    bytes += names;
    offsets.namesSize = static_cast<std::uint32_t>(names.size());
    offsets.audit = static_cast<std::uint32_t>(bytes.size());
    std::string audit;
    if (extras.auditTrail)
        for (const MadeFile &file : files)
            audit += AuditRecord(file);
    bytes += audit;
    PutLE32(bytes, 264, directory);
    PutLE32(bytes, 272, static_cast<std::uint32_t>(names.size()));
    PutLE32(bytes, 280, 0xFFFFFFFF); // the checksum of no dependency records
    if (options.checksums) {
        PutLE32(bytes, 268,
                SlowCrc(extras.directoryChecksumCoversNames ? directoryBytes + names : directoryBytes));
        PutLE32(bytes, 284, SlowCrc(audit));
        PutLE32(bytes, 4, SlowCrc(std::string_view(bytes).substr(8, 280)));
    }
    offsets.directory = directory;
    offsets.entrySize = 20;
    return bytes;
}

} // namespace morvane::test::makers
