/*
 * Builds archive bytes for tests without the program's own writer. MakeArchive prepares a
 * MadeOffsets with one slot per file and the raw data sizes. It then hands the bytes and the
 * offsets to the maker for the chosen layout, and copies the offsets out only if the caller asked
 * for them. Deflate compresses a whole buffer in one zlib call.
 */
#include "ArchiveMaker.h"

#include "ArchiveBytes.h"
#include "makers/Makers.h"

#include <zlib.h>

#include <stdexcept>

namespace morvane::test {

std::string_view NameOf(ArchiveLayout layout)
{
    // Indexed by the enum's value, so this order must match the order of ArchiveLayout's
    // enumerators.
    constexpr std::string_view kNames[] = {"POD1", "POD2", "POD3", "POD4", "POD5", "POD6", "EPD"};
    return kNames[static_cast<int>(layout)];
}

std::string Deflate(std::string_view bytes, bool zlibWrapper)
{
    z_stream z {};
    // windowBits 15 adds the zlib header and Adler-32 trailer; -15 produces a raw Deflate stream.
    if (deflateInit2(&z, 6, Z_DEFLATED, zlibWrapper ? 15 : -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound gives room for the whole output, so one Z_FINISH call can finish the stream; if
    // it does not, the status check below throws.
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&z, Z_FINISH);
    deflateEnd(&z);
    if (status != Z_STREAM_END)
        throw std::runtime_error("deflate");
    // Trims the buffer to the bytes actually produced.
    out.resize(z.total_out);
    return out;
}

std::string MakeArchive(ArchiveLayout layout, const std::vector<MadeFile> &files, const MakerOptions &options,
                        MadeOffsets *offsets)
{
    MadeOffsets where;
    where.data.resize(files.size());
    where.entries.resize(files.size());
    where.storedSizes.resize(files.size());
    // Before the maker runs, each stored size starts as the file's raw data size.
    for (std::size_t i = 0; i < files.size(); ++i)
        where.storedSizes[i] = static_cast<std::uint32_t>(files[i].data.size());
    std::string bytes;
    switch (layout) {
    case ArchiveLayout::POD1:
        bytes = makers::MakePod1(files, options, where);
        break;
    case ArchiveLayout::POD2:
        bytes = makers::MakePod2(files, options, where);
        break;
    case ArchiveLayout::POD3:
        bytes = makers::MakePod3(files, options, where);
        break;
    case ArchiveLayout::POD4:
        bytes = makers::MakePod4(files, options, where);
        break;
    case ArchiveLayout::POD5:
        bytes = makers::MakePod5(files, options, where);
        break;
    case ArchiveLayout::POD6:
        bytes = makers::MakePod6(files, options, where);
        break;
    case ArchiveLayout::EPD:
        bytes = makers::MakeEpd(files, options, where);
        break;
    }
    // The offsets are optional; when none are asked for, the filled-in record is discarded.
    if (offsets)
        *offsets = std::move(where);
    return bytes;
}

} // namespace morvane::test
