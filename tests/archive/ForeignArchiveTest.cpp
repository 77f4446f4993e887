/*
 * Checks that ArchiveReader, VerifyArchive and ExtractEntries handle archives built by
 * MakeForeignArchive in a layout other than this program's own. Each test writes the made bytes
 * into a TempDir and opens them with a fresh ArchiveReader. It then compares the header, entries,
 * notes, verification results or extracted files with what was put in. The damage suite changes
 * one region per case, using the offsets MakeForeignArchive reports. It expects one named problem,
 * and an extraction that throws before any output folder exists. Entry checksums are only decided
 * by CheckData, which is separate from opening, so tests that compare them call it first.
 */
#include "archive/ArchiveReader.h"
#include "archive/Extraction.h"
#include "archive/Verification.h"

#include "EntryContents.h"
#include "Pod3Presets.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace morvane {
namespace {

using test::ContentsOf;
using test::ForeignLayout;
using test::MadeFile;
using test::MakeForeignArchive;
using test::PutLE32;
using test::TempDir;
using test::ThreeForeignFiles;
using test::WriteFile;

// True when at least one line begins with the given prefix, so tests can match the start of a
// message and ignore the offsets and sizes that follow it.
bool anyStartsWith(const std::vector<std::string> &lines, const std::string &start)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string &line) { return line.starts_with(start); });
}

TEST(ForeignArchive, ASoundOneIsReadWithItsChecksumsTimesAndRecords)
{
    TempDir dir;
    const std::string path = dir / "foreign.POD";
    const auto files = ThreeForeignFiles();
    WriteFile(path, MakeForeignArchive(files));

    ArchiveReader reader(path);
    // Streams the first damage message when there is one, so a failure explains itself; the empty
    // check guards the index.
    EXPECT_EQ(reader.DamageCount(), 0u) << (reader.Damage().empty() ? "" : reader.Damage()[0]);
    ASSERT_TRUE(reader.Readable());
    const ArchiveHeader &header = reader.Header();
    EXPECT_EQ(header.description, "Foreign test pack");
    EXPECT_EQ(header.version, 3);
    EXPECT_EQ(header.times, TimeEncoding::UnixSeconds);
    EXPECT_EQ(header.auditRecords, 3u);
    EXPECT_EQ(header.headerCheck, ChecksumState::Matches);
    EXPECT_EQ(header.directoryCheck, ChecksumState::Matches);
    EXPECT_EQ(header.directoryCover, DirectoryChecksumCover::Directory);
    EXPECT_EQ(header.auditCheck, ChecksumState::Matches);
    EXPECT_EQ(header.dependencyCheck, ChecksumState::Matches);
    // The total counts only the three entries' data lengths, with no header, directory or audit
    // bytes added.
    EXPECT_EQ(header.totalSize, files[0].data.size() + files[1].data.size() + files[2].data.size());

    // Entry checksums stay NotChecked until CheckData reads the bytes, so it must run before the
    // per-entry comparisons below.
    ASSERT_TRUE(reader.CheckData());
    EXPECT_EQ(reader.DamageCount(), 0u);
    const auto &entries = reader.Entries();
    ASSERT_EQ(entries.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(entries[i].name, files[i].name);
        EXPECT_EQ(ContentsOf(reader, entries[i]), files[i].data);
        EXPECT_EQ(entries[i].check, ChecksumState::Matches);
        // FileTimeOf decodes the stored value by the header's Unix-seconds encoding and must give
        // back exactly the time each made file was given.
        EXPECT_EQ(reader.FileTimeOf(entries[i]), files[i].time);
    }

    // What differs from this program's layout is noted, once per kind, and fails only when strict.
    reader.CheckConformance();
    const auto notes = reader.Notes();
    for (const char *what :
         {"its data starts at offset", "its times are Unix seconds", "it holds 3 audit records"})
        EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](const std::string &note) {
            return note.find(what) != std::string::npos;
        })) << what;
    // Empty options are not strict, so the notes alone don't fail verification; {true} turns
    // strictness on and the same notes make it fail.
    EXPECT_TRUE(VerifyArchive(reader, {}).passed);
    EXPECT_FALSE(VerifyArchive(reader, {true}).passed);
}

TEST(ForeignArchive, TheDirectoryChecksumMayCoverTheNamesToo)
{
    TempDir dir;
    ForeignLayout layout;
    // The made directory checksum then spans the names block too, and the reader must find which
    // span matches rather than report a mismatch.
    layout.directoryChecksumCoversNames = true;
    WriteFile(dir / "a.POD", MakeForeignArchive(ThreeForeignFiles(), layout));
    ArchiveReader reader(dir / "a.POD");
    EXPECT_EQ(reader.DamageCount(), 0u);
    EXPECT_EQ(reader.Header().directoryCheck, ChecksumState::Matches);
    EXPECT_EQ(reader.Header().directoryCover, DirectoryChecksumCover::DirectoryAndNames);
    const auto details = VerifyArchive(reader, {}).details;
    EXPECT_TRUE(
        anyStartsWith(details, "directory checksum: matches, over the directory and the names block"));
}

// One damage case: a label for the test name, a mutation of the made bytes given their offsets,
// and the expected start of the problem.
struct ForeignDamage
{
    std::string label;
    std::function<void(std::string &, const test::MadeOffsets &)> damage;
    std::string problem; // the start of what verify reports, after "<archive>: "
    bool foundByReadingData; // only a check of the entries' bytes finds it
};

// Lets gtest print a case by its label instead of dumping the struct's bytes.
void PrintTo(const ForeignDamage &c, std::ostream *os)
{
    *os << c.label;
}

class ForeignArchiveDamage : public testing::TestWithParam<ForeignDamage>
{
};

// Each damaged region is named; the archive still lists, but nothing is extracted from it.
TEST_P(ForeignArchiveDamage, IsNamedAndRefused)
{
    TempDir dir;
    const std::string path = dir / "damaged.POD";
    test::MadeOffsets offsets;
    std::string bytes = MakeForeignArchive(ThreeForeignFiles(), {}, &offsets);
    // The damage is applied in memory before the file is written, so the reader only ever sees the
    // damaged bytes.
    GetParam().damage(bytes, offsets);
    WriteFile(path, bytes);

    ArchiveReader reader(path);
    // Damage to the header, directory, audit records or layout is counted on opening; damage only
    // to entry bytes leaves the count at zero until the data is read.
    EXPECT_EQ(reader.DamageCount() == 0, GetParam().foundByReadingData);
    const Verification verification = VerifyArchive(reader, {});
    EXPECT_FALSE(verification.passed);
    EXPECT_TRUE(anyStartsWith(verification.problems, path + ": " + GetParam().problem))
        << (verification.problems.empty() ? "none" : verification.problems[0]);
    // Exactly one problem, since each case touches a single region and the shared-data case
    // repairs the other checksums.
    EXPECT_EQ(verification.summary, "1 problem found");

    // A reader that was never verified, so the refusal below comes from ExtractEntries itself.
    ArchiveReader fresh(path);
    ASSERT_TRUE(fresh.Readable());
    std::vector<const ArchiveEntry *> all;
    for (const ArchiveEntry &entry : fresh.Entries())
        all.push_back(&entry);
    ExtractionObserver quiet;
    EXPECT_THROW(ExtractEntries(fresh, dir / "out", all, {}, quiet), DamagedArchive);
    // Not even a partial output folder is left: extraction refuses before writing anything.
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(dir / "out")));
}

// Six cases: a bit in the second entry's data, a header text byte, a directory time, an audit
// record, a cut last byte that leaves the audit records short, and a first entry pointed into the
// second's data; the offsets in the messages are those of the checksum fields.
INSTANTIATE_TEST_SUITE_P(
    Regions, ForeignArchiveDamage,
    testing::Values(
        ForeignDamage {"EntryData", [](std::string &b, const auto &o) { b[o.data[1] + 100] ^= 1; },
                       "entry 2 (DATA\\SECOND.BIN): the checksum of its data is wrong", true},
        ForeignDamage {"HeaderText", [](std::string &b, const auto &) { b[20] ^= 0x20; },
                       "the checksum of the header (offset 4) is wrong", false},
        ForeignDamage {"DirectoryTime", [](std::string &b, const auto &o) { b[o.directory + 12] ^= 1; },
                       "the checksum of the directory (offset 268) is wrong", false},
        ForeignDamage {"AuditRecord", [](std::string &b, const auto &o) { b[o.audit + 40] ^= 1; },
                       "the checksum of the audit records (offset 284) is wrong", false},
        ForeignDamage {"AuditRecordsCut", [](std::string &b, const auto &) { b.resize(b.size() - 1); },
                       "the 3 audit records (up to offset", false},
        ForeignDamage {"DataOfTwoEntriesShared",
                       [](std::string &b, const auto &o) {
                           // The first entry's bytes taken from within the second's, with its
                           // checksum and the directory's dropped and the header's made to match,
                           // so that only the overlap is left.
                           PutLE32(b, o.directory + 8, o.data[1]);
                           // Zeroes the first entry's checksum field, which counts as dropped, so
                           // no data mismatch is reported for it.
                           PutLE32(b, o.directory + 16, 0);
                           // Likewise drops the directory checksum stored at 268.
                           PutLE32(b, 268, 0);
                           // Recomputes the header checksum at 4 over bytes 8 to 287, which take
                           // in the zeroed directory checksum, so the header still matches.
                           PutLE32(b, 4, test::SlowCrc(std::string_view(b).substr(8, 280)));
                       },
                       "entry 2 (DATA\\SECOND.BIN): its data (3003 bytes at offset", false}),
    [](const auto &info) { return info.param.label; });

TEST(ForeignArchive, ExtractionWritesEveryEntryWithItsUnixTime)
{
    TempDir dir;
    const std::string path = dir / "foreign.POD";
    const auto files = ThreeForeignFiles();
    WriteFile(path, MakeForeignArchive(files));
    ArchiveReader reader(path);
    ExtractionObserver quiet;
    // AllEntries selects every entry, and summary.written counts the files actually written.
    const ExtractionSummary summary = ExtractEntries(reader, dir / "out", AllEntries(reader), {}, quiet);
    EXPECT_EQ(summary.written, files.size());
    for (const MadeFile &file : files) {
        const std::string extracted = test::ExtractedPath(dir / "out", file.name);
        EXPECT_EQ(test::ReadFile(extracted), file.data) << extracted;
        EXPECT_EQ(test::ModificationTime(extracted), file.time) << extracted;
    }
}

TEST(ForeignArchive, ACancelledDataCheckLeavesNothingDecided)
{
    TempDir dir;
    std::string bytes = MakeForeignArchive(ThreeForeignFiles());
    WriteFile(dir / "a.POD", bytes);
    ArchiveReader reader(dir / "a.POD");
    // An observer that reports cancellation at once, so CheckData stops before deciding any entry.
    struct CancelAtOnce : DataCheckObserver
    {
        bool Cancelled() override { return true; }
    } cancel;
    EXPECT_FALSE(reader.CheckData(&cancel));
    EXPECT_FALSE(reader.DataChecked());
    // A cancelled check leaves the states at NotChecked rather than partly filled in.
    EXPECT_EQ(reader.Entries()[0].check, ChecksumState::NotChecked);
    EXPECT_TRUE(VerifyArchive(reader, {}, &cancel).cancelled);
    // Without an observer the check runs in full, so the cancelled run left nothing that blocks a
    // later one.
    EXPECT_TRUE(reader.CheckData());
    EXPECT_EQ(reader.Entries()[0].check, ChecksumState::Matches);
}

} // namespace
} // namespace morvane
