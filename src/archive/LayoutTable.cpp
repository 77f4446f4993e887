/*
 * Works out which archive layout a file uses. A file whose first bytes match a signature in the
 * table is that layout. POD1 has no signature, so it is recognised by whether its header and
 * directory make sense. To test for POD1, the caller reads the 84-byte header and gets the count
 * with Pod1EntryCount. Pod1DirectoryEnd then tells whether the directory fits in the file and how
 * many bytes of it to read, and both spans go to LooksLikePod1.
 */
#include "archive/LayoutTable.h"

#include "archive/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace morvane {
namespace {

// Text a writer of names or descriptions would have stored: no control character.
bool printableText(const std::uint8_t *bytes, std::size_t size)
{
    // Bytes 0x80 and above pass, so Windows-1252 letters in stored names are accepted; only C0
    // controls and DEL fail.
    return std::all_of(bytes, bytes + size, [](std::uint8_t c) { return c >= 0x20 && c != 0x7F; });
}

// A text field holding a terminated printable text; with nonEmpty, at least one character.
bool plausibleText(const std::uint8_t *field, std::size_t size, bool nonEmpty)
{
    // The zero must lie inside the field: a field filled to its end with no zero is not plausible.
    const auto *end = static_cast<const std::uint8_t *>(std::memchr(field, 0, size));
    if (end == nullptr)
        return false;
    const auto length = static_cast<std::size_t>(end - field);
    return (!nonEmpty || length > 0) && printableText(field, length);
}

} // namespace

std::optional<ArchiveLayout> LayoutBySignature(const std::uint8_t *bytes, std::size_t size)
{
    // The first table entry whose signature matches wins. Entries with an empty signature are
    // skipped, so POD1 is never chosen here.
    for (const LayoutDescription &d : kLayoutTable)
        if (!d.signature.empty() && size >= d.signature.size()
            && std::memcmp(bytes, d.signature.data(), d.signature.size()) == 0)
            return d.layout;
    return std::nullopt;
}

std::uint32_t Pod1EntryCount(std::span<const std::uint8_t> header)
{
    return LoadLE32(header.data() + DescriptionOf(ArchiveLayout::POD1).count.at);
}

std::uint64_t Pod1DirectoryEnd(std::uint32_t count)
{
    const LayoutDescription &d = DescriptionOf(ArchiveLayout::POD1);
    // Widened to 64 bits before multiplying: the largest count, 4294967295, gives 84 + 40 ×
    // 4294967295 = 171798691884, with no 32-bit wrap.
    return d.headerSize + std::uint64_t {d.entrySize} * count;
}

bool LooksLikePod1(std::span<const std::uint8_t> header, std::span<const std::uint8_t> directory,
                   std::uint64_t fileSize)
{
    const LayoutDescription &d = DescriptionOf(ArchiveLayout::POD1);
    if (header.size() < d.headerSize)
        return false;
    const std::uint32_t count = Pod1EntryCount(header);
    const std::uint64_t directoryEnd = Pod1DirectoryEnd(count);
    // The directory must be exactly count × 40 bytes: a count of 3 gives an end of 204 and needs a
    // 120-byte directory.
    if (directoryEnd > fileSize || directory.size() != directoryEnd - d.headerSize)
        return false;
    // An archive of nothing is its header alone; anything longer must hold entries.
    if (count == 0)
        return fileSize == d.headerSize
            && plausibleText(header.data() + d.description.at, d.description.size, false);
    // A description that fills its field has no zero; the names must have theirs.
    const std::uint8_t *description = header.data() + d.description.at;
    const auto *descriptionEnd
        = static_cast<const std::uint8_t *>(std::memchr(description, 0, d.description.size));
    if (!printableText(description,
                       descriptionEnd ? static_cast<std::size_t>(descriptionEnd - description)
                                      : d.description.size))
        return false;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> data;
    data.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t *entry = directory.data() + std::size_t {i} * d.entrySize;
        if (!plausibleText(entry + d.entryName.at, d.entryName.size, true))
            return false;
        const std::uint64_t size = LoadLE32(entry + d.storedSize.at);
        const std::uint64_t offset = LoadLE32(entry + d.dataOffset.at);
        // offset is checked against fileSize before fileSize - offset is taken, so the subtraction
        // cannot wrap. Data that starts below directoryEnd would lie in the header or directory.
        if (offset < directoryEnd || offset > fileSize || size > fileSize - offset)
            return false;
        // Empty entries take no room, so any number may share one offset without counting as
        // overlap.
        if (size != 0)
            data.emplace_back(offset, offset + size);
    }
    // Once the ranges are sorted by start, any overlap shows up between neighbours, so one pass
    // finds it. Touching ranges pass: [100,150) followed by [150,200) is accepted.
    std::sort(data.begin(), data.end());
    for (std::size_t i = 1; i < data.size(); ++i)
        if (data[i].first < data[i - 1].second)
            return false;
    return true;
}

} // namespace morvane
