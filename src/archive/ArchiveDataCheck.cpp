// Reading the entries' stored bytes: the check of their checksums and streams, and passing their
// contents on as extracted.
#include "archive/ArchiveReader.h"

#include "archive/BoundedInflater.h"
#include "archive/Crc32Mpeg2.h"
#include "archive/EntryDataReader.h"
#include "platform/Errors.h"

#include <optional>

namespace morvane {
namespace {

// Inside a read, progress is reported only for chunks of at least 64 KiB; smaller chunks are
// covered by the report made after each entry.
constexpr std::size_t kProgressEvery = 64 * 1024;

// Entries marked as overlapping are never read. Otherwise EveryEntry reads all of them, and a
// narrower scope reads only those not yet checked or stored compressed, so every compressed stream
// gets inflated at least once.
bool readByScope(const ArchiveEntry &entry, DataCheckScope scope)
{
    if (entry.overlaps)
        return false;
    return scope == DataCheckScope::EveryEntry || entry.check == ChecksumState::NotChecked
        || entry.compressed != Compression::None;
}

} // namespace

bool ArchiveReader::CheckData(DataCheckObserver *observer, DataCheckScope scope)
{
    // Returns true at once if an EveryEntry check already ran, or if this same scope already ran.
    if (checkedScope_ == DataCheckScope::EveryEntry || checkedScope_ == scope)
        return true;
    Entries();
    // What a narrower check read before is not read again.
    std::vector<bool> toRead(entries_.size());
    // An entry is read when the new scope covers it and the scope recorded before, tested on the
    // entry's present state, does not. toRead is indexed by entry.index and sized by the entry
    // count.
    for (const ArchiveEntry &entry : entries_)
        toRead[entry.index]
            = readByScope(entry, scope) && !(checkedScope_ && readByScope(entry, *checkedScope_));
    // A cancel returns false without recording the scope, so the next call does the whole check
    // again.
    if (!checkEntriesData(observer, toRead))
        return false;
    checkedScope_ = scope;
    return true;
}

bool ArchiveReader::checkEntriesData(DataCheckObserver *observer, const std::vector<bool> &toRead)
{
    // The stored sizes of the entries to be read give the total that progress is measured against.
    std::uint64_t total = 0;
    for (const ArchiveEntry &entry : entries_)
        if (toRead[entry.index])
            total += entry.storedSize;
    std::uint64_t done = 0;
    // The results are applied only once every entry is read, so that a cancelled check leaves
    // nothing behind.
    struct Result
    {
        std::uint32_t index;
        ChecksumState check;
        EntryChecksumCover cover;
        std::uint32_t computed;
        // Set when inflating failed. The entry's checksum result is still applied.
        std::optional<InflateError> stream;
        // The inflated contents saved for a later ReadContents. This is empty when nothing was
        // saved.
        std::string kept;
    };
    std::vector<Result> results;
    std::uint64_t keptBytes = 0;
    std::uint64_t inflated = 0;
    for (const ArchiveEntry &entry : entries_) {
        if (!toRead[entry.index])
            continue;
        if (observer && observer->Cancelled())
            return false;
        std::uint32_t stored = kCrc32Mpeg2Start;
        std::uint32_t original = kCrc32Mpeg2Start;
        // Created only for compressed entries and bounded by the entry's original size.
        std::optional<BoundedInflater> inflater;
        if (entry.compressed != Compression::None) {
            inflater.emplace(entry.originalSize);
            ++inflated;
        }
        Result result {entry.index, entry.check, EntryChecksumCover::Unknown, 0, std::nullopt, {}};
        // Only compressed entries asked for through KeepInflated are kept, while they fit in what
        // is left of the budget. With a budget of 1000 and 600 already kept, a 300-byte entry is
        // kept and a 500-byte one is not.
        const bool keep = inflater && entry.index < keepWanted_.size() && keepWanted_[entry.index]
            && entry.originalSize <= keepBudget_ - keptBytes;
        if (keep)
            result.kept.reserve(entry.originalSize);
        try {
            // Each chunk updates the CRC of the stored bytes and goes to the inflater, and the
            // inflater's output updates the CRC of the original bytes.
            data_->Read(entry.dataOffset, entry.storedSize, [&](const char *bytes, std::size_t n) {
                stored = Crc32Mpeg2(stored, bytes, n);
                if (inflater)
                    inflater->Feed(bytes, n, [&](const char *out, std::size_t m) {
                        if (entry.check == ChecksumState::NotChecked)
                            original = Crc32Mpeg2(original, out, m);
                        if (keep)
                            result.kept.append(out, m);
                    });
                done += n;
                // Reports progress partway through an entry, only when the chunk is large.
                if (observer && n >= kProgressEvery)
                    observer->Progress(done, total);
            });
            if (inflater)
                inflater->Finish();
        } catch (const InflateError &error) {
            // A broken stream is recorded rather than thrown, and any contents kept so far are
            // dropped.
            result.stream = error;
            result.kept = {};
        } catch (const Error &error) {
            // Any other read failure ends the whole check, with the entry's label added. Nothing
            // has been applied to the entries yet.
            throw Error(std::string(error.what()) + " (" + EntryLabel(entry) + ")");
        }
        // Only entries not yet checked get a new state. The rest keep the state copied into result
        // when it was created.
        if (entry.check == ChecksumState::NotChecked) {
            // Writers of compressed layouts disagree which bytes the checksum covers: either is
            // accepted, and which one matched is kept.
            const bool ofOriginal = inflater && !result.stream && original == entry.checksum;
            // A match on the stored bytes wins. For example, if the inflated bytes give the
            // checksum and the stored bytes do not, the state is Matches and the cover is
            // OriginalBytes. A failed stream never matches on its original bytes.
            result.check = stored == entry.checksum || ofOriginal ? ChecksumState::Matches
                                                                  : ChecksumState::DoesNotMatch;
            result.cover = stored == entry.checksum ? EntryChecksumCover::StoredBytes
                : ofOriginal                        ? EntryChecksumCover::OriginalBytes
                                                    : EntryChecksumCover::Unknown;
            // The CRC of the stored bytes is what a mismatch reports next to the stored checksum.
            result.computed = stored;
        }
        // Kept bytes add up across entries, so each later entry sees less budget.
        keptBytes += result.kept.size();
        results.push_back(std::move(result));
        if (observer)
            observer->Progress(done, total);
    }
    // Added only after every entry was read, so a cancelled check counts no streams.
    inflatedStreams_ += inflated;
    for (Result &result : results) {
        ArchiveEntry &entry = entries_[result.index];
        // An entry with nothing kept adds nothing to keptContents_.
        if (!result.kept.empty())
            keptContents_.emplace(result.index, std::move(result.kept));
        entry.check = result.check;
        entry.cover = result.cover;
        const std::uint32_t nameOffset = nameOffsetOf(entry);
        const auto damage = [&](ArchiveProblem::Kind what, std::uint64_t a, std::uint64_t b) {
            add({what, ProblemSeverity::Damage, false, result.index, nameOffset, {a, b, 0}});
        };
        // A stream failure becomes damage, with the bytes produced and the expected original size
        // where the kind has them.
        if (result.stream) {
            switch (result.stream->What()) {
            case InflateError::Kind::Corrupt:
                damage(ArchiveProblem::Kind::StreamCorrupt, result.stream->Produced(), entry.originalSize);
                break;
            case InflateError::Kind::TooLong:
                damage(ArchiveProblem::Kind::StreamTooLong, entry.originalSize, 0);
                break;
            case InflateError::Kind::TooShort:
                damage(ArchiveProblem::Kind::StreamTooShort, result.stream->Produced(), entry.originalSize);
                break;
            }
        }
        if (result.check == ChecksumState::DoesNotMatch)
            damage(ArchiveProblem::Kind::EntryChecksumWrong, entry.checksum, result.computed);
    }
    // One completed check uses up the keep request. A cancelled check returns before this line, so
    // the request still stands.
    keepWanted_ = {};
    return true;
}

// Takes effect on the next CheckData. wanted is indexed by entry index, and budget caps the total
// number of inflated bytes kept.
void ArchiveReader::KeepInflated(std::vector<bool> wanted, std::uint64_t budget)
{
    keepWanted_ = std::move(wanted);
    keepBudget_ = budget;
}

void ArchiveReader::DropKeptContents()
{
    keepWanted_ = {};
    keptContents_.clear();
}

void ArchiveReader::ReadData(const ArchiveEntry &entry,
                             const std::function<void(const char *, std::size_t)> &sink)
{
    Entries();
    data_->Read(entry.dataOffset, entry.storedSize, sink);
}

void ArchiveReader::ReadContents(const ArchiveEntry &entry,
                                 const std::function<void(const char *, std::size_t)> &sink)
{
    // Kept contents are handed out once and then removed, so a second read of the same entry goes
    // to the disk.
    if (const auto kept = keptContents_.extract(entry.index))
        return sink(kept.mapped().data(), kept.mapped().size());
    // Bytes that were checked are checked again as they are read: the file may have changed on
    // the disk since, and what is passed on must be what the check found sound.
    const bool recheck = entry.check == ChecksumState::Matches;
    // Sums the same bytes that the check found to match: the inflated output when the cover is
    // OriginalBytes, the stored bytes otherwise.
    const bool ofOriginal
        = entry.compressed != Compression::None && entry.cover == EntryChecksumCover::OriginalBytes;
    std::uint32_t crc = kCrc32Mpeg2Start;
    if (entry.compressed == Compression::None) {
        ReadData(entry, [&](const char *bytes, std::size_t n) {
            if (recheck)
                crc = Crc32Mpeg2(crc, bytes, n);
            sink(bytes, n);
        });
    } else {
        BoundedInflater inflater(entry.originalSize);
        ++inflatedStreams_;
        ReadData(entry, [&](const char *bytes, std::size_t n) {
            if (recheck && !ofOriginal)
                crc = Crc32Mpeg2(crc, bytes, n);
            inflater.Feed(bytes, n, [&](const char *out, std::size_t m) {
                if (recheck && ofOriginal)
                    crc = Crc32Mpeg2(crc, out, m);
                sink(out, m);
            });
        });
        // Finish may throw an InflateError, as Feed may, after the output so far has reached the
        // sink.
        inflater.Finish();
    }
    // Only an entry whose check matched is checked again. By the time this throws, all of its
    // bytes have already gone to sink.
    if (recheck && crc != entry.checksum)
        throw Error(path_ + ": " + EntryLabel(entry)
                    + ": its data no longer gives its checksum: the archive changed on the disk after it was "
                      "checked");
}

} // namespace morvane
