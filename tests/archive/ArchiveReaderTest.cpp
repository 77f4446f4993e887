/*
 * Tests ArchiveReader, mostly on POD3 archives crafted byte by byte, also on archives made by
 * MakeArchive and by CreateArchive from a response list. The tests cover entry fields, reading
 * data with ReadData in any order across the reader's read-ahead blocks, and how the reader sorts
 * what it finds. NotAnArchive marks foreign files; damage makes entries unreadable; notes on
 * differences from the way the program writes POD3 appear only after CheckConformance. Many cases
 * patch 32-bit little-endian fields of twoFileArchive at the offsets given in its comment. Further
 * tests check how labels shorten long names and decode stored name bytes.
 */
#include "archive/ArchiveReader.h"
#include "CaseName.h"
#include "archive/ArchiveCommands.h"
#include "archive/PodTimestamp.h"
#include "platform/Errors.h"
#include "text/PrintableText.h"

#include "ArchiveMaker.h"
#include "EntryContents.h"
#include "Pod3Presets.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace morvane {
namespace {

using test::PrintTo;

using test::ContentsOf;
using test::CraftArchive;
using test::PutLE32;
using test::TempDir;
using test::WriteFile;

// Two files of 5 and 10 bytes: data at 288 and 293, directory at 303 (entries at 303 and 323),
// names block at 343 ("A.BIN\0SUB\B.BIN\0", 16 bytes), 359 bytes in all.
std::string twoFileArchive()
{
    return CraftArchive({{"A.BIN", "12345"}, {"SUB\\B.BIN", "abcdefghij"}});
}

TEST(ArchiveReader, ReadsEveryEntryOfASoundArchive)
{
    TempDir dir;
    const std::string path = dir / "two.POD";
    WriteFile(path, twoFileArchive());

    ArchiveReader reader(path);
    EXPECT_TRUE(reader.Problems().empty());
    EXPECT_EQ(reader.EntryCount(), 2u);
    const auto &entries = reader.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "A.BIN");
    // Data starts right after the 288-byte header.
    EXPECT_EQ(entries[0].dataOffset, 288u);
    EXPECT_EQ(entries[0].storedSize, 5u);
    EXPECT_EQ(entries[0].originalSize, 5u);
    EXPECT_EQ(entries[1].name, "SUB\\B.BIN");
    EXPECT_EQ(entries[1].index, 1u);
    // Crafted POD3 entries carry no checksum.
    EXPECT_EQ(entries[1].check, ChecksumState::Absent);
    // 293 = 288 + the 5 bytes of A.BIN.
    EXPECT_EQ(entries[1].dataOffset, 293u);
    EXPECT_EQ(ContentsOf(reader, entries[0]), "12345");
    EXPECT_EQ(ContentsOf(reader, entries[1]), "abcdefghij");
}

TEST(ArchiveReader, AnEmptyArchiveHasNoEntriesAndNoProblems)
{
    TempDir dir;
    WriteFile(dir / "empty.POD", CraftArchive({}));
    ArchiveReader reader(dir / "empty.POD");
    EXPECT_TRUE(reader.Problems().empty());
    EXPECT_TRUE(reader.Entries().empty());
}

TEST(ArchiveReader, GivesBackWhatTheBuildStored)
{
    TempDir dir;
    // A fixed time zone makes FormatTime's text independent of the machine running the test.
    test::ScopedTimeZone utc("UTC0");
    std::filesystem::create_directory(dir.Path() / "deep");
    const std::vector<std::pair<std::string, std::string>> files = {
        {"first.bin", test::PatternBytes(70000, 3)}, // more than one read chunk
        {"deep/empty", ""},
        {"deep/x y.txt", "spaces kept"},
    };
    std::string list;
    for (const auto &[name, data] : files) {
        WriteFile(dir / name, data);
        test::SetModificationTime(dir / name, 1268641800); // 2010-03-15 08:30:00 UTC
        std::string line = name;
        // The list uses backslash separators and CRLF line ends, and the archive keeps those
        // backslash names.
        std::replace(line.begin(), line.end(), '/', '\\');
        list += line + "\r\n";
    }
    WriteFile(dir / "list.txt", list);
    CreateArchive(dir / "list.txt", dir / "list.POD", HeaderTexts {});

    ArchiveReader reader(dir / "list.POD");
    EXPECT_TRUE(reader.Problems().empty()) << reader.Problems().front();
    const auto &entries = reader.Entries();
    ASSERT_EQ(entries.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].first);
        // The stored size equals the file's length, so these entries are not compressed.
        EXPECT_EQ(entries[i].storedSize, files[i].second.size());
        EXPECT_EQ(ContentsOf(reader, entries[i]), files[i].second);
        EXPECT_EQ(reader.FormatTime(entries[i]), "2010-03-15 08:30:00");
    }
    EXPECT_EQ(entries[2].name, "deep\\x y.txt");
}

// The message names the archive, where and why; whoever reads the entry names the entry.
TEST(ArchiveReader, ADataReadCutShortIsAReadError)
{
    TempDir dir;
    const std::string path = dir / "two.POD";
    WriteFile(path, twoFileArchive());
    ArchiveReader reader(path);
    // The reader was opened on the whole file; cutting it to 295 leaves only 2 of entry 2's bytes
    // (293..302), so the read fails at 295.
    std::filesystem::resize_file(path, 295);
    try {
        ContentsOf(reader, reader.Entries()[1]);
        FAIL() << "no error";
    } catch (const Error &error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot read " + path
                      + " at offset 295: the file ends there (it was shortened since it was opened)");
    }
}

// Entries of these sizes lie before, across and beyond the edges of the blocks the reader reads
// ahead (256 KiB), so that each row reads some entry from a block filled for another.
struct DataOrderCase
{
    const char *name;
    std::vector<std::size_t> readOrder;
};

class EntryData : public testing::TestWithParam<DataOrderCase>
{
};

TEST_P(EntryData, IsEveryEntrysOwnBytesInAnyReadingOrder)
{
    constexpr std::size_t kBlock = 256 * 1024;
    // Zero, tiny, just under, exactly and just over a block, several blocks and a 2-byte tail,
    // placed one after another.
    const std::vector<std::size_t> sizes = {0, 1, kBlock - 300, 700, kBlock, kBlock + 1, 3 * kBlock + 5, 2};
    std::vector<test::CraftedEntry> files;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        std::string data(sizes[i], '\0');
        for (std::size_t k = 0; k < data.size(); ++k)
            data[k] = static_cast<char>('a' + (k * 7 + i * 13) % 26);
        files.push_back({"F" + std::to_string(i), data});
    }
    TempDir dir;
    const std::string path = dir / "blocks.POD";
    WriteFile(path, CraftArchive(files));

    ArchiveReader reader(path);
    ASSERT_TRUE(reader.Problems().empty());
    for (const std::size_t i : GetParam().readOrder) {
        SCOPED_TRACE(i);
        std::size_t pieces = 0;
        std::string data;
        // The callback may be called several times; pieces counts the calls and data joins them.
        reader.ReadData(reader.Entries()[i], [&](const char *bytes, std::size_t n) {
            ++pieces;
            data.append(bytes, n);
        });
        EXPECT_EQ(data, files[i].data);
        // A file that a block can hold is written with one call, whatever was read before it.
        if (sizes[i] > 0 && sizes[i] <= kBlock) {
            EXPECT_EQ(pieces, 1u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ArchiveReader, EntryData,
                         testing::Values(DataOrderCase {"InArchiveOrder", {0, 1, 2, 3, 4, 5, 6, 7}},
                                         DataOrderCase {"Backwards", {7, 6, 5, 4, 3, 2, 1, 0}},
                                         DataOrderCase {"SkippingAndRepeating", {3, 1, 6, 6, 2, 3, 7, 4}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ArchiveReader, AFileThatCannotBeOpenedIsAnError)
{
    TempDir dir;
    EXPECT_THROW(ArchiveReader(dir / "missing.POD"), Error);
}

// What keeps a file from being an archive at all, whatever its layout would be.
struct NotAnArchiveCase
{
    std::string label;
    std::function<void(std::string &)> make;
    std::string problem;
};

class NotAnArchive : public testing::TestWithParam<NotAnArchiveCase>
{
};

TEST_P(NotAnArchive, IsToldApartFromADamagedArchive)
{
    TempDir dir;
    std::string bytes = twoFileArchive();
    GetParam().make(bytes);
    WriteFile(dir / "x.POD", bytes);
    const ArchiveReader reader(dir / "x.POD");
    // A foreign file is not readable and gets exactly one damage line, starting with the path and
    // the reason.
    EXPECT_TRUE(reader.NotAnArchive());
    EXPECT_FALSE(reader.Readable());
    ASSERT_EQ(reader.Damage().size(), 1u);
    EXPECT_TRUE(reader.Damage()[0].starts_with(dir / "x.POD" + ": " + GetParam().problem))
        << reader.Damage()[0];
}

INSTANTIATE_TEST_SUITE_P(
    ArchiveReader, NotAnArchive,
    testing::Values(
        NotAnArchiveCase {"Empty", [](std::string &b) { b.clear(); },
                          "not an archive of the POD family: the file is empty"},
        NotAnArchiveCase {"WrongSignature", [](std::string &b) { b.replace(0, 4, "pod3"); },
                          "not an archive of the POD family: it starts with the bytes 70 6F 64 33, "
                          "the signature of none"},
        NotAnArchiveCase {"ThreeBytes", [](std::string &b) { b = "POD"; },
                          "not an archive of the POD family: it starts with the bytes 50 4F 44,"}),
    [](const auto &info) { return info.param.label; });

TEST(ArchiveReader, ADamagedArchiveIsNoForeignFile)
{
    TempDir dir;
    std::string bytes = twoFileArchive();
    // Cutting to 100 bytes keeps the signature but loses the rest of the header, so it counts as
    // damage, not a foreign file.
    bytes.resize(100);
    WriteFile(dir / "x.POD", bytes);
    const ArchiveReader reader(dir / "x.POD");
    EXPECT_FALSE(reader.NotAnArchive());
    EXPECT_FALSE(reader.Readable());
}

// How an archive differs from the way this program writes POD3: found only when asked for, as a
// verification does, and never damage.
struct DifferenceCase
{
    std::string label;
    std::function<void(std::string &)> change;
    std::string note;
};

class Pod3Difference : public testing::TestWithParam<DifferenceCase>
{
};

// Directory records are 20 bytes: name offset at +0, size at +4, data offset at +8, timestamp at
// +12.
constexpr std::size_t kEntry1 = 303;
constexpr std::size_t kEntry2 = 323;

TEST_P(Pod3Difference, IsANoteOnlyAVerificationAsksFor)
{
    TempDir dir;
    const std::string path = dir / "different.POD";
    std::string bytes = twoFileArchive();
    GetParam().change(bytes);
    WriteFile(path, bytes);

    ArchiveReader reader(path);
    // Before CheckConformance the differences are not counted as problems.
    EXPECT_EQ(reader.ProblemCount(), 0u) << reader.Problems().front();
    reader.CheckConformance();
    const std::string expected = path + ": " + GetParam().note;
    const auto problems = reader.Problems();
    EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                            [&](const std::string &p) { return p.starts_with(expected); }))
        << "expected: " << expected << "\nfirst found: " << (problems.empty() ? "none" : problems[0]);
    const auto notes = reader.Notes();
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(),
                            [&](const std::string &p) { return p.starts_with(expected); }));
    // Differences are notes only and never add to the damage count.
    EXPECT_EQ(reader.DamageCount(), 0u);
    EXPECT_EQ(reader.Entries().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    ArchiveReader, Pod3Difference,
    testing::Values(
        DifferenceCase {"MarkerNotMinusOne", [](std::string &b) { PutLE32(b, 280, 0); },
                        "the field at offset 280 holds 0, not -1"},
        DifferenceCase {
            "BytesAfterTheNames", [](std::string &b) { b += "xyz"; },
            "the file is 362 bytes long but its names block ends at 359 (directory offset + 20 x entry "
            "count + names size)"},
        DifferenceCase {"NamesOutOfOrder",
                        [](std::string &b) {
                            // Swapping the name offsets gives entry 1 the second name, which
                            // starts at 6 instead of 0.
                            PutLE32(b, kEntry1, 6);
                            PutLE32(b, kEntry2, 0);
                        },
                        "entry 1 (SUB\\B.BIN): its name starts at offset 6 of the names block, not at 0"},
        DifferenceCase {
            "GapInTheNames", [](std::string &b) { PutLE32(b, kEntry2, 7); },
            "entry 2 (UB\\B.BIN): its name starts at offset 7 of the names block, not at 6, right after "
            "the previous name"},
        DifferenceCase {
            "DataNotRightAfterThePrevious", [](std::string &b) { PutLE32(b, kEntry1 + 4, 4); },
            "entry 2 (SUB\\B.BIN): its data starts at offset 293, not at 292, right after the previous "
            "entry's data"},
        DifferenceCase {"DataEndingBeforeTheDirectory", [](std::string &b) { PutLE32(b, kEntry2 + 4, 9); },
                        "the stored data ends at offset 302 but the directory starts at 303"},
        DifferenceCase {"TimestampThatIsNoDate", [](std::string &b) { PutLE32(b, kEntry1 + 12, 0x102A5543); },
                        "entry 1 (A.BIN): its timestamp invalid (0x102A5543) is not a date and time"},
        DifferenceCase {
            "DataAfterTheNames",
            [](std::string &b) {
                // Entry 1 now points to the end of the file, 359, where its 5 bytes are appended.
                PutLE32(b, kEntry1 + 8, static_cast<std::uint32_t>(b.size()));
                b += "12345";
            },
            "entry 1 (A.BIN): its data starts at offset 359, not at 288, right after the header"}),
    [](const auto &info) { return info.param.label; });

TEST(ArchiveReader, AnotherLayoutIsNotedAsOneThisProgramDoesNotWrite)
{
    TempDir dir;
    WriteFile(dir / "x.pod", test::MakeArchive(ArchiveLayout::POD4, {{"A.BIN", "12345"}}));
    ArchiveReader reader(dir / "x.pod");
    reader.CheckConformance();
    // The layout note is the only one for an archive otherwise written as expected.
    ASSERT_EQ(reader.Notes().size(), 1u);
    EXPECT_EQ(reader.Notes()[0],
              dir / "x.pod"
                  + ": it is a POD4 archive, read but not written by this program (it writes POD3)");
}

TEST(ArchiveReader, ReportsEveryProblemNotJustTheFirst)
{
    TempDir dir;
    std::string bytes = twoFileArchive();
    // 1000 bytes run past the file, and name offset 16 equals the names block size, so it points
    // past its end; both are reported.
    PutLE32(bytes, kEntry1 + 4, 1000);
    PutLE32(bytes, kEntry2, 16);
    WriteFile(dir / "bad.POD", bytes);
    const ArchiveReader reader(dir / "bad.POD");
    ASSERT_EQ(reader.Problems().size(), 2u);
    EXPECT_NE(reader.Problems()[0].find("entry 1 (A.BIN): its data (1000 bytes"), std::string::npos);
    EXPECT_NE(reader.Problems()[1].find("entry 2: its name offset 16"), std::string::npos);
}

TEST(ArchiveReader, ListsDamageBeforeTheDifferencesFoundAfterIt)
{
    TempDir dir;
    std::string bytes = twoFileArchive();
    // The marker 7 is a difference, while entry 2 at 290 overlaps entry 1's 288..292 and is
    // damage.
    PutLE32(bytes, 280, 7);
    PutLE32(bytes, kEntry2 + 8, 290);
    WriteFile(dir / "bad.POD", bytes);
    ArchiveReader reader(dir / "bad.POD");
    reader.CheckConformance();
    const auto problems = reader.Problems();
    ASSERT_GE(problems.size(), 2u);
    EXPECT_NE(problems[0].find(
                  "entry 2 (SUB\\B.BIN): its data (10 bytes at offset 290) overlaps the data of entry 1"),
              std::string::npos);
    EXPECT_NE(problems[1].find("offset 280 holds 7"), std::string::npos);
    // Damage is listed first even though CheckConformance ran later, and only the overlap counts
    // as damage.
    EXPECT_EQ(reader.DamageCount(), 1u);
}

TEST(ArchiveReader, StopsAtTheFirstProblemThatHidesTheEntriesWhenAskedTo)
{
    TempDir dir;
    std::string bytes = twoFileArchive();
    // Both data offsets fall inside the header, which gives one problem per entry.
    PutLE32(bytes, kEntry1 + 8, 10);
    PutLE32(bytes, kEntry2 + 8, 10);
    WriteFile(dir / "bad.POD", bytes);

    const ArchiveReader complete(dir / "bad.POD", ArchiveCheck::Complete);
    EXPECT_EQ(complete.ProblemCount(), 2u);
    // UntilUnreadable stops at the first problem that makes the entries unreadable, after which
    // Entries() throws.
    const ArchiveReader quick(dir / "bad.POD", ArchiveCheck::UntilUnreadable);
    EXPECT_EQ(quick.ProblemCount(), 1u);
    EXPECT_FALSE(quick.Readable());
    EXPECT_THROW(quick.Entries(), Error);
    EXPECT_EQ(quick.Problems().back(), complete.Problems()[0]);
}

TEST(ArchiveReader, KeepsTheFirstHundredProblemsAndCountsEveryOne)
{
    TempDir dir;
    // 150 entries of one byte, each followed by a byte of nothing, whose names are in order.
    std::vector<test::CraftedRecord> records(150);
    std::string names;
    for (std::uint32_t i = 0; i < records.size(); ++i) {
        records[i].nameOffset = static_cast<std::uint32_t>(names.size());
        records[i].size = 1;
        records[i].dataOffset = 288 + 2 * i;
        names += "n" + std::to_string(i) + '\0';
    }
    WriteFile(dir / "x.POD", test::CraftRawArchive(std::string(300, 'x'), records, names));

    ArchiveReader reader(dir / "x.POD");
    reader.CheckConformance();
    // 149 shifted entries plus one message about where the data ends.
    EXPECT_EQ(reader.ProblemCount(), 149u + 1u); // each later entry, and the data's end
    ASSERT_EQ(reader.Problems().size(), ArchiveReader::kKeptProblems);
    // Kept problem 100 is entry 101: i = 100 lies at 288 + 200 = 488, while entry 100 ended at 486
    // + 1 = 487.
    EXPECT_NE(reader.Problems()[99].find("entry 101 (n100): its data starts at offset 488, not at 487"),
              std::string::npos)
        << reader.Problems()[99];
    const auto notes = reader.Notes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NE(notes[0].find("entry 2 (n1): its data starts at offset 290, not at 289"), std::string::npos);
    // Notes of one kind are joined: the first is shown and the other 148 of the 149 are counted.
    EXPECT_TRUE(notes[0].ends_with(" (and 148 more like it)")) << notes[0];
    EXPECT_TRUE(reader.Readable());
    // So many differences still leave every entry readable.
    EXPECT_EQ(reader.Entries().size(), 150u);
}

TEST(ArchiveReader, ALongNameIsShortenedInMessagesButKeptWholeInItsEntry)
{
    TempDir dir;
    // 299 letters and an escape byte make a 300-byte name.
    const std::string name = std::string(299, 'L') + "\x1B";
    std::string bytes = CraftArchive({{name, "data"}});
    PutLE32(bytes, 280, 0);
    // The 4 data bytes sit at 288, so the one record starts at 292 and its timestamp field is at
    // 292 + 12.
    PutLE32(bytes, 288 + 4 + 12, 5); // the timestamp: no date
    WriteFile(dir / "x.POD", bytes);

    ArchiveReader reader(dir / "x.POD");
    reader.CheckConformance();
    // The marker at 280 and the timestamp are the two notes.
    ASSERT_EQ(reader.Problems().size(), 2u);
    EXPECT_EQ(reader.Problems()[1],
              dir / "x.POD" + ": entry 1 (" + std::string(100, 'L')
                  + "... 300 bytes): its timestamp invalid (0x00000005) is not a date and time");
    EXPECT_EQ(reader.Entries().at(0).name, name);
    // Labels keep only the first 100 bytes of a long name and add the name's length.
    EXPECT_EQ(reader.EntryLabel(reader.Entries()[0]), "entry 1 (" + std::string(100, 'L') + "... 300 bytes)");
}

// Messages carry a name's real characters, decoded from Windows-1252; what prints them makes the
// control characters visible.
TEST(ArchiveReader, ALabelHoldsTheDecodedNameThatPrintingMakesSafe)
{
    TempDir dir;
    WriteFile(dir / "x.POD",
              CraftArchive({{"a\x1B[2J\x9B"
                             "b\x81\xE9",
                             "data"}}));
    const ArchiveReader reader(dir / "x.POD");
    const std::string label = reader.EntryLabel(reader.Entries().at(0));
    // The label holds the name decoded to UTF-8, with control characters still raw.
    EXPECT_EQ(label,
              "entry 1 (a\x1B[2J\xE2\x80\xBA"
              "b\xC2\x81\xC3\xA9)");
    // Printing for a UTF-8 terminal turns the control characters, including the undefined byte
    // decoded as a control character, into '?'.
    EXPECT_EQ(PrintableFileName(label, TerminalEncoding::Utf8),
              "entry 1 (a?[2J\xE2\x80\xBA"
              "b?\xC3\xA9)");
    // For an ASCII terminal, every character outside ASCII also becomes a single '?'.
    EXPECT_EQ(PrintableFileName(label, TerminalEncoding::Ascii),
              "entry 1 (a?[2J?b?"
              "?)");
}

} // namespace
} // namespace morvane
