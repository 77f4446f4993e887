#pragma once

#include "archive/ArchiveCommands.h"
#include "archive/Extraction.h"
#include "archive/Verification.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morvane {

// What a job tells whoever runs it and what it asks: the window runs a job on a thread of its own
// and answers from its own; the command line answers at once. Every call comes on the job's thread.
class JobControl
{
public:
    enum class Phase : int { Opening, Checking, Extracting };

    virtual ~JobControl() = default;
    virtual void Report(Phase /*phase*/, std::uint64_t /*filesDone*/, std::uint64_t /*filesTotal*/,
                        std::uint64_t /*bytesDone*/, std::uint64_t /*bytesTotal*/)
    {
    }
    // Asked between chunks; true stops the job there.
    virtual bool Cancelled() { return false; }
    // The question of an extraction: something is at the name an entry is to be written at
    // (shownPath, UTF-8) and the options do not say to overwrite it. By default it is kept.
    virtual ExistingFileAnswer AskAboutExistingFile(const std::string & /*shownPath*/)
    {
        return ExistingFileAnswer::Skip;
    }
};

// An archive as a job opens it: its path and, for a window that showed it earlier, a digest of
// the entries it showed, so that the job works on those entries or says the archive changed.
struct ArchiveToOpen
{
    std::string path;
    std::optional<std::uint64_t> fingerprint;
};

// A digest of every entry's name, place, sizes and checksum.
std::uint64_t EntriesFingerprint(const ArchiveReader &reader);

// Opens the archive as a job does: throws Error with the cause when it cannot be opened, and when
// its entries are no longer those of the fingerprint.
std::unique_ptr<ArchiveReader> OpenArchive(const ArchiveToOpen &archive,
                                           ArchiveCheck check = ArchiveCheck::Complete);

// The entries a job takes: all of them, some by directory index, or some by name (UTF-8, either
// separator, as EntriesNamed reads them).
struct EntrySelection
{
    enum class Kind : std::uint8_t { All, Indexes, Names };
    Kind kind = Kind::All;
    std::vector<std::uint32_t> indexes;
    std::vector<std::string> names;

    static EntrySelection All() { return {}; }
    static EntrySelection Indexes(std::vector<std::uint32_t> indexes)
    {
        return {Kind::Indexes, std::move(indexes), {}};
    }
    static EntrySelection Names(std::vector<std::string> names)
    {
        return {Kind::Names, {}, std::move(names)};
    }
};

// One entry an extraction did not write, with why.
struct EntryNotWritten
{
    std::string label; // "entry 3 (SUB\FILE.BIN)"
    EntryOutcome outcome;
};

struct ExtractionResult
{
    // What stopped it before any entry was dealt with (the archive cannot be opened or changed,
    // the folder cannot be made, the data cannot be read), UTF-8.
    std::optional<std::string> failure;
    // The damage that kept anything from being extracted, one message each, then "... and N more
    // problems" when more were found than kept; and the sentence that says so ("<archive> is
    // damaged (3 problems found); nothing was extracted").
    std::vector<std::string> damage;
    std::string damageTotal; // "3 problems found"
    std::string refusal;
    // The names asked for that pick no entry (nothing was extracted then).
    std::vector<std::string> missing;
    ExtractionSummary summary;
    std::size_t selected = 0;
    // Each entry not written, in the order of the selection.
    std::vector<EntryNotWritten> notWritten;
    // The checksum states the check found, by directory index.
    std::vector<ChecksumState> checks;
    // How many compressed streams were inflated, the check's and the writing's together.
    std::uint64_t inflatedStreams = 0;
};

// Opens the archive, checks its data and writes the chosen entries below folder: a damaged archive
// is refused whole, before anything is written (damage found on opening, before its data is read).
ExtractionResult RunExtraction(const ArchiveToOpen &archive, const EntrySelection &selection,
                               const std::string &folder, const ExtractionOptions &options,
                               JobControl &control);

struct VerificationResult
{
    std::optional<std::string> failure;
    Verification verification;
    std::vector<ChecksumState> checks;
};

// Opens the archive and verifies it as VerifyArchive does.
VerificationResult RunVerification(const ArchiveToOpen &archive, const VerificationOptions &options,
                                   JobControl &control);

// The header values of an archive, as the properties dialog shows them: the texts as stored, the
// numbers in decimal; a value the layout lacks is taken from defaults. Throws Error naming the
// problem when the file has no header of the family (not an archive, or too short for one).
HeaderTexts HeaderTextsOf(const ArchiveReader &reader, const HeaderTexts &defaults = {});

} // namespace morvane
