/*
 * Reads a response file into lines and finds, for each line, the file it names under a folder. A
 * line is tried as written and as its Windows-1252 reading in UTF-8, then through a
 * CaseLookupIndex that ignores letter case. That index's listing is made fresh only when the entry
 * it matched has vanished. MissingSourcePath gives the path to report when nothing is found,
 * SourcesFoundTwice the entries that make a line ambiguous, and LinesEqualIgnoringCase the lines
 * of a list that differ only in case.
 */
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

namespace morvane {

std::vector<std::string> SplitResponseText(std::string_view text)
{
    // Everything from the first NUL byte on is dropped, so text padded with zeros gives no extra
    // lines.
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Lines end at CR, LF or CR LF. A line end at the very end of the text adds no empty line, but
    // two ends in a row keep the empty line between them: "a\r\n\nb" gives "a", "" and "b".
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
    // A probe given by the caller replaces the check on the disk for every candidate, including
    // those the index finds.
    const auto accepts = [&](const std::string &path) { return probe ? probe(path) : PathEntryExists(path); };
    const std::vector<std::string> spellings = sourceSpellings(line);
    for (const std::string &spelling : spellings)
        if (std::string path = inFolder(folder, spelling); accepts(path))
            return path;
    // Reached only when no spelling exists as written; the index then matches the spellings
    // without regard to case against its listing of the folder.
    CaseLookup found = index.Find(folder, spellings);
    if (found.outcome == CaseLookup::Outcome::Found && accepts(found.path))
        return found.path;
    // Any outcome but Found ends the search. Only a Found path that the check then refuses earns a
    // second look with a fresh listing.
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
    // The line's own bytes when they are valid UTF-8, otherwise its Windows-1252 reading; for an
    // ASCII line both are the one spelling.
    return inFolder(folder, IsValidUtf8(spellings.front()) ? spellings.front() : spellings.back());
}

// Walks the line's path from folder one component at a time, listing each folder on the way. Two
// or more entries matching a component without regard to case end the walk with all of them, and a
// single match is descended into. No match, an unlistable folder, spellings with differing
// component counts, or a walk that ends with one match at every step give an empty list. A first
// component DATA in a folder holding Data and data returns both paths.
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
    std::vector<CaseTwin> twins;
    // Numbers are 1-based, as lines are counted. A pair identical byte for byte is skipped, so
    // only lines that differ in case or in slash are reported.
    for (const EqualIgnoringCase &equal : TextsEqualIgnoringCase(lines))
        if (lines[equal.first] != lines[equal.later])
            twins.push_back({equal.first + 1, equal.later + 1});
    return twins;
}

} // namespace morvane
