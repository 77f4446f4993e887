/*
 * Implements the list command in three forms. With -o it writes the archive's names as a response
 * file, and with no flag it prints one name per line. With -l or -v it prints the header followed
 * by one aligned row per entry, and -v adds each entry's stored checksum and whether the data
 * gives it.
 */
#include "cli/Commands.h"

#include "archive/ArchiveReader.h"
#include "archive/ArchiveResponseList.h"
#include "archive/LayoutTable.h"
#include "platform/TerminalEncoding.h"
#include "platform/WholeFile.h"
#include "text/PrintableText.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <iostream>

namespace morvane::cli {
namespace {

// "0x1A2B3C4D ok      ", "0x1A2B3C4D MISMATCH" or "-          -       ": the stored checksum and
// whether the entry's bytes give it.
std::string checksumColumns(const ArchiveEntry &entry)
{
    // The placeholder is padded to the same 19 characters as a filled pair ("0x" plus 8 digits, a
    // space, 8 padded letters), so the rows line up.
    if (entry.check == ChecksumState::Absent)
        return "-          -       ";
    char text[32];
    // A checksum state not named here prints "?".
    std::snprintf(text, sizeof text, "0x%08X %-8s", static_cast<unsigned>(entry.checksum),
                  entry.check == ChecksumState::Matches            ? "ok"
                      : entry.check == ChecksumState::DoesNotMatch ? "MISMATCH"
                      : entry.check == ChecksumState::NotJudged    ? "unjudged"
                                                                   : "?");
    return text;
}

// The header's texts and numbers that the archive's layout has, one "name: value" line each,
// then an empty line before the entries.
void printHeader(const ArchiveHeader &header)
{
    const auto text = [](const char *what, const std::string &value) {
        std::cout << what << ": " << PrintableCp1252(value, UserTerminalEncoding()) << '\n';
    };
    std::cout << "layout: " << LayoutName(header.layout) << '\n';
    if (header.hasDescription)
        text("description", header.description);
    if (header.hasAuthorAndCopyright) {
        text("author", header.author);
        text("copyright", header.copyright);
    }
    // Version and priority are optional numbers, printed as numbers rather than Windows-1252
    // texts, and shown only when the layout has them.
    if (header.version)
        std::cout << "version: " << *header.version << '\n';
    if (header.priority)
        std::cout << "priority: " << *header.priority << '\n';
    if (header.nextArchive)
        text("next archive", *header.nextArchive);
    std::cout << "entries: " << header.entryCount << ", " << header.totalSize << " bytes once extracted";
    if (header.compressedEntries != 0)
        std::cout << ", " << header.compressedEntries << " compressed";
    std::cout << "\n\n";
}

} // namespace

int RunList(const std::vector<std::string> &args)
{
    const Arguments arguments = ParseArguments(args, {"-o"}, {"-l", "-v"});
    if (arguments.operands.size() != 1)
        throw UsageError("list takes exactly one archive");
    if (const auto listPath = arguments.Value("-o")) {
        // -o is refused together with -l or -v, and with an empty name, before the archive is
        // opened.
        if (arguments.Has("-l") || arguments.Has("-v"))
            throw UsageError("list -o writes a response file; -l and -v do not apply to it");
        if (listPath->empty())
            throw UsageError("the response file's name given with -o is empty");
        // The names as the archive stores them, ready to build the same archive again.
        const ArchiveReader reader(arguments.operands.front(), ArchiveCheck::UntilUnreadable);
        WriteWholeFile(*listPath, ResponseListOf(reader));
        return 0;
    }

    ArchiveReader reader(arguments.operands.front(), ArchiveCheck::UntilUnreadable);
    const std::vector<ArchiveEntry> &entries = reader.Entries();
    const bool verbose = arguments.Has("-v");
    if (!arguments.Has("-l") && !verbose) {
        for (const ArchiveEntry &entry : entries)
            std::cout << PrintableCp1252(entry.name, UserTerminalEncoding()) << '\n';
        return 0;
    }
    // Only -v calls CheckData, so the checksum states are judged before the rows are printed; -l
    // alone skips that read of the data.
    if (verbose)
        reader.CheckData();

    printHeader(reader.Header());
    // Widths start at 1 and grow to the longest number. Stored and original sizes share one width:
    // sizes 7 and 123456 make it 6.
    std::size_t sizeWidth = 1;
    std::size_t offsetWidth = 1;
    for (const ArchiveEntry &entry : entries) {
        sizeWidth = std::max(
            {sizeWidth, std::to_string(entry.storedSize).size(), std::to_string(entry.originalSize).size()});
        offsetWidth = std::max(offsetWidth, std::to_string(entry.dataOffset).size());
    }
    // The time column is as wide as a sample timestamp, 19 characters, and FormatTime's text is
    // left-aligned within it.
    const auto timeWidth = static_cast<int>(std::string("2010-03-15 08:30:00").size());
    for (const ArchiveEntry &entry : entries) {
        // std::right and std::left persist across rows, so each row sets right for the numbers and
        // then left for the time, checksum and name.
        std::cout << std::right << std::setw(static_cast<int>(sizeWidth)) << entry.storedSize << ' '
                  << std::setw(static_cast<int>(sizeWidth)) << entry.originalSize << ' '
                  << std::setw(static_cast<int>(offsetWidth)) << entry.dataOffset << ' ' << std::left
                  << std::setw(timeWidth) << reader.FormatTime(entry) << ' ';
        if (verbose)
            std::cout << checksumColumns(entry) << ' ';
        std::cout << PrintableCp1252(entry.name, UserTerminalEncoding()) << '\n';
    }
    return 0;
}

} // namespace morvane::cli
