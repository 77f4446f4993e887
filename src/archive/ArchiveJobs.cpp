/*
 * Runs opening, extraction and verification against an ArchiveReader. Reader callbacks become
 * JobControl reports, and failures become fields of the result instead of exceptions. OpenArchive
 * can compare the entries with a fingerprint taken at an earlier open and refuse an archive that
 * changed. RunExtraction and RunVerification each open the file again, report the Opening phase,
 * and hand over followers that pass progress, cancel and the existing-file question to JobControl.
 * HeaderTextsOf lays the header's present fields over given defaults.
 */
#include "archive/ArchiveJobs.h"

#include "archive/ArchiveReader.h"
#include "platform/FileStream.h"

namespace morvane {

namespace {

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

// This is FNV-1a: each byte is XORed in and then multiplied by the prime, so the order of calls
// changes the hash.
void mix(std::uint64_t &hash, const void *bytes, std::size_t size)
{
    const auto *at = static_cast<const unsigned char *>(bytes);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= at[i];
        hash *= kFnvPrime;
    }
}

// Reports data-check bytes as the Checking phase, with the file counts at zero.
class DataCheckFollower : public DataCheckObserver
{
public:
    explicit DataCheckFollower(JobControl &control)
        : control_(control)
    {
    }
    void Progress(std::uint64_t bytesDone, std::uint64_t bytesTotal) override
    {
        control_.Report(JobControl::Phase::Checking, 0, 0, bytesDone, bytesTotal);
    }
    bool Cancelled() override { return control_.Cancelled(); }

private:
    JobControl &control_;
};

// Holds references to the reader, the control and the caller's vector, so it must not outlive
// them. The reader is used only to label entries.
class ExtractionFollower : public ExtractionObserver
{
public:
    ExtractionFollower(const ArchiveReader &reader, JobControl &control,
                       std::vector<EntryNotWritten> &notWritten)
        : reader_(reader)
        , control_(control)
        , notWritten_(notWritten)
    {
    }
    void Checking(std::uint64_t bytesDone, std::uint64_t bytesTotal) override
    {
        control_.Report(JobControl::Phase::Checking, 0, 0, bytesDone, bytesTotal);
    }
    void Progress(const ExtractionProgress &progress) override
    {
        control_.Report(JobControl::Phase::Extracting, progress.filesDone, progress.filesTotal,
                        progress.bytesDone, progress.bytesTotal);
    }
    bool Cancelled() override { return control_.Cancelled(); }
    ExistingFileAnswer ExistingFile(const ArchiveEntry &, const std::string &shownPath) override
    {
        return control_.AskAboutExistingFile(shownPath);
    }
    void EntryDone(const ArchiveEntry &entry, const EntryOutcome &outcome) override
    {
        // Only entries that were not written are listed, each with its label and outcome.
        if (outcome.what != EntryOutcome::Kind::Written)
            notWritten_.push_back({reader_.EntryLabel(entry), outcome});
    }

private:
    const ArchiveReader &reader_;
    JobControl &control_;
    std::vector<EntryNotWritten> &notWritten_;
};

// Empty when the archive is unreadable or its data was not checked. Otherwise there is one state
// per entry, in entry order.
std::vector<ChecksumState> checksOf(const ArchiveReader &reader)
{
    std::vector<ChecksumState> checks;
    if (!reader.Readable() || !reader.DataChecked())
        return checks;
    checks.reserve(reader.Entries().size());
    for (const ArchiveEntry &entry : reader.Entries())
        checks.push_back(entry.check);
    return checks;
}

void refuse(const ArchiveReader &reader, ExtractionResult &result)
{
    // Fills the damage lines, their total, and the refusal sentence as DamagedArchive words it for
    // this reader.
    result.damage = reader.DamageLines();
    result.damageTotal = reader.DamageTotal();
    result.refusal = DamagedArchive(reader).what();
}

// The message of a failure to open, with its cause where the system gave one.
std::string openFailure(const std::exception &failure)
{
    if (const auto *refused = dynamic_cast<const FileOpenError *>(&failure);
        refused && !refused->Cause().empty())
        return std::string(refused->what()) + ": " + refused->Cause();
    return failure.what();
}

} // namespace

std::uint64_t EntriesFingerprint(const ArchiveReader &reader)
{
    std::uint64_t hash = kFnvOffset;
    const std::uint32_t count = reader.EntryCount();
    // The entry count is mixed first, so an unreadable archive's fingerprint depends on its count
    // alone.
    mix(hash, &count, sizeof count);
    if (!reader.Readable())
        return hash;
    for (const ArchiveEntry &entry : reader.Entries()) {
        mix(hash, entry.name.data(), entry.name.size());
        const std::uint32_t values[] = {std::uint32_t(entry.name.size()), entry.dataOffset, entry.storedSize,
                                        entry.originalSize, entry.checksum};
        // The length and the four numbers are mixed as they lie in memory, after the name's bytes.
        mix(hash, values, sizeof values);
    }
    return hash;
}

std::unique_ptr<ArchiveReader> OpenArchive(const ArchiveToOpen &archive, ArchiveCheck check)
{
    std::unique_ptr<ArchiveReader> reader;
    try {
        reader = std::make_unique<ArchiveReader>(archive.path, check);
    } catch (const FileOpenError &refused) {
        // Only a refused open is reworded with its cause. Other failures pass through unchanged.
        throw Error(openFailure(refused));
    }
    if (archive.fingerprint && EntriesFingerprint(*reader) != *archive.fingerprint)
        throw Error(archive.path + " has changed since it was opened; open it again");
    return reader;
}

ExtractionResult RunExtraction(const ArchiveToOpen &archive, const EntrySelection &selection,
                               const std::string &folder, const ExtractionOptions &options,
                               JobControl &control)
{
    ExtractionResult result;
    result.selected = selection.kind == EntrySelection::Kind::Indexes ? selection.indexes.size() : 0;
    try {
        control.Report(JobControl::Phase::Opening, 0, 0, 0, 0);
        const std::unique_ptr<ArchiveReader> reader = OpenArchive(archive);
        try {
            std::vector<const ArchiveEntry *> chosen;
            switch (selection.kind) {
            case EntrySelection::Kind::All:
                chosen = AllEntries(*reader);
                break;
            case EntrySelection::Kind::Indexes:
                chosen = EntriesAt(*reader, selection.indexes);
                break;
            case EntrySelection::Kind::Names: {
                NamedEntries named = EntriesNamed(*reader, selection.names);
                // When any name is missing, nothing is extracted and the result carries only the
                // missing names. checks and inflatedStreams stay empty.
                if (!named.missing.empty()) {
                    result.missing = std::move(named.missing);
                    return result;
                }
                chosen = std::move(named.entries);
                break;
            }
            }
            result.selected = chosen.size();
            ExtractionFollower follower(*reader, control, result.notWritten);
            result.summary = ExtractEntries(*reader, folder, chosen, options, follower);
        } catch (const DamagedArchive &) {
            // Damage found on opening, before the data is read, or by the check of the data.
            refuse(*reader, result);
        }
        // Collected after a refusal as well, since the damage may have been found by the data
        // check.
        result.checks = checksOf(*reader);
        result.inflatedStreams = reader->InflatedStreams();
    } catch (const std::exception &failure) {
        // Any failure, including one while opening, becomes the result's failure text.
        result.failure = failure.what();
    }
    return result;
}

VerificationResult RunVerification(const ArchiveToOpen &archive, const VerificationOptions &options,
                                   JobControl &control)
{
    VerificationResult result;
    try {
        control.Report(JobControl::Phase::Opening, 0, 0, 0, 0);
        const std::unique_ptr<ArchiveReader> reader = OpenArchive(archive);
        DataCheckFollower checking(control);
        result.verification = VerifyArchive(*reader, options, &checking);
        // A cancelled verification leaves checks empty.
        if (!result.verification.cancelled)
            result.checks = checksOf(*reader);
    } catch (const std::exception &failure) {
        result.failure = failure.what();
    }
    return result;
}

HeaderTexts HeaderTextsOf(const ArchiveReader &reader, const HeaderTexts &defaults)
{
    const auto blocking = reader.BlockingKind();
    // Throws only for a file that is not an archive or whose header is short, using the reader's
    // first problem, or its path if it has none.
    if (reader.NotAnArchive() || blocking == ArchiveProblem::Kind::ShortHeader) {
        const std::vector<std::string> problems = reader.Problems();
        throw Error(problems.empty() ? reader.Path() : problems.front());
    }
    const ArchiveHeader &header = reader.Header();
    HeaderTexts texts = defaults;
    if (header.hasDescription)
        texts.description = header.description;
    if (header.hasAuthorAndCopyright) {
        texts.author = header.author;
        texts.copyright = header.copyright;
    }
    if (header.version)
        texts.version = std::to_string(*header.version);
    if (header.priority)
        texts.priority = std::to_string(*header.priority);
    return texts;
}

} // namespace morvane
