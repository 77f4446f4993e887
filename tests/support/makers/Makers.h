#pragma once

#include "ArchiveBytes.h"
#include "ArchiveMaker.h"

namespace morvane::test::makers {

// One function per layout; each fills offsets.
std::string MakePod1(const std::vector<MadeFile> &files, const MakerOptions &options, MadeOffsets &offsets);
std::string MakePod2(const std::vector<MadeFile> &files, const MakerOptions &options, MadeOffsets &offsets);
std::string MakePod3(const std::vector<MadeFile> &files, const MakerOptions &options, MadeOffsets &offsets);
std::string MakePod4(const std::vector<MadeFile> &files, const MakerOptions &options, MadeOffsets &offsets);
std::string MakePod5(const std::vector<MadeFile> &files, const MakerOptions &options, MadeOffsets &offsets);
std::string MakePod6(const std::vector<MadeFile> &files, const MakerOptions &options, MadeOffsets &offsets);
std::string MakeEpd(const std::vector<MadeFile> &files, const MakerOptions &options, MadeOffsets &offsets);

// One "add" record of an audit trail, as POD2 and other writers' POD3 keep them: 312 bytes.
inline std::string AuditRecord(const MadeFile &file)
{
    std::string record(312, '\0');
    record.replace(0, 6, "tester");
    PutLE32(record, 32, file.time);
    PutLE32(record, 36, 0); // add
    PutText(record, 40, 255, file.name);
    PutLE32(record, 304, file.time);
    PutLE32(record, 308, static_cast<std::uint32_t>(file.data.size()));
    return record;
}

// What is stored of a file: its bytes, deflated when asked and the layout compresses.
struct Stored
{
    std::string bytes;
    std::uint32_t original = 0;
    bool compressed = false;
};

inline Stored StoredOf(const MadeFile &file, const MakerOptions &options, bool layoutCompresses)
{
    Stored stored {file.data, static_cast<std::uint32_t>(file.data.size()), false};
    if (file.compress && layoutCompresses) {
        stored.bytes = Deflate(file.data, options.zlibWrapper);
        stored.compressed = true;
    }
    return stored;
}

// POD4 and POD5: the 288-byte header of POD3 (POD5 adds the next archive's name at 288), the
// data, then directory entries of 28 bytes and the names.
std::string MakePod4Like(std::string_view signature, std::size_t headerSize,
                         const std::vector<MadeFile> &files, const MakerOptions &options,
                         MadeOffsets &offsets);

} // namespace morvane::test::makers
