#include "responses/ResponseFile.h"

#include "platform/CaseLookup.h"
#include "platform/FileStream.h"
#include "platform/PathQueries.h"
#include "platform/DirectoryListing.h"
#include "text/CaseFolding.h"
#include "text/Cp1252.h"
#include "text/PathRules.h"
#include "text/Utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace morvane {

std::vector<std::string> SplitResponseText(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

std::vector<std::string> LoadResponseFile(const std::string &path)
{
    return SplitResponseText(ReadWholeFile(path, OpenMode::ReadShared));
}

namespace {

// The paths to try, in order, before the search without regard to case: the line's bytes and,
// when it differs, its Windows-1252 reading in UTF-8; both with the host's separators.
std::vector<std::string> sourceSpellings(std::string_view line)
{
    std::vector<std::string> spellings {NativeRelativePath(line)};
    // ASCII reads the same in both.
    if (std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return spellings;
    if (std::string decoded = NativeRelativePath(Cp1252ToUtf8(line)); decoded != spellings.front())
        spellings.push_back(std::move(decoded));
    return spellings;
}

std::string inFolder(const std::string &folder, const std::string &relative)
{
    return folder + PathSeparator(kNativePathStyle) + relative;
}

} // namespace

std::optional<std::string> LocateSource(const std::string &folder, std::string_view line,
                                        CaseLookupIndex &index, const SourceProbe &probe)
{
    const auto accepts = [&](const std::string &path) { return probe ? probe(path) : PathEntryExists(path); };
    const std::vector<std::string> spellings = sourceSpellings(line);
    for (const std::string &spelling : spellings)
        if (std::string path = inFolder(folder, spelling); accepts(path))
            return path;
    CaseLookup found = index.Find(folder, spellings);
    if (found.outcome == CaseLookup::Outcome::Found && accepts(found.path))
        return found.path;
    if (found.outcome != CaseLookup::Outcome::Found)
        return std::nullopt;
    // Gone since its folder was listed: perhaps there under another case now.
    found = index.Find(folder, spellings, CaseLookupIndex::Listing::Fresh);
    if (found.outcome == CaseLookup::Outcome::Found && accepts(found.path))
        return found.path;
    return std::nullopt;
}

std::string MissingSourcePath(const std::string &folder, std::string_view line)
{
    const std::vector<std::string> spellings = sourceSpellings(line);
    return inFolder(folder, IsValidUtf8(spellings.front()) ? spellings.front() : spellings.back());
}

std::vector<std::string> SourcesFoundTwice(const std::string &folder, std::string_view line)
{
    // Every spelling has the same components; the folded forms of each are looked for together.
    std::vector<std::vector<std::string>> parts;
    for (const std::string &spelling : sourceSpellings(line)) {
        parts.emplace_back();
        std::size_t start = 0;
        const char separator = PathSeparator(kNativePathStyle);
        for (;;) {
            const std::size_t end = spelling.find(separator, start);
            parts.back().push_back(spelling.substr(start, end == std::string::npos ? end : end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        if (parts.back().size() != parts.front().size())
            return {};
    }
    std::string path = folder;
    for (std::size_t c = 0; c < parts.front().size(); ++c) {
        const auto names = FolderEntryNames(path);
        if (!names)
            return {};
        std::vector<std::string> matches;
        for (const std::string &name : *names) {
            const std::string folded = FoldCase(name);
            for (const auto &spelling : parts)
                if (FoldCase(spelling[c]) == folded) {
                    matches.push_back(path + PathSeparator(kNativePathStyle) + name);
                    break;
                }
        }
        if (matches.size() >= 2) {
            // In one order whatever order the folder lists them in.
            std::sort(matches.begin(), matches.end());
            return matches;
        }
        if (matches.empty())
            return {};
        path = matches.front();
    }
    return {};
}

std::vector<CaseTwin> LinesEqualIgnoringCase(const std::vector<std::string> &lines)
{
    // Lines compare as the games compare names: Windows-1252 letters without regard to case, and
    // either separator alike. One table lookup a byte, and no folded copy of any line.
    static const std::array<unsigned char, 256> fold = [] {
        std::array<unsigned char, 256> table {};
        for (std::size_t byte = 0; byte < table.size(); ++byte)
            table[byte] = byte == '/' ? '\\' : FoldCp1252(static_cast<unsigned char>(byte));
        return table;
    }();
    const auto folded = [&](const std::string &line, std::size_t at) {
        return fold[static_cast<unsigned char>(line[at])];
    };
    // Orders two lines by their folded forms; 0 when they are the same.
    const auto compareFolded = [&](const std::string &a, const std::string &b) {
        const std::size_t common = std::min(a.size(), b.size());
        for (std::size_t at = 0; at < common; ++at)
            if (const int difference = folded(a, at) - folded(b, at); difference != 0)
                return difference;
        return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    };
    struct Key
    {
        std::uint64_t hash;
        std::size_t line;
    };
    std::vector<Key> keys(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::uint64_t hash = 0xcbf29ce484222325; // FNV-1a
        for (std::size_t at = 0; at < lines[i].size(); ++at)
            hash = (hash ^ folded(lines[i], at)) * 0x100000001b3;
        keys[i] = {hash, i};
    }
    // Lines of one folded form end side by side, the first in the list first. The hash decides
    // nearly every comparison; lines whose hashes meet are still told apart by their forms, so
    // that no choice of names makes this slower than comparing them outright.
    std::sort(keys.begin(), keys.end(), [&](const Key &a, const Key &b) {
        if (a.hash != b.hash)
            return a.hash < b.hash;
        if (const int order = compareFolded(lines[a.line], lines[b.line]); order != 0)
            return order < 0;
        return a.line < b.line;
    });
    std::vector<CaseTwin> twins;
    std::size_t first = 0;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const std::size_t line = keys[k].line;
        if (k == 0 || keys[k - 1].hash != keys[k].hash || compareFolded(lines[first], lines[line]) != 0)
            first = line;
        else if (lines[first] != lines[line])
            twins.push_back({first + 1, line + 1});
    }
    std::sort(twins.begin(), twins.end(),
              [](const CaseTwin &a, const CaseTwin &b) { return a.secondLine < b.secondLine; });
    return twins;
}

} // namespace morvane
