#include "Makers.h"

namespace morvane::test::makers {

// A 96-byte header (signature, a checksum of the whole file from byte 8, description, entry
// count, audit record count), 20-byte entries, the names right after them (their block's size is
// not stored), the data, then the audit trail.
std::string MakePod2(const std::vector<MadeFile> &files, const MakerOptions &options, MadeOffsets &offsets)
{
    const auto count = static_cast<std::uint32_t>(files.size());
    std::string bytes(96 + 20 * count, '\0');
    bytes.replace(0, 4, "POD2");
    PutText(bytes, 8, 80, options.description);
    PutLE32(bytes, 88, count);
    PutLE32(bytes, 92, options.auditTrail ? count : 0);
    std::string names;
    for (std::uint32_t i = 0; i < count; ++i) {
        PutLE32(bytes, 96 + 20 * i, static_cast<std::uint32_t>(names.size()));
        names += files[i].name + '\0';
    }
    offsets.names = static_cast<std::uint32_t>(bytes.size());
    bytes += names;
    offsets.namesSize = static_cast<std::uint32_t>(names.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = 96 + 20 * i;
        offsets.entries[i] = static_cast<std::uint32_t>(at);
        offsets.data[i] = static_cast<std::uint32_t>(bytes.size());
        PutLE32(bytes, at + 4, static_cast<std::uint32_t>(files[i].data.size()));
        PutLE32(bytes, at + 8, offsets.data[i]);
        PutLE32(bytes, at + 12, files[i].time);
        PutLE32(bytes, at + 16, options.checksums ? SlowCrc(files[i].data) : 0);
        bytes += files[i].data;
    }
    offsets.audit = static_cast<std::uint32_t>(bytes.size());
    if (options.auditTrail)
        for (const MadeFile &file : files)
            bytes += AuditRecord(file);
    offsets.directory = 96;
    offsets.entrySize = 20;
    if (options.checksums)
        PutLE32(bytes, 4, SlowCrc(std::string_view(bytes).substr(8)));
    return bytes;
}

} // namespace morvane::test::makers
