/*
 * Turns an ArchiveReader's findings into a Verification. VerifyArchive reads every entry's data
 * and asks the reader to check conformance. It then takes all problems in strict mode, or only
 * damage otherwise, and adds pairs of names that are equal once letter case is ignored. It ends
 * with a one-line summary and detail lines about the header and checksums. In strict mode the
 * same-name pairs count as problems; otherwise they and the reader's notes become notes and cannot
 * fail the check. DamageSummary opens an archive on its own and reports only its damage, or
 * nothing.
 */
#include "archive/Verification.h"

#include "archive/LayoutTable.h"
#include "text/CaseFolding.h"

#include <algorithm>
#include <cstdio>

namespace morvane {
namespace {

std::string hex(std::uint32_t value)
{
    // Sixteen bytes hold "0x", eight digits and the terminating zero; 0x1A2B reads "0x00001A2B".
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

std::string plural(std::uint64_t count, const char *one, const char *many)
{
    // plural(1, "entry", "entries") gives "1 entry"; a count of 0 gives "0 entries".
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

const char *stateText(ChecksumState state)
{
    switch (state) {
    case ChecksumState::Absent:
        return "not stored (0)";
    case ChecksumState::NotChecked:
        return "not checked";
    case ChecksumState::Matches:
        return "matches";
    case ChecksumState::DoesNotMatch:
        return "does not match";
    case ChecksumState::NotJudged:
        return "not judged (its algorithm is not known for sure)";
    }
    // Reached only for a value outside the named states, which then reads as empty.
    return "";
}

std::vector<std::string> details(const ArchiveReader &reader)
{
    const ArchiveHeader &header = reader.Header();
    std::vector<std::string> lines;
    lines.push_back("layout: " + std::string(LayoutName(header.layout)));
    // Any time encoding other than UnixSeconds or None is described as DOS date and time.
    lines.push_back(std::string("times: ")
                    + (header.times == TimeEncoding::UnixSeconds ? "Unix seconds"
                           : header.times == TimeEncoding::None
                           ? "none stored"
                           : "DOS date and time (this program's encoding)"));
    std::string headerCheck = std::string("header checksum: ") + stateText(header.headerCheck);
    // No state describes an unjudged checksum, so its stored value is added in hex.
    if (header.headerCheck == ChecksumState::NotJudged)
        headerCheck += ", " + hex(header.unjudgedHeaderChecksum);
    lines.push_back(headerCheck);
    // Layouts whose records do not follow the names get only an audit record count, and only when
    // it is nonzero. The directory, dependency and audit checksum lines appear only for the
    // AfterNames layout.
    if (DescriptionOf(header.layout).records != LayoutDescription::Records::AfterNames) {
        if (header.auditRecords != 0)
            lines.push_back("audit records: " + std::to_string(header.auditRecords));
    } else {
        std::string directory = std::string("directory checksum: ") + stateText(header.directoryCheck);
        if (header.directoryCover == DirectoryChecksumCover::Directory)
            directory += ", over the directory alone";
        else if (header.directoryCover == DirectoryChecksumCover::DirectoryAndNames)
            directory += ", over the directory and the names block";
        lines.push_back(directory);
        lines.push_back("dependency records: " + std::to_string(header.dependencyRecords) + ", checksum "
                        + stateText(header.dependencyCheck));
        lines.push_back("audit records: " + std::to_string(header.auditRecords) + ", checksum "
                        + stateText(header.auditCheck));
    }
    // Entry counts need the directory, so an unreadable archive gets the header lines only.
    if (reader.Readable()) {
        std::uint64_t match = 0, differ = 0, absent = 0, unjudged = 0, ofStored = 0, ofOriginal = 0;
        for (const ArchiveEntry &entry : reader.Entries()) {
            // Entries still NotChecked fall in none of the four counts, so the counts can add up
            // to less than the entry count.
            match += entry.check == ChecksumState::Matches ? 1 : 0;
            differ += entry.check == ChecksumState::DoesNotMatch ? 1 : 0;
            absent += entry.check == ChecksumState::Absent ? 1 : 0;
            unjudged += entry.check == ChecksumState::NotJudged ? 1 : 0;
            const bool compressed = entry.compressed != Compression::None;
            // Only compressed entries are tallied by what their checksum covers.
            ofStored += compressed && entry.cover == EntryChecksumCover::StoredBytes ? 1 : 0;
            ofOriginal += compressed && entry.cover == EntryChecksumCover::OriginalBytes ? 1 : 0;
        }
        std::string checksums = "entry checksums: " + std::to_string(match) + " match, "
            + std::to_string(differ) + " do not, " + std::to_string(absent) + " not stored";
        if (unjudged != 0)
            checksums += ", " + std::to_string(unjudged) + " not judged";
        lines.push_back(checksums);
        if (header.compressedEntries != 0) {
            lines.push_back("compressed entries: " + std::to_string(header.compressedEntries)
                            + ", every stream inflated to its original size unless said above");
            // The cover line appears only when at least one compressed entry has a known cover.
            if (ofStored + ofOriginal != 0)
                lines.push_back("checksums of compressed entries: " + std::to_string(ofStored)
                                + " over the stored bytes, " + std::to_string(ofOriginal)
                                + " over the original bytes");
        }
    }
    return lines;
}

// Pairs of entries whose names are equal once letter case is ignored: the games look names up
// that way, so the later one is never found. Each pair is the first entry with that name and a
// later one, in directory order. Entries that share their name's bytes with another entry, or
// whose name overlaps one already taken, are left out (the reader notes those): every byte of the
// names block is then folded at most once, however the directory points into it.
std::vector<std::pair<const ArchiveEntry *, const ArchiveEntry *>> namesEqualIgnoringCase(
    const ArchiveReader &reader)
{
    const std::vector<ArchiveEntry> &entries = reader.Entries();
    std::vector<const ArchiveEntry *> byPlace;
    byPlace.reserve(entries.size());
    for (const ArchiveEntry &entry : entries)
        byPlace.push_back(&entry);
    // std::less orders pointers totally, even across buffers. The sort is stable, so entries
    // pointing at the same bytes keep their directory order, and the first of them is the one kept
    // below.
    std::stable_sort(byPlace.begin(), byPlace.end(), [](const ArchiveEntry *a, const ArchiveEntry *b) {
        return std::less<const char *>()(a->name.data(), b->name.data());
    });
    std::vector<const ArchiveEntry *> apart;
    const char *takenUpTo = nullptr;
    for (const ArchiveEntry *entry : byPlace) {
        const char *start = entry->name.data();
        // takenUpTo is one past the end of the last kept name, and the test also skips a name
        // starting on that byte. After a name at 100 of length 5, names starting at 100 to 105 are
        // skipped and one at 106 is kept.
        if (takenUpTo != nullptr && std::less<const char *>()(start, takenUpTo + 1))
            continue;
        apart.push_back(entry);
        takenUpTo = start + entry->name.size();
    }
    // Back to directory index order, so each pair's first member is the earlier entry.
    std::sort(apart.begin(), apart.end(),
              [](const ArchiveEntry *a, const ArchiveEntry *b) { return a->index < b->index; });

    std::vector<std::string_view> names;
    names.reserve(apart.size());
    for (const ArchiveEntry *entry : apart)
        names.push_back(entry->name);
    std::vector<std::pair<const ArchiveEntry *, const ArchiveEntry *>> pairs;
    // equal.first and equal.later are positions in names, which line up one to one with apart.
    for (const EqualIgnoringCase &equal : TextsEqualIgnoringCase(names))
        pairs.emplace_back(apart[equal.first], apart[equal.later]);
    return pairs;
}

std::string sameNameMessage(const ArchiveReader &reader, const ArchiveEntry &first,
                            const ArchiveEntry &second)
{
    return reader.EntryLabel(first) + " and " + reader.EntryLabel(second)
        + " have the same name when letter case is ignored: the games find only the first";
}

} // namespace

Verification VerifyArchive(ArchiveReader &reader, const VerificationOptions &options,
                           DataCheckObserver *observer)
{
    Verification result;
    // Every entry's data is read, so that bytes the disk cannot read are found too.
    if (reader.Readable() && !reader.CheckData(observer, DataCheckScope::EveryEntry)) {
        // A cancelled data check returns at once, with only cancelled set here: no summary,
        // problems or details.
        result.cancelled = true;
        return result;
    }
    // Runs after the data check. It also runs for unreadable archives, where the data check was
    // skipped.
    reader.CheckConformance();
    std::uint64_t count = options.strict ? reader.ProblemCount() : reader.DamageCount();
    result.problems = options.strict ? reader.Problems() : reader.Damage();
    // Same-name pairs need the directory, so an unreadable archive has none.
    const auto twins = reader.Readable()
        ? namesEqualIgnoringCase(reader)
        : std::vector<std::pair<const ArchiveEntry *, const ArchiveEntry *>>();
    const std::string prefix = reader.Path() + ": ";
    if (options.strict) {
        // Every pair adds to the count, but messages are added only while fewer than kKeptProblems
        // lines are kept, so the count can exceed the lines listed.
        count += twins.size();
        for (const auto &[first, second] : twins) {
            if (result.problems.size() >= ArchiveReader::kKeptProblems)
                break;
            result.problems.push_back(prefix + sameNameMessage(reader, *first, *second));
        }
    }
    // MoreProblems gets the full count and the number of lines kept; its line, when not empty,
    // goes last.
    if (std::string more = MoreProblems(count, result.problems.size()); !more.empty())
        result.problems.push_back(std::move(more));
    if (!options.strict) {
        for (std::string note : reader.Notes()) {
            // The marker goes in at the prefix's length, right after "path: " in a note that
            // begins with it, as the messages built here do.
            note.insert(prefix.size(), "note: ");
            result.notes.push_back(std::move(note));
        }
        // Outside strict mode all pairs share one note naming the first pair; with 3 pairs it ends
        // "(and 2 more like it)".
        if (!twins.empty()) {
            std::string note = prefix + "note: " + sameNameMessage(reader, *twins[0].first, *twins[0].second);
            if (twins.size() > 1)
                note += " (and " + std::to_string(twins.size() - 1) + " more like it)";
            result.notes.push_back(std::move(note));
        }
    }
    // Outside strict mode only damage counts, so same-name pairs and notes alone never fail the
    // check.
    result.passed = count == 0;
    result.summary = result.passed ? "OK: " + plural(reader.EntryCount(), "entry", "entries")
                                   : plural(count, "problem", "problems") + " found";
    result.details = details(reader);
    return result;
}

std::string DamageSummary(const std::string &archivePath)
{
    // Any exception from opening or reading the archive gives an empty summary instead of reaching
    // the caller.
    try {
        const ArchiveReader reader(archivePath);
        const std::vector<std::string> damage = reader.Damage();
        if (damage.empty())
            return {};
        // The reader's total text, then the first damage line after "; the first: ".
        return reader.DamageTotal() + "; the first: " + damage.front();
    } catch (const std::exception &) {
        // Whoever opens it next says why it cannot be.
        return {};
    }
}

} // namespace morvane
