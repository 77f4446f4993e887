/*
 * Builds archives of every POD-family layout with the test maker, then reads them with
 * ArchiveReader, checks them with VerifyArchive and extracts them with ExtractEntries. Sound
 * archives must give back each file byte for byte, with header fields and per-entry checksum
 * states that match their layout. Damaged archives are made by patching the made bytes at the
 * places MadeOffsets reports; verification must name the damage, and extraction must refuse before
 * writing anything. Further tests cover when a whole-file header checksum is judged, bytes not
 * taken for an archive, header edits refused outside POD3, a stream that inflates past its claim,
 * and inflated contents kept by a check within a budget.
 */
#include "archive/ArchiveCommands.h"
#include "archive/ArchiveReader.h"
#include "archive/BoundedInflater.h"
#include "archive/Extraction.h"
#include "archive/LayoutTable.h"
#include "archive/Verification.h"

#include "ArchiveBytes.h"
#include "ArchiveMaker.h"
#include "Pod3Presets.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

namespace morvane {
namespace {

namespace fs = std::filesystem;
using test::MadeFile;
using test::MakeArchive;
using test::MakerOptions;
using test::PutLE32;
using test::TempDir;
using test::WriteFile;

// Collects an entry's contents by appending each chunk ReadContents hands to the callback, so an
// empty entry gives an empty string. Anything ReadContents throws reaches the caller; the last
// test relies on this to see an InflateError.
std::string contentsOf(ArchiveReader &reader, const ArchiveEntry &entry)
{
    std::string data;
    reader.ReadContents(entry, [&](const char *bytes, std::size_t n) { data.append(bytes, n); });
    return data;
}

// Damage messages are matched by a part rather than whole, so a test pins the wording that
// matters. An empty list of lines gives false.
bool anyContains(const std::vector<std::string> &lines, const std::string &part)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string &line) { return line.find(part) != std::string::npos; });
}

// A text file, a larger file that compresses well, an empty one and a name in Windows-1252.
std::vector<MadeFile> familyFiles(bool compress)
{
    // About 4000 lines that repeat almost word for word, so the file deflates well and, when
    // compressed, its stored size is well below its original size.
    std::string large;
    for (int i = 0; i < 4000; ++i)
        large += "line " + std::to_string(i) + " of a file that repeats itself\n";
    // Fields are name, data, time and compress flag. The empty file covers entries of size zero,
    // the distinct times make a swapped FileTimeOf show, and the fourth file is never compressed,
    // whatever the argument.
    return {{"DATA\\FIRST.TXT", "first file's bytes", 1262304000, compress},
            {"DATA\\SECOND.BIN", large, 1577836800, compress},
            {"EMPTY.DAT", "", 1704067200, compress},
            {"\x80uvre.txt", "euro", 1704067200, false}};
}

// Built positionally in the instantiation below: {POD4, true, false, true} is a compressed POD4
// whose checksums cover the original bytes. The flags default to false, so a case of one field
// names only its layout.
struct LayoutCase
{
    ArchiveLayout layout;
    bool compress = false;
    bool zlibWrapper = false;
    bool checksumOfOriginal = false;
};

// Appends one suffix per flag that is set, so POD5 with all three flags is named the layout's name
// followed by "CompressedZlibChecksumOfOriginal". Each combination gives its own name, which
// parameterised test names need.
std::string layoutCaseName(const testing::TestParamInfo<LayoutCase> &info)
{
    return std::string(test::NameOf(info.param.layout)) + (info.param.compress ? "Compressed" : "")
        + (info.param.zlibWrapper ? "Zlib" : "")
        + (info.param.checksumOfOriginal ? "ChecksumOfOriginal" : "");
}

// Each parameter is one layout with one set of maker options; the test checks the header,
// verification and every entry of an archive that has no damage.
class SoundFamilyArchive : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(SoundFamilyArchive, IsReadVerifiedAndGivesEveryFileByteForByte)
{
    const LayoutCase &c = GetParam();
    TempDir dir;
    const std::string path = dir / "family.POD";
    MakerOptions options;
    options.zlibWrapper = c.zlibWrapper;
    options.checksumOfOriginal = c.checksumOfOriginal;
    const std::vector<MadeFile> files = familyFiles(c.compress);
    WriteFile(path, MakeArchive(c.layout, files, options));

    ArchiveReader reader(path);
    // Nothing below means anything unless the reader found the entries; the reader's problems are
    // printed on failure.
    ASSERT_TRUE(reader.Readable()) << testing::PrintToString(reader.Problems());
    EXPECT_EQ(reader.DamageCount(), 0u) << testing::PrintToString(reader.Damage());
    const ArchiveHeader &header = reader.Header();
    EXPECT_EQ(LayoutName(header.layout), test::NameOf(c.layout));
    const bool hasDescription = c.layout != ArchiveLayout::POD6;
    EXPECT_EQ(header.hasDescription, hasDescription);
    if (hasDescription) {
        EXPECT_EQ(header.description, options.description);
    }
    const bool pod3Header = c.layout == ArchiveLayout::POD3 || c.layout == ArchiveLayout::POD4
        || c.layout == ArchiveLayout::POD5;
    EXPECT_EQ(header.hasAuthorAndCopyright, pod3Header);
    if (pod3Header) {
        EXPECT_EQ(header.author, options.author);
        EXPECT_EQ(header.copyright, options.copyright);
        EXPECT_EQ(header.priority, options.priority);
    } else {
        EXPECT_FALSE(header.priority.has_value());
    }
    // POD1 and POD2 have no version field; all other layouts give back the maker's version.
    if (c.layout == ArchiveLayout::POD1 || c.layout == ArchiveLayout::POD2)
        EXPECT_FALSE(header.version.has_value());
    else
        EXPECT_EQ(header.version, options.version);
    // POD5's next archive and POD6's chain.
    EXPECT_EQ(header.nextArchive.has_value(),
              c.layout == ArchiveLayout::POD5 || c.layout == ArchiveLayout::POD6);
    if (header.nextArchive) {
        EXPECT_EQ(*header.nextArchive, options.nextArchive);
    }

    // Verification with default options must pass with no problems listed for every case here.
    const Verification verification = VerifyArchive(reader, {});
    EXPECT_TRUE(verification.passed) << testing::PrintToString(verification.problems);
    // None of them is laid out as this program writes (another layout, or POD3 with Unix times).
    EXPECT_FALSE(VerifyArchive(reader, {true}).passed);

    // The reader must list the entries in the order the maker wrote them, one per file.
    const std::vector<ArchiveEntry> &entries = reader.Entries();
    ASSERT_EQ(entries.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].name);
        EXPECT_EQ(entries[i].name, files[i].name);
        EXPECT_EQ(entries[i].originalSize, files[i].data.size());
        EXPECT_EQ(contentsOf(reader, entries[i]), files[i].data);
        // A file asked to be compressed is deflated only in POD4, POD5 and POD6; in the other
        // layouts it is stored as is, so its stored size equals its data size.
        const bool compressed = files[i].compress
            && (c.layout == ArchiveLayout::POD4 || c.layout == ArchiveLayout::POD5
                || c.layout == ArchiveLayout::POD6);
        EXPECT_EQ(entries[i].compressed, compressed ? Compression::Deflate : Compression::None);
        if (!compressed) {
            EXPECT_EQ(entries[i].storedSize, files[i].data.size());
        }
        // Every layout except POD1 and POD6 keeps a time for each entry; there FileTimeOf must
        // give nothing rather than a zero.
        const bool timed = c.layout != ArchiveLayout::POD1 && c.layout != ArchiveLayout::POD6;
        EXPECT_EQ(reader.FileTimeOf(entries[i]),
                  timed ? std::optional<std::int64_t>(files[i].time) : std::nullopt);
        // POD1 and POD6 have no per-entry checksum, EPD's is read but not judged, and every other
        // layout must find the checksum matching.
        switch (c.layout) {
        case ArchiveLayout::POD1:
        case ArchiveLayout::POD6:
            EXPECT_EQ(entries[i].check, ChecksumState::Absent);
            break;
        case ArchiveLayout::EPD:
            EXPECT_EQ(entries[i].check, ChecksumState::NotJudged);
            break;
        default:
            EXPECT_EQ(entries[i].check, ChecksumState::Matches);
            // Only a compressed entry with data has two sets of bytes a checksum could cover, so
            // only there is the cover checked against the maker's option.
            if (compressed && files[i].data.size() != 0) {
                EXPECT_EQ(entries[i].cover,
                          c.checksumOfOriginal ? EntryChecksumCover::OriginalBytes
                                               : EntryChecksumCover::StoredBytes);
            }
        }
    }
}

// Thirteen cases: every layout uncompressed, and the compressing layouts with the zlib wrapper and
// the checksum-of-original option in several combinations.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SoundFamilyArchive,
    testing::Values(LayoutCase {ArchiveLayout::POD1}, LayoutCase {ArchiveLayout::POD2},
                    LayoutCase {ArchiveLayout::POD3}, LayoutCase {ArchiveLayout::POD4},
                    LayoutCase {ArchiveLayout::POD4, true}, LayoutCase {ArchiveLayout::POD4, true, true},
                    LayoutCase {ArchiveLayout::POD4, true, false, true},
                    LayoutCase {ArchiveLayout::POD5, true},
                    LayoutCase {ArchiveLayout::POD5, true, true, true}, LayoutCase {ArchiveLayout::POD6},
                    LayoutCase {ArchiveLayout::POD6, true, true}, LayoutCase {ArchiveLayout::POD6, true},
                    LayoutCase {ArchiveLayout::EPD}),
    layoutCaseName);

// Damage to an archive of some layout, and what verify must say about it.
struct FamilyDamage
{
    // The test's name; the instantiation below passes it straight to gtest.
    std::string name;
    ArchiveLayout layout;
    bool compress;
    bool checksums;
    // Patches the made bytes in place, given the offsets the maker reported for that archive.
    std::function<void(std::string &, const test::MadeOffsets &)> damage;
    std::string expected; // part of a damage message
    bool readable; // the entries can still be found (the damage is in their bytes)
};

class DamagedFamilyArchive : public testing::TestWithParam<FamilyDamage>
{
};

// The archive is made with or without checksums as the case asks, damaged, and written before it
// is opened, so the reader sees only the damaged file.
TEST_P(DamagedFamilyArchive, IsNamedByVerifyAndNothingIsExtracted)
{
    const FamilyDamage &c = GetParam();
    TempDir dir;
    const std::string path = dir / "damaged.POD";
    MakerOptions options;
    options.checksums = c.checksums;
    test::MadeOffsets offsets;
    std::string bytes = MakeArchive(c.layout, familyFiles(c.compress), options, &offsets);
    c.damage(bytes, offsets);
    WriteFile(path, bytes);

    ArchiveReader reader(path);
    // Damage to an entry's bytes leaves the directory usable; damage to the structure leaves the
    // reader without entries.
    EXPECT_EQ(reader.Readable(), c.readable);
    const Verification verification = VerifyArchive(reader, {});
    EXPECT_FALSE(verification.passed);
    EXPECT_TRUE(anyContains(verification.problems, c.expected))
        << testing::PrintToString(verification.problems);
    // Extraction is tried only when entries can be listed, and must throw DamagedArchive before
    // the first folder is made.
    if (c.readable) {
        ExtractionObserver observer;
        EXPECT_THROW(ExtractEntries(reader, dir / "out", AllEntries(reader), {}, observer), DamagedArchive);
        // The first two files sit in DATA, so that folder appears as soon as extraction writes
        // anything.
        EXPECT_FALSE(fs::exists(fs::path(dir / "out") / "DATA"));
    }
}

// Entry indices are zero-based here, while the messages count from one: index 1 is "entry 2".
constexpr std::uint32_t kSecond = 1; // the large entry

// Each case names a layout, whether the files are compressed, whether checksums are written, the
// patch, the expected message part and whether the entries stay readable.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFamilyArchive,
    testing::Values(
        FamilyDamage {"CorruptStream", ArchiveLayout::POD4, true, false,
                      [](std::string &b, const test::MadeOffsets &o) {
                          // Thirty bytes inside the second file's deflated stream are overwritten,
                          // which breaks the stream without touching the directory.
                          for (std::uint32_t i = 10; i < 40; ++i)
                              b[o.data[kSecond] + i] = static_cast<char>(0xFF);
                      },
                      "entry 2 (DATA\\SECOND.BIN): its compressed data", true},
        FamilyDamage {
            "StreamShorterThanItsClaim", ArchiveLayout::POD5, true, false,
            [](std::string &b, const test::MadeOffsets &o) { PutLE32(b, o.entries[kSecond] + 12, 1000000); },
            "not the 1000000 it claims", true},
        FamilyDamage {
            "StreamLongerThanItsClaim", ArchiveLayout::POD6, true, false,
            [](std::string &b, const test::MadeOffsets &o) { PutLE32(b, o.entries[kSecond] + 12, 100); },
            "inflates to more than the 100 bytes it claims", true},
        FamilyDamage {"EntryChecksum", ArchiveLayout::POD2, false, true,
                      [](std::string &b, const test::MadeOffsets &o) { b[o.data[0]] ^= 1; },
                      "entry 1 (DATA\\FIRST.TXT): the checksum of its data is wrong", true},
        FamilyDamage {"HeaderChecksumOverTheWholeFile", ArchiveLayout::POD2, false, true,
                      [](std::string &b, const test::MadeOffsets &o) { b[o.data[0]] ^= 1; },
                      "the checksum of the header", true},
        FamilyDamage {"CompressedEntryChecksum", ArchiveLayout::POD4, true, true,
                      [](std::string &b, const test::MadeOffsets &o) { b[o.entries[0] + 24] ^= 1; },
                      "entry 1 (DATA\\FIRST.TXT): the checksum of its data is wrong", true},
        FamilyDamage {
            "DataOverlapsTheDirectory", ArchiveLayout::POD6, false, false,
            [](std::string &b, const test::MadeOffsets &o) { PutLE32(b, o.entries[0] + 8, o.directory); },
            ") overlaps the directory", true},
        FamilyDamage {"DataOverlapsAnother", ArchiveLayout::EPD, false, false,
                      [](std::string &b, const test::MadeOffsets &o) {
                          // Entry 4's data offset is moved ten bytes into entry 2's data, so their
                          // byte ranges overlap.
                          PutLE32(b, o.entries[3] + 68, o.data[kSecond] + 10);
                      },
                      "overlaps the data of entry 2", true},
        FamilyDamage {
            "DataPastTheEnd", ArchiveLayout::POD4, false, false,
            [](std::string &b, const test::MadeOffsets &o) { PutLE32(b, o.entries[0] + 4, 0x7FFFFFFF); },
            "entry 1 (DATA\\FIRST.TXT): its data (2147483647 bytes", false},
        FamilyDamage {"DataInTheHeader", ArchiveLayout::POD5, false, false,
                      [](std::string &b, const test::MadeOffsets &o) { PutLE32(b, o.entries[0] + 8, 300); },
                      "lies outside the contents, which run from 368", false},
        FamilyDamage {"NameWithoutZero", ArchiveLayout::EPD, false, false,
                      [](std::string &b, const test::MadeOffsets &o) {
                          // The first 64 bytes of entry 1's record become letters, leaving its
                          // name without a terminating zero.
                          std::fill_n(b.begin() + o.entries[0], 64, 'A');
                      },
                      "entry 1: its name", false},
        FamilyDamage {"NameOffsetOutside", ArchiveLayout::POD2, false, false,
                      [](std::string &b, const test::MadeOffsets &o) { PutLE32(b, o.entries[2], 5000000); },
                      "entry 3: its name offset 5000000 lies outside the names block", false},
        FamilyDamage {"DirectoryPastTheEnd", ArchiveLayout::POD6, false, false,
                      [](std::string &b, const test::MadeOffsets &) { PutLE32(b, 4, 0x10000000); },
                      "runs past the end of the file", false},
        FamilyDamage {"AuditRecordsPastTheEnd", ArchiveLayout::POD2, false, false,
                      [](std::string &b, const test::MadeOffsets &) { PutLE32(b, 92, 0x01000000); },
                      "audit records", true},
        FamilyDamage {"StoredAndOriginalSizesDisagree", ArchiveLayout::POD4, false, false,
                      [](std::string &b, const test::MadeOffsets &o) { PutLE32(b, o.entries[0] + 12, 5); },
                      "it is not compressed, yet its stored size 18 differs from its original size 5", true},
        FamilyDamage {"TruncatedHeader", ArchiveLayout::POD5, false, false,
                      [](std::string &b, const test::MadeOffsets &) { b.resize(300); },
                      "too short for a POD5 header: 300 bytes, 368 needed", false}),
    [](const auto &info) { return info.param.name; });

// POD2's header checksum covers the whole file: a listing leaves it to a verification.
TEST(FamilyChecksums, AWholeFileChecksumIsCheckedByVerificationNotByListing)
{
    // The POD2 archive is made with default options, so checksums are written and the header's
    // checksum covers the whole file.
    TempDir dir;
    test::MadeOffsets offsets;
    std::string bytes = MakeArchive(ArchiveLayout::POD2, familyFiles(false), {}, &offsets);
    // One bit of the second file's data is flipped: only the whole-file header checksum can notice
    // it in this test.
    bytes[offsets.data[1]] ^= 1;
    WriteFile(dir / "p.POD", bytes);

    // Checking only until unreadable leaves the header checksum NotChecked and reports no damage.
    ArchiveReader listing(dir / "p.POD", ArchiveCheck::UntilUnreadable);
    EXPECT_EQ(listing.Header().headerCheck, ChecksumState::NotChecked);
    EXPECT_EQ(listing.DamageCount(), 0u);

    // The default check reads the whole file and finds that the header checksum does not match.
    ArchiveReader checking(dir / "p.POD");
    EXPECT_EQ(checking.Header().headerCheck, ChecksumState::DoesNotMatch);
    EXPECT_TRUE(anyContains(checking.Damage(), "the checksum of the header"))
        << testing::PrintToString(checking.Damage());
}

// Each seed gives the same 4096 bytes on every run, so a failing seed can be repeated; the reader
// must give exactly one message.
TEST(FamilyDetection, RandomBytesAreNoArchiveOfTheFamily)
{
    TempDir dir;
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        std::mt19937 random(seed);
        std::string bytes(4096, '\0');
        for (char &c : bytes)
            c = static_cast<char>(random());
        const std::string path = dir / ("random" + std::to_string(seed));
        WriteFile(path, bytes);
        ArchiveReader reader(path);
        EXPECT_FALSE(reader.Readable());
        ASSERT_EQ(reader.Damage().size(), 1u);
        EXPECT_NE(reader.Damage()[0].find("not an archive of the POD family"), std::string::npos)
            << reader.Damage()[0];
    }
}

TEST(FamilyDetection, APod1WhoseStructureIsNotPlausibleIsNoArchive)
{
    TempDir dir;
    // Each patch alone, on an otherwise sound POD1, must make the reader refuse the file as no
    // archive of the family instead of reporting damage.
    const std::vector<std::pair<std::string, std::function<void(std::string &, const test::MadeOffsets &)>>>
        cases
        = {{"name with a control character", [](std::string &b, const auto &o) { b[o.entries[0]] = '\x01'; }},
           {"name without its zero",
            [](std::string &b, const auto &o) { std::fill_n(b.begin() + o.entries[0], 32, 'A'); }},
           {"data past the end",
            [](std::string &b, const auto &o) { PutLE32(b, o.entries[1] + 32, 0x01000000); }},
           {"data in the directory",
            [](std::string &b, const auto &o) { PutLE32(b, o.entries[0] + 36, 84); }},
           {"count past the end", [](std::string &b, const auto &) { PutLE32(b, 0, 1000); }},
           {"data shared", [](std::string &b, const auto &o) { PutLE32(b, o.entries[3] + 36, o.data[1]); }}};
    for (const auto &[what, damage] : cases) {
        SCOPED_TRACE(what);
        test::MadeOffsets offsets;
        // A fresh archive is made for each case, so the patches never combine.
        std::string bytes = MakeArchive(ArchiveLayout::POD1, familyFiles(false), {}, &offsets);
        damage(bytes, offsets);
        WriteFile(dir / "p.POD", bytes);
        ArchiveReader reader(dir / "p.POD");
        EXPECT_FALSE(reader.Readable());
        EXPECT_TRUE(anyContains(reader.Damage(), "not an archive of the POD family"))
            << testing::PrintToString(reader.Damage());
    }
}

// Every layout except POD3 is tried.
TEST(FamilyDetection, HeaderEditsStayForPod3)
{
    TempDir dir;
    for (const ArchiveLayout layout : test::kAllLayouts) {
        if (layout == ArchiveLayout::POD3)
            continue;
        SCOPED_TRACE(test::NameOf(layout));
        const std::string path = dir / "other.POD";
        const std::string bytes = MakeArchive(layout, familyFiles(false));
        WriteFile(path, bytes);
        // Reading and editing the header both throw NotPod3Error for these layouts, even with an
        // editor that returns true.
        EXPECT_THROW(ReadArchiveHeader(path), NotPod3Error);
        EXPECT_THROW(EditArchiveHeader(path, [](HeaderTexts &) { return true; }), NotPod3Error);
        // The refused edit must leave the file byte for byte as it was.
        EXPECT_EQ(test::ReadFile(path), bytes);
    }
}

// A small stream that inflates to far more than the file holds: stopped at its claim, and
// nothing extracted.
TEST(FamilyBomb, IsDamageFoundWithoutInflatingPastItsClaim)
{
    TempDir dir;
    // 64 MiB of zeros deflates to under 1 MiB, as the assert below requires, so a small file holds
    // a large stream.
    const std::string zeros(64u << 20, '\0');
    // With a claim of 1000 the inflater must stop just past it; with the largest claim the stream
    // inflates whole, to 67108864 bytes, which still differs from the claim.
    for (const std::uint32_t claimed : {1000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(claimed);
        test::MadeOffsets offsets;
        std::string bytes
            = MakeArchive(ArchiveLayout::POD4, {{"BOMB.BIN", zeros, 1262304000, true}}, {}, &offsets);
        ASSERT_LT(bytes.size(), 1u << 20);
        // The patched field holds the size the stream claims to inflate to, which the expected
        // messages quote.
        PutLE32(bytes, offsets.entries[0] + 12, claimed);
        // The checksums no longer cover what the header says: leave them out.
        PutLE32(bytes, 4, 0);
        PutLE32(bytes, 268, 0);
        PutLE32(bytes, offsets.entries[0] + 24, 0);
        WriteFile(dir / "bomb.POD", bytes);
        ArchiveReader reader(dir / "bomb.POD");
        ASSERT_TRUE(reader.Readable());
        const Verification verification = VerifyArchive(reader, {});
        EXPECT_FALSE(verification.passed);
        EXPECT_TRUE(anyContains(verification.problems,
                                claimed == 1000u ? "inflates to more than the 1000 bytes"
                                                 : "inflates to 67108864 bytes, not the"))
            << testing::PrintToString(verification.problems);
        ExtractionObserver observer;
        EXPECT_THROW(ExtractEntries(reader, dir / "out", AllEntries(reader), {}, observer), DamagedArchive);
        // Extraction is refused before BOMB.BIN is made, so no part of the inflated zeros reaches
        // the disk.
        EXPECT_FALSE(fs::exists(fs::path(dir / "out") / "BOMB.BIN"));
    }
}

// What the check inflates is kept for reading only within the budget and only for the wanted
// entries: the kept entry is still read whole after its stored bytes are overwritten on disk,
// the others are read (and found corrupt) from the file again.
TEST(FamilyArchive, CheckKeepsInflatedContentsOnlyWithinItsBudget)
{
    // 300 KiB of random bytes hardly compress, and the entry is stored uncompressed.
    std::string incompressible(300 * 1024, '\0');
    std::mt19937 random(7);
    for (char &c : incompressible)
        c = static_cast<char>(random());
    const std::vector<MadeFile> files = familyFiles(true);
    const std::string &first = files[0].data;
    const std::string &second = files[1].data;
    // wanted holds one flag per entry index; the budget is in inflated bytes; firstKept and
    // secondKept say which contents must still read after the disk is overwritten.
    struct Case
    {
        std::string name;
        std::vector<bool> wanted;
        std::uint64_t budget;
        bool firstKept;
        bool secondKept;
        bool droppedAfterTheCheck = false;
    };
    // With a budget of second.size(), the first entry is kept and leaves second.size() minus
    // first.size() bytes, less than the second needs, so the second is read from the file. An
    // empty wanted list keeps nothing, even with 1 GiB.
    const std::vector<Case> cases {
        {"both fit", {true, true, true}, first.size() + second.size(), true, true},
        {"the second is over the rest of the budget", {true, true, true}, second.size(), true, false},
        {"only the second is wanted", {false, true, false}, first.size() + second.size(), false, true},
        {"nothing kept", {}, 1u << 30, false, false},
        {"both kept, then dropped", {true, true, true}, 1u << 30, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "kept.POD4";
        test::MadeOffsets offsets;
        // The large incompressible entry last, so that the reader's last block holds none of
        // the compressed entries' bytes.
        const std::string bytes = MakeArchive(
            ArchiveLayout::POD4, {files[0], files[1], {"LAST.BIN", incompressible, 1262304000, false}}, {},
            &offsets);
        WriteFile(path, bytes);
        ArchiveReader reader(path);
        ASSERT_TRUE(reader.Readable());
        // Set before CheckData, since the check's inflating is where the kept contents come from.
        reader.KeepInflated(c.wanted, c.budget);
        ASSERT_TRUE(reader.CheckData());
        if (c.droppedAfterTheCheck)
            reader.DropKeptContents();
        ASSERT_EQ(reader.DamageCount(), 0u) << testing::PrintToString(reader.Damage());
        {
            std::fstream file(test::PathOf(path), std::ios::binary | std::ios::in | std::ios::out);
            for (const std::uint32_t entry : {0u, 1u}) {
                file.seekp(offsets.data[entry]);
                const std::string garbage(offsets.storedSizes[entry], '\xFF');
                file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
            }
            ASSERT_TRUE(file.flush());
        }
        const std::vector<ArchiveEntry> &entries = reader.Entries();
        // Kept contents must come back whole once; the read after it goes to the file and must
        // fail to inflate, as it must at once for an entry that was not kept.
        for (const auto &[index, kept] : {std::pair {0u, c.firstKept}, std::pair {1u, c.secondKept}}) {
            SCOPED_TRACE(index);
            if (kept) {
                EXPECT_EQ(contentsOf(reader, entries[index]), files[index].data);
            }
            // Read from the file: the kept copy is given up once read.
            EXPECT_THROW(contentsOf(reader, entries[index]), InflateError);
        }
    }
}

} // namespace
} // namespace morvane
