/*
 * Implements the header command and the option helpers the build shares. The five header options
 * are copied into Windows-1252 texts, and a warning is given for any text that cannot hold all its
 * characters. With options given, the command edits the archive's header in place; with none, it
 * prints the five texts.
 */
#include "cli/Commands.h"

#include "archive/Verification.h"
#include "platform/TerminalEncoding.h"
#include "text/Cp1252.h"
#include "text/PrintableText.h"

#include <iostream>

namespace morvane::cli {

bool ApplyHeaderOptions(const Arguments &arguments, HeaderTexts &texts)
{
    // Each option name is paired with the field it fills, and the loop below walks them in this
    // order.
    const std::pair<const char *, std::string *> fields[] = {
        {"--description", &texts.description}, {"--version", &texts.version},
        {"--priority", &texts.priority},       {"--author", &texts.author},
        {"--copyright", &texts.copyright},
    };
    bool any = false;
    for (const auto &[option, text] : fields) {
        // An option not given leaves its field as it was, so texts already read from an archive
        // keep their values.
        if (const auto given = arguments.Value(option)) {
            *text = Utf8ToCp1252(*given);
            any = true;
        }
    }
    return any;
}

void WarnUnencodableTexts(const Arguments &arguments)
{
    // Only the three free texts are checked here; version and priority are not.
    for (const char *option : {"--description", "--author", "--copyright"})
        if (const auto given = arguments.Value(option); given && !Utf8ToCp1252Exact(*given))
            std::cerr << "morvane-cli: warning: "
                      << PrintableFileName(std::string(option) + " '" + *given
                                               + "' holds characters Windows-1252 cannot store; they are stored as '?'",
                                           UserTerminalEncoding())
                      << '\n';
}

int RunHeader(const std::vector<std::string> &args)
{
    const Arguments arguments = ParseArguments(args, kHeaderOptions, {});
    if (arguments.operands.size() != 1)
        throw UsageError("header takes exactly one archive");

    const std::string &archivePath = arguments.operands.front();
    // Any value option means an edit; with none the command only shows the header.
    if (!arguments.values.empty()) {
        // Numbers that do not convert are found before anything is opened, as a build finds them.
        HeaderTexts given;
        ApplyHeaderOptions(arguments, given);
        TPODHeader converted;
        try {
            TextsToHeader(given, converted);
        } catch (const Error &error) {
            throw UsageError(error.what());
        }
        // The damage summary is taken before the edit starts, so the warning describes the archive
        // as it was found.
        const std::string damage = DamageSummary(archivePath);
        EditArchiveHeader(archivePath, [&](HeaderTexts &texts) {
            // The edit goes ahead, as the header is sound; the rest of the archive is not.
            if (!damage.empty())
                std::cerr << "morvane-cli: warning: the archive is damaged ("
                          << PrintableFileName(damage, UserTerminalEncoding())
                          << "); its header is edited all the same\n";
            // The options are applied onto the archive's current texts, so fields whose option is
            // not given keep their stored values.
            const bool changed = ApplyHeaderOptions(arguments, texts);
            WarnUnencodableTexts(arguments);
            return changed;
        });
        return 0;
    }
    // Showing the values only reads: the archive is opened read-only.
    const HeaderTexts texts = ReadArchiveHeader(archivePath);
    std::cout << "description: " << PrintableCp1252(texts.description, UserTerminalEncoding()) << '\n'
              << "version: " << PrintableCp1252(texts.version, UserTerminalEncoding()) << '\n'
              << "priority: " << PrintableCp1252(texts.priority, UserTerminalEncoding()) << '\n'
              << "author: " << PrintableCp1252(texts.author, UserTerminalEncoding()) << '\n'
              << "copyright: " << PrintableCp1252(texts.copyright, UserTerminalEncoding()) << '\n';
    return 0;
}

} // namespace morvane::cli
