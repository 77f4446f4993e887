/*
 * Tests the extraction job. RunExtraction checks every entry before anything is written, and
 * writes the inflated bytes it kept from that check unless a bound on kept bytes is passed. It
 * refuses damaged archives, names that select nothing and archives changed since they were shown,
 * all before the output directory exists. The ExtractionJobRun fixture builds a POD4 archive on
 * disk with Make and keeps its bytes and offsets so a test can rewrite parts of it. Run then
 * extracts every entry into a fresh "out" directory. FollowingControl records each reported phase
 * and can alter the archive once, at the first Extracting report, while the job runs.
 */
#include "ArchiveBytes.h"
#include "ArchiveMaker.h"
#include "Pod3Presets.h"
#include "TestFiles.h"

#include "archive/ArchiveJobs.h"
#include "archive/ArchiveReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace morvane {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Three deflated entries and a stored one, in POD4 with checksums of the stored bytes.
std::vector<test::MadeFile> fourCompressibleFiles()
{
    // Data sizes are 5008, 7008 and 9008 bytes plus a short stored one; the last field is true for
    // the deflated entries and false for D.BIN. B's backslash name comes out as the path
    // SUB/B.TXT.
    return {{"A.TXT", std::string(5000, 'a') + "end of a", 1262304000, true},
            {"SUB\\B.TXT", std::string(7000, 'b') + "end of b", 1262304000, true},
            {"C.TXT", std::string(9000, 'c') + "end of c", 1262304000, true},
            {"D.BIN", "stored as it is", 1262304000, false}};
}

// Follows a job and, when it starts writing, runs what the test asks for once.
class FollowingControl : public JobControl
{
public:
    // The four counts are ignored; only the phase sequence is kept for the tests to search.
    void Report(Phase phase, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t) override
    {
        phases.push_back(phase);
        if (phase == Phase::Extracting && whenWriting) {
            // Clearing the hook after its one call keeps later Extracting reports from changing
            // the archive again.
            whenWriting();
            whenWriting = nullptr;
        }
    }

    // Every phase in report order, repeats included, so a test can compare where Checking and
    // Extracting first appear.
    std::vector<Phase> phases;
    // Optional hook; empty means nothing is run.
    std::function<void()> whenWriting;
};

class ExtractionJobRun : public testing::Test
{
protected:
    // Each call rewrites the archive file and replaces the kept bytes and offsets, so a test may
    // call it twice to swap in another archive.
    void Make(const std::vector<test::MadeFile> &files)
    {
        files_ = files;
        bytes_ = test::MakeArchive(ArchiveLayout::POD4, files, {}, &offsets_);
        test::WriteFile(archive, bytes_);
    }

    ExtractionResult Run(FollowingControl &control, ExtractionOptions options = {})
    {
        // No fingerprint is passed, so the job does not compare the archive with an earlier view
        // of it; compare AnArchiveChangedSinceAWindowShowedItIsRefused.
        return RunExtraction({archive, std::nullopt}, EntrySelection::All(), out.string(), options, control);
    }

    TempDir dir;
    // TempDir's operator/ yields a string path; the archive and the output directory both live
    // under the temporary directory.
    const std::string archive = dir / "packed.pod";
    const fs::path out = dir.Path() / "out";
    std::vector<test::MadeFile> files_;
    std::string bytes_;
    // Filled by MakeArchive: where each entry's directory record and data start, and each stored
    // size.
    test::MadeOffsets offsets_;
};

TEST_F(ExtractionJobRun, ChecksThenWritesInflatingEachStreamOnce)
{
    Make(fourCompressibleFiles());
    FollowingControl control;
    const ExtractionResult result = Run(control);

    ASSERT_FALSE(result.failure) << *result.failure;
    EXPECT_TRUE(result.damage.empty());
    EXPECT_EQ(result.summary.written, 4u);
    // Three deflated entries inflated once each: the streams inflated by the check are reused for
    // writing, not inflated again.
    EXPECT_EQ(result.inflatedStreams, 3u);
    ASSERT_EQ(result.checks.size(), 4u);
    for (const ChecksumState check : result.checks)
        EXPECT_EQ(check, ChecksumState::Matches);
    EXPECT_EQ(test::ReadFile((out / "SUB/B.TXT").string()), files_[1].data);
    // The check comes first, then the writing.
    const auto checking
        = std::find(control.phases.begin(), control.phases.end(), JobControl::Phase::Checking);
    const auto writing
        = std::find(control.phases.begin(), control.phases.end(), JobControl::Phase::Extracting);
    EXPECT_LT(checking, writing);
}

// What the check inflated is what is written, even when the archive changes on the disk between
// the check and the writing.
TEST_F(ExtractionJobRun, WritesWhatTheCheckFoundWhenTheArchiveChangesMeanwhile)
{
    Make(fourCompressibleFiles());
    FollowingControl control;
    control.whenWriting = [&] {
        std::string changed = bytes_;
        // B's stored bytes are overwritten in place with as many bytes of a different deflated
        // text, so the file length and every offset stay the same.
        changed.replace(offsets_.data[1], offsets_.storedSizes[1],
                        test::Deflate(std::string(7008, 'X'), false).substr(0, offsets_.storedSizes[1]));
        test::WriteFile(archive, changed);
    };
    const ExtractionResult result = Run(control);
    ASSERT_FALSE(result.failure) << *result.failure;
    EXPECT_EQ(result.summary.written, 4u);
    // B still matches its original text, so the writer used what the check inflated rather than
    // rereading the changed file.
    EXPECT_EQ(test::ReadFile((out / "SUB/B.TXT").string()), files_[1].data);
}

// Past the bound of what may be kept, a stream is inflated a second time as it is written, and
// checked again: bytes changed since the check are not written as if they were the checked ones.
TEST_F(ExtractionJobRun, PastTheBoundInflatesTwiceAndChecksAgain)
{
    Make(fourCompressibleFiles());
    {
        FollowingControl control;
        ExtractionOptions options;
        // 100 bytes is below every inflated size (5008 and up), so no stream is kept.
        options.keptInflatedBytes = 100;
        const ExtractionResult result = Run(control, options);
        ASSERT_FALSE(result.failure) << *result.failure;
        EXPECT_EQ(result.summary.written, 4u);
        // 6 = 3 deflated entries × 2: once for the check and once while writing.
        EXPECT_EQ(result.inflatedStreams, 6u);
        EXPECT_EQ(test::ReadFile((out / "C.TXT").string()), files_[2].data);
    }
    // Cleared so the second half starts with no output, which the final exists check relies on.
    fs::remove_all(out);

    // A stored entry first, and enough after it that its bytes are read from the disk again.
    std::vector<test::MadeFile> files = fourCompressibleFiles();
    // FIRST.BIN becomes entry 1; its 300000 stored bytes and LAST.BIN's make the data large enough
    // to be read from disk again when writing.
    files.insert(files.begin(), {"FIRST.BIN", test::PatternBytes(300000, 1), 1262304000, false});
    files.push_back({"LAST.BIN", test::PatternBytes(300000, 2), 1262304000, false});
    Make(files);
    FollowingControl control;
    control.whenWriting = [&] {
        std::string changed = bytes_;
        changed[offsets_.data[0] + 299000] ^= 1; // past the block read before the first report
        test::WriteFile(archive, changed);
    };
    ExtractionOptions options;
    options.keptInflatedBytes = 100;
    const ExtractionResult result = Run(control, options);
    ASSERT_FALSE(result.failure) << *result.failure;
    // Five of the six entries are written; the changed FIRST.BIN is left out and no partial file
    // remains.
    EXPECT_EQ(result.summary.written, 5u);
    ASSERT_EQ(result.notWritten.size(), 1u);
    EXPECT_EQ(result.notWritten[0].label, "entry 1 (FIRST.BIN)");
    EXPECT_NE(result.notWritten[0].outcome.reason.find("changed on the disk after it was checked"),
              std::string::npos)
        << result.notWritten[0].outcome.reason;
    EXPECT_FALSE(fs::exists(out / "FIRST.BIN"));
}

// Damage found when the archive is opened refuses it before its data is read at all.
TEST_F(ExtractionJobRun, RefusesKnownDamageWithoutReadingTheData)
{
    std::vector<test::MadeFile> files = fourCompressibleFiles();
    Make(files);
    std::string bytes = bytes_;
    // Offset +8 of a directory record is its data offset, as the reader tests also patch it.
    test::PutLE32(bytes, offsets_.entries[1] + 8, offsets_.data[0]); // B's data over A's
    test::WriteFile(archive, bytes);
    FollowingControl control;
    const ExtractionResult result = Run(control);
    ASSERT_FALSE(result.failure) << *result.failure;
    EXPECT_TRUE(std::any_of(result.damage.begin(), result.damage.end(), [](const std::string &line) {
        return line.find("overlaps the data of entry 1 (A.TXT)") != std::string::npos;
    }));
    // The refusal names the archive and the damage total, and states that nothing was extracted.
    EXPECT_EQ(result.refusal, archive + " is damaged (" + result.damageTotal + "); nothing was extracted");
    EXPECT_EQ(result.inflatedStreams, 0u);
    // No Checking report means the entry data was never read.
    EXPECT_EQ(std::count(control.phases.begin(), control.phases.end(), JobControl::Phase::Checking), 0);
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(ExtractionJobRun, RefusesDamageTheCheckFindsBeforeWritingAnything)
{
    Make(fourCompressibleFiles());
    std::string bytes = bytes_;
    // data[3] is D.BIN, the stored entry, so one flipped bit breaks its stored checksum without
    // touching any deflate stream.
    bytes[offsets_.data[3] + 2] ^= 1; // the stored entry's checksum no longer holds
    test::WriteFile(archive, bytes);
    FollowingControl control;
    const ExtractionResult result = Run(control);
    ASSERT_EQ(result.damage.size(), 1u);
    EXPECT_NE(result.damage[0].find("entry 4 (D.BIN): the checksum of its data is wrong"), std::string::npos);
    // The damage found during the check stops the job before the output directory is created.
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(ExtractionJobRun, NamesThatPickNothingStopItBeforeAnythingIsWritten)
{
    Make(fourCompressibleFiles());
    FollowingControl control;
    const ExtractionResult result = RunExtraction(
        {archive, std::nullopt}, EntrySelection::Names({"C.TXT", "nope"}), out.string(), {}, control);
    // Only the name that matched nothing is listed; C.TXT, which did match, is not written either.
    EXPECT_EQ(result.missing, std::vector<std::string> {"nope"});
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(ExtractionJobRun, AnArchiveChangedSinceAWindowShowedItIsRefused)
{
    Make(fourCompressibleFiles());
    // The fingerprint of the first archive stands for what a window showed; Make then rewrites the
    // file with different entries.
    const std::uint64_t shown = EntriesFingerprint(ArchiveReader(archive));
    Make({{"OTHER.TXT", "other"}});
    FollowingControl control;
    const ExtractionResult result
        = RunExtraction({archive, shown}, EntrySelection::All(), out.string(), {}, control);
    ASSERT_TRUE(result.failure);
    // The job fails with this message instead of extracting the replaced archive.
    EXPECT_EQ(*result.failure, archive + " has changed since it was opened; open it again");
}

TEST(HeaderTexts, OfEveryLayoutTakeWhatItHasAndDefaultsForTheRest)
{
    TempDir dir;
    test::MakerOptions options;
    options.description = "pack";
    options.version = 7;
    options.priority = 9;
    options.author = "me";
    for (const ArchiveLayout layout : test::kAllLayouts) {
        SCOPED_TRACE(test::NameOf(layout));
        test::WriteFile(dir / "x.pod", test::MakeArchive(layout, {{"A", "a"}}, options));
        const ArchiveReader reader(dir / "x.pod");
        // Defaults are given in the order description, version, priority, author, and a fifth one
        // that the test does not check.
        const HeaderTexts texts = HeaderTextsOf(reader, {"d", "v", "p", "a", "c"});
        // POD3, POD4 and POD5 carry all four checked texts; POD6 gives only the version; EPD gives
        // the description and version; every other layout gives only the description.
        const bool pod3Like
            = layout == ArchiveLayout::POD3 || layout == ArchiveLayout::POD4 || layout == ArchiveLayout::POD5;
        EXPECT_EQ(texts.description, layout == ArchiveLayout::POD6 ? "d" : "pack");
        EXPECT_EQ(texts.version,
                  pod3Like || layout == ArchiveLayout::POD6 || layout == ArchiveLayout::EPD ? "7" : "v");
        EXPECT_EQ(texts.priority, pod3Like ? "9" : "p");
        EXPECT_EQ(texts.author, pod3Like ? "me" : "a");
    }
    test::WriteFile(dir / "not.pod", "hello, world");
    // A file that is no archive throws an Error rather than yielding the defaults.
    EXPECT_THROW(HeaderTextsOf(ArchiveReader(dir / "not.pod")), Error);
}

} // namespace
} // namespace morvane
