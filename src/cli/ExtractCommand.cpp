/*
 * Runs the command line's extract. It selects all entries or only the named ones and extracts them
 * into a folder without asking anything. It then reports what happened: messages on standard
 * error, a count on standard output, and a thrown Error whenever any selected file was not
 * written.
 */
#include "cli/Commands.h"

#include "archive/ArchiveJobs.h"
#include "platform/TerminalEncoding.h"
#include "text/PrintableText.h"

#include <iostream>

namespace morvane::cli {
namespace {

std::string printable(const std::string &text)
{
    return PrintableFileName(text, UserTerminalEncoding());
}

void say(const std::string &line)
{
    std::cerr << "morvane-cli: " << printable(line) << '\n';
}

// What is said of an entry not written, once every file is written.
std::string notWritten(const EntryOutcome &outcome)
{
    // Refused and Kept get their own wording; Failed and Written leave the switch and get the
    // plain "not extracted" line.
    switch (outcome.what) {
    case EntryOutcome::Kind::Refused:
        return "refused: " + outcome.reason + "; nothing written for it";
    case EntryOutcome::Kind::Kept:
        return "not extracted: " + outcome.reason + " (give --overwrite to replace it)";
    case EntryOutcome::Kind::Failed:
    case EntryOutcome::Kind::Written:
        break;
    }
    return "not extracted: " + outcome.reason;
}

} // namespace

int RunExtract(const std::vector<std::string> &args)
{
    const Arguments arguments = ParseArguments(args, {}, {"--overwrite"});
    if (arguments.operands.size() < 2)
        throw UsageError("extract takes an archive, a folder and optionally the names to extract");
    const std::string &archivePath = arguments.operands[0];
    const std::string &folderPath = arguments.operands[1];
    // Every operand after the archive and the folder is an entry name; none means everything is
    // extracted.
    std::vector<std::string> names(arguments.operands.begin() + 2, arguments.operands.end());
    ExtractionOptions options;
    options.overwrite = arguments.Has("--overwrite");

    // The command line asks nothing: what is at an entry's name stays unless --overwrite says.
    JobControl control;
    const EntrySelection selection
        = names.empty() ? EntrySelection::All() : EntrySelection::Names(std::move(names));
    const ExtractionResult result
        = RunExtraction({archivePath, std::nullopt}, selection, folderPath, options, control);
    // The checks run in this order: a failure of the run itself, then damage, then names the
    // archive lacks. Each one throws before any entry is reported.
    if (result.failure)
        throw Error(*result.failure);
    if (!result.damage.empty()) {
        // A damaged archive is refused whole, with its problems, before anything is written.
        for (const std::string &line : result.damage)
            say(line);
        throw Error(result.refusal);
    }
    if (!result.missing.empty()) {
        std::string missing;
        for (const std::string &name : result.missing)
            missing += (missing.empty() ? "" : ", ") + name;
        throw Error(archivePath + " holds no entry named " + missing + "; nothing was extracted");
    }
    for (const EntryNotWritten &entry : result.notWritten)
        say(archivePath + ": " + entry.label + ' ' + notWritten(entry.outcome));
    const std::size_t count = result.selected;
    const ExtractionSummary &summary = result.summary;
    std::cout << summary.written << " of " << count << (count == 1 ? " file" : " files") << " extracted to "
              << printable(folderPath) << '\n';
    // Any shortfall is a failure: with 5 selected and 3 written, the message reads "2 of 5 entries
    // ... were not extracted" and the status is 1.
    if (summary.written != count)
        throw Error(std::to_string(count - summary.written) + " of " + std::to_string(count) + " entries of "
                    + archivePath + " were not extracted (see above)");
    return 0;
}

} // namespace morvane::cli
