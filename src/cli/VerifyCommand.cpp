/*
 * Implements the verify command. It checks the archive, strictly when asked, and prints its
 * problems, then its notes, then with -v its details, and last the summary. It exits 0 when the
 * verification passed and 1 otherwise.
 */
#include "cli/Commands.h"

#include "archive/ArchiveReader.h"
#include "archive/Verification.h"
#include "platform/TerminalEncoding.h"
#include "text/PrintableText.h"

#include <iostream>

namespace morvane::cli {

int RunVerify(const std::vector<std::string> &args)
{
    const Arguments arguments = ParseArguments(args, {}, {"--strict", "-v"});
    if (arguments.operands.size() != 1)
        throw UsageError("verify takes exactly one archive");

    // The reader is opened with its default check, unlike list, which passes
    // ArchiveCheck::UntilUnreadable.
    ArchiveReader reader(arguments.operands.front());
    VerificationOptions options;
    options.strict = arguments.Has("--strict");
    const Verification verification = VerifyArchive(reader, options);
    const auto print = [](const std::string &line) {
        std::cout << PrintableFileName(line, UserTerminalEncoding()) << '\n';
    };
    for (const std::string &line : verification.problems)
        print(line);
    for (const std::string &line : verification.notes)
        print(line);
    if (arguments.Has("-v"))
        for (const std::string &line : verification.details)
            print(line);
    print(verification.summary);
    return verification.passed ? 0 : 1;
}

} // namespace morvane::cli
