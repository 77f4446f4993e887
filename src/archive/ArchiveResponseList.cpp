/*
 * Builds response-file text from an archive's entry names, one name per CR LF line in entry order,
 * and throws instead of writing any list when an entry's name is empty or holds a line break.
 */
#include "archive/ArchiveResponseList.h"

#include "archive/ArchiveReader.h"
#include "platform/Errors.h"

namespace morvane {

std::string ResponseListOf(const ArchiveReader &reader)
{
    const std::vector<ArchiveEntry> &entries = reader.Entries();
    // Sizing first lets one reserve hold the whole text: each name plus its two CR LF bytes, so
    // names "a" and "bc" need 3 + 4 = 7.
    std::size_t size = 0;
    for (const ArchiveEntry &entry : entries)
        size += entry.name.size() + 2;
    std::string text;
    text.reserve(size);
    for (const ArchiveEntry &entry : entries) {
        if (entry.name.empty() || entry.name.find_first_of("\r\n") != std::string_view::npos)
            throw Error(reader.Path() + ": " + reader.EntryLabel(entry)
                        + (entry.name.empty() ? " has an empty name" : " has a line break in its name")
                        + ", which no line of a response file can hold; no list was written");
        text.append(entry.name);
        text.append("\r\n");
    }
    return text;
}

} // namespace morvane
