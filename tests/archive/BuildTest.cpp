/*
 * Tests that build an archive from a response file, where each line names a source relative to the
 * response file's own folder. BuildFixture writes the sources with one fixed modification time
 * under a forced UTC zone, runs TPOD::BuildFromList and compares the result byte for byte with
 * ExpectedArchive. ExpectedArchive lays out the format on its own: a 288-byte header, the contents
 * in list order, a 20-byte record per line, then the NUL-ended names. The failure tests check the
 * exact message, and ExpectNothingChanged then checks that the previous archive, or its absence,
 * is left as it was. PlanningObserver and ShrinkingObserver hook the build's Planned and
 * SourceStarted calls, either to record their order or to alter a source while the build runs.
 */
#include "CaseName.h"
#include "archive/Varnel_utility.h"

#include "FileSizeLimit.h"
#include "TestFiles.h"
#include "platform/Errors.h"
#include "platform/FileStream.h"

#ifndef _WIN32
#include "DiskFlush_posix.h"
#endif

#include <gtest/gtest.h>

#include <filesystem>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace morvane {
namespace {

using test::PrintTo;

using test::LE32At;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// 2010-03-15 08:30:00 UTC; read in UTC it is stored as 0x4C999903.
constexpr std::int64_t kMarch2010 = 1268641800;
// ExpectedArchive writes this value at offset 12 of every record; it matches kMarch2010 only
// because the fixture's utc member sets the zone to UTC0.
constexpr std::uint32_t kMarch2010Stored = 0x4C999903;

// One line of the list together with the bytes its file should contribute to the archive.
struct Source
{
    std::string line; // as written in the response file
    std::string contents; // written to the file the line names
};

// A response file and its sources in a fresh folder, all dated kMarch2010.
class BuildFixture : public testing::Test
{
protected:
    // Both files sit in the fixture's fresh folder; the failure cases refer to the archive by the
    // name list.POD.
    std::string Response() const { return dir / "list.txt"; }
    std::string Archive() const { return dir / "list.POD"; }

    // Every line ends in CRLF, and extraResponseText is appended unchanged after the last one, so
    // it can name files that are never written.
    void WriteSources(const std::vector<Source> &sources, const std::string &extraResponseText = "")
    {
        std::string text;
        for (const Source &source : sources) {
            text += source.line + "\r\n";
            // Backslashes in the line become folder separators on disk, so "SUB\\B.BIN" lands in
            // SUB/B.BIN while the response keeps the backslash.
            const std::filesystem::path path = dir.Path() / NativeName(source.line);
            std::filesystem::create_directories(path.parent_path());
            // A name the line holds exactly, a trailing blank included.
            WriteFile(test::Verbatim(path.string()), source.contents);
            test::SetModificationTime(test::Verbatim(path.string()), kMarch2010);
        }
        WriteFile(Response(), text + extraResponseText);
    }

    // Replaces every backslash with a slash and leaves all other bytes as they are; for example
    // "SUB\\B.BIN" becomes "SUB/B.BIN".
    static std::string NativeName(std::string line)
    {
        for (char &c : line)
            if (c == '\\')
                c = '/';
        return line;
    }

    std::unique_ptr<TPOD> NewArchive() const
    {
        auto pod = std::make_unique<TPOD>(Archive(), true);
        pod->Header.SetDescription("Test archive");
        pod->Header.SetVersion(7);
        pod->Header.SetPriority(-3);
        pod->Header.SetAuthor("Me");
        pod->Header.SetCopyright("(c)");
        return pod;
    }

    // Builds and returns the error message, or "" on success.
    std::string Build(BuildObserver *observer = nullptr) const
    {
        // Only Error is caught, so any other exception escapes and fails the test instead of being
        // turned into a message.
        try {
            TPOD::BuildFromList(NewArchive(), Response(), observer);
        } catch (const Error &error) {
            return error.what();
        }
        return {};
    }

    // After a failed build: the file at the archive's name is exactly what it was (absent when
    // previous is empty), and nothing of the failed build is left in the folder.
    void ExpectNothingChanged(const std::string &previous) const
    {
        if (previous.empty())
            EXPECT_FALSE(std::filesystem::exists(Archive()));
        else
            EXPECT_TRUE(ReadFile(Archive()) == previous) << "the previous archive was changed";
        // rfind with position 0 returns 0 only when the name starts with ".morvane-", so only
        // names with that prefix count as left behind.
        for (const std::string &name : test::NamesIn(dir.Path()))
            EXPECT_NE(name.rfind(".morvane-", 0), 0u) << "left behind: " << name;
    }

    // Written at the archive's name before a failing build; ExpectNothingChanged then requires
    // these exact bytes to still be there.
    static constexpr const char *kPrevious = "POD3 the previous archive";

    // The header as the build writes it, before the directory is known (DirOffset, NamesSize and
    // the field at 280 still zero).
    static std::string ProvisionalHeader(std::uint32_t entryCount)
    {
        // The header starts as all zeros, so any field that is not set below stays zero.
        std::string h(288, '\0');
        h.replace(0, 4, "POD3");
        h.replace(8, 13, std::string("Test archive\0", 13));
        PutLE32(h, 88, entryCount);
        PutLE32(h, 96, 7);
        // Stored as the two's-complement pattern of -3, which is 0xFFFFFFFD.
        PutLE32(h, 100, static_cast<std::uint32_t>(-3));
        h.replace(104, 3, std::string("Me\0", 3));
        h.replace(184, 4, std::string("(c)\0", 4));
        return h;
    }

    // The whole archive as the format lays it out, computed independently of the writer.
    static std::string ExpectedArchive(const std::vector<Source> &sources)
    {
        std::string header = ProvisionalHeader(static_cast<std::uint32_t>(sources.size()));
        std::string contents, directory, names;
        // Contents start right after the 288-byte header, so the first source's data offset is
        // 288.
        std::uint32_t offset = 288;
        for (const Source &source : sources) {
            std::string entry(20, '\0');
            // Each record holds the name's offset within the names block, the size, the data
            // offset and the stored time, at 0, 4, 8 and 12; bytes 16 to 19 stay zero.
            PutLE32(entry, 0, static_cast<std::uint32_t>(names.size()));
            PutLE32(entry, 4, static_cast<std::uint32_t>(source.contents.size()));
            PutLE32(entry, 8, offset);
            PutLE32(entry, 12, kMarch2010Stored);
            directory += entry;
            contents += source.contents;
            names += source.line + '\0';
            offset += static_cast<std::uint32_t>(source.contents.size());
        }
        // After the loop, offset points just past the last contents, which is where the directory
        // begins. For sources of 5 and 10 bytes, DirOffset is 303, and the file is 303 + 2 * 20 +
        // 16 = 359 bytes.
        PutLE32(header, 264, offset);
        PutLE32(header, 272, static_cast<std::uint32_t>(names.size()));
        // The final archive carries 0xFFFFFFFF at 280, where the provisional header has zero.
        PutLE32(header, 280, 0xFFFFFFFF);
        return header + contents + directory + names;
    }

    // Writes the least significant byte first; for example 303 = 0x12F is stored as 2F 01 00 00.
    static void PutLE32(std::string &bytes, std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(v >> (8 * i));
    }

    TempDir dir;
    // Fixing the zone makes kMarch2010 encode to kMarch2010Stored whatever the host's local zone
    // is.
    test::ScopedTimeZone utc {"UTC0"};
};

// One directory record as the archive should hold it.
struct LaidOutEntry
{
    std::uint32_t nameOffset;
    std::uint32_t size;
    std::uint32_t dataOffset;
};

// Each row: a list and where its parts land, worked out by hand. The header takes 288 bytes,
// the contents follow in the list's order, then a 20-byte record per line, then the names.
struct ListLayoutCase
{
    const char *name;
    std::vector<Source> sources;
    // Equal to 288 plus the total size of the contents.
    std::uint32_t dirOffset;
    std::vector<LaidOutEntry> entries;
    std::uint32_t namesSize;
    std::string names; // the names block, each name ended by a NUL
    // Equal to dirOffset + 20 * entries + namesSize; for the single empty file that is 288 + 20 +
    // 6 = 314.
    std::size_t fileLength;
};

class BuildLayout : public BuildFixture, public testing::WithParamInterface<ListLayoutCase>
{
};

// The whole-file comparison is backed by field checks, so that a mismatch reports which field
// differs.
TEST_P(BuildLayout, PlacesContentsRecordsAndNames)
{
    const ListLayoutCase &c = GetParam();
    WriteSources(c.sources);
    ASSERT_EQ(Build(), "");
    const std::string bytes = ReadFile(Archive());
    EXPECT_EQ(bytes, ExpectedArchive(c.sources));
    ASSERT_EQ(bytes.size(), c.fileLength);
    EXPECT_EQ(LE32At(bytes, 264), c.dirOffset) << "DirOffset";
    EXPECT_EQ(LE32At(bytes, 272), c.namesSize) << "NamesSize";
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        // Record i starts 20 * i bytes after DirOffset.
        const std::size_t record = c.dirOffset + 20 * i;
        EXPECT_EQ(LE32At(bytes, record + 0), c.entries[i].nameOffset) << "NameOffset";
        EXPECT_EQ(LE32At(bytes, record + 4), c.entries[i].size) << "Size";
        EXPECT_EQ(LE32At(bytes, record + 8), c.entries[i].dataOffset) << "DataOffset";
    }
    // The names block runs to the end of the file, so any extra trailing byte also fails this
    // check.
    EXPECT_EQ(bytes.substr(c.dirOffset + 20 * c.entries.size()), c.names);
}

// The empty list gives a bare 288-byte header, and an empty file still gets its own record and
// name.
INSTANTIATE_TEST_SUITE_P(
    Lists, BuildLayout,
    testing::Values(ListLayoutCase {.name = "EmptyList",
                                    .sources = {},
                                    .dirOffset = 288,
                                    .entries = {},
                                    .namesSize = 0,
                                    .names = "",
                                    .fileLength = 288},
                    ListLayoutCase {.name = "OneEmptyFileUnderAFiveCharacterName",
                                    .sources = {{"E.BIN", ""}},
                                    .dirOffset = 288,
                                    .entries = {{.nameOffset = 0, .size = 0, .dataOffset = 288}},
                                    .namesSize = 6,
                                    .names = std::string("E.BIN\0", 6),
                                    .fileLength = 314},
                    ListLayoutCase {.name = "TwoFilesOfFiveAndTenBytes",
                                    .sources = {{"A.BIN", "12345"}, {"SUB\\B.BIN", "abcdefghij"}},
                                    .dirOffset = 303,
                                    .entries = {{.nameOffset = 0, .size = 5, .dataOffset = 288},
                                                {.nameOffset = 6, .size = 10, .dataOffset = 293}},
                                    .namesSize = 16,
                                    .names = std::string("A.BIN\0SUB\\B.BIN\0", 16),
                                    .fileLength = 359}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(BuildFixture, ContentsOfEverySizeArriveWhole)
{
    // Around the 4096-byte chunk, across the write buffer, and large enough to be mapped.
    std::vector<Source> sources = {{"C4096", test::PatternBytes(4096, 1)},
                                   {"C4097", test::PatternBytes(4097, 2)},
                                   {"EMPTY", ""},
                                   {"LARGE\\K300", test::PatternBytes(300000, 3)},
                                   {"LARGE\\M3", test::PatternBytes(3 << 20, 4)}};
    // 300 small files with sizes 5000 to 5299 and a different pattern seed each, enough to
    // exercise the read-ahead of many small sources.
    for (int i = 0; i < 300; ++i)
        sources.push_back({"SMALL\\F" + std::to_string(i), test::PatternBytes(5000 + i, 100 + i)});
    sources.push_back({"C4096", test::PatternBytes(4096, 1)}); // a repeated line is stored twice
    WriteSources(sources);
    ASSERT_EQ(Build(), "");
    EXPECT_EQ(ReadFile(Archive()), ExpectedArchive(sources));
}

TEST_F(BuildFixture, NamesAreStoredByteForByte)
{
    // The first name holds bytes that are not valid UTF-8, and the second ends in a blank; both
    // must be stored exactly as the line spells them.
    const std::vector<Source> sources = {{"d\xE9j\xE0 vu.bin", "x"}, {"trailing blank ", "y"}};
    WriteSources(sources);
    ASSERT_EQ(Build(), "");
    EXPECT_EQ(ReadFile(Archive()), ExpectedArchive(sources));
}

TEST_F(BuildFixture, ATimeThatCannotBeEncodedIsStoredAsUnknown)
{
    WriteSources({{"OLD.BIN", "old"}});
    // This runs after WriteSources has set kMarch2010, so it overrides that time for this one
    // file.
    test::SetModificationTime(dir / "OLD.BIN", 86400 * 365); // 1971, before DOS time begins
    ASSERT_EQ(Build(), "");
    // The single record starts at 288 + 3 (the header plus the three content bytes), and its time
    // field sits 12 bytes into it.
    EXPECT_EQ(LE32At(ReadFile(Archive()), 291 + 12), 271209794u);
}

TEST_F(BuildFixture, ARelativeResponsePathResolvesAgainstItsOwnFolder)
{
    const std::vector<Source> sources = {{"A.BIN", "abc"}};
    WriteSources(sources);
    const auto oldCwd = std::filesystem::current_path();
    // The working directory moves to the folder, so "list.txt" is relative both to it and to the
    // response file's own folder.
    std::filesystem::current_path(dir.Path());
    std::string error;
    try {
        TPOD::BuildFromList(NewArchive(), "list.txt");
    } catch (const Error &e) {
        error = e.what();
    }
    // The error is caught above, so the working directory is restored even when the build throws.
    std::filesystem::current_path(oldCwd);
    EXPECT_EQ(error, "");
    EXPECT_EQ(ReadFile(Archive()), ExpectedArchive(sources));
}

// Failures: the message names the file, the cause and the line, and the previous archive stays.
struct FailureCase
{
    const char *name;
    std::vector<Source> sources;
    std::string extraResponseText; // lines naming files that are not written
    std::string expectedMessageSuffix; // the message is "<prefix><dir>/<suffix>: <cause> (<line>)"
    // The text placed before the path: "Cannot open file " in every case below.
    const char *expectedMessagePrefix;
    std::string expectedCause;
    std::string expectedLine; // "line <n> of list.txt: <text>"
};

class BuildFailure : public BuildFixture, public testing::WithParamInterface<FailureCase>
{
};

// Each case runs twice, once over kPrevious and once with no archive; the archive is removed at
// the end of each pass, so the second pass starts without one.
TEST_P(BuildFailure, ReportsTheSourceAndKeepsWhatWasWritten)
{
    const FailureCase &c = GetParam();
    WriteSources(c.sources, c.extraResponseText);
    for (const std::string &previous : {std::string(kPrevious), std::string()}) {
        SCOPED_TRACE(previous.empty() ? "no previous archive" : "over a previous archive");
        if (!previous.empty())
            WriteFile(Archive(), previous);
        EXPECT_EQ(Build(), c.expectedMessagePrefix + (dir / c.expectedMessageSuffix) + ": " + c.expectedCause
                      + " (" + c.expectedLine + ")");
        ExpectNothingChanged(previous);
        std::filesystem::remove(Archive());
    }
}

// The empty line resolves to the folder itself, so its suffix is "" and the cause is "it is a
// folder". The archive is recognised without regard to case, yet the path in the message keeps the
// archive's own spelling while the quoted line keeps the line's.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildFailure,
    testing::Values(
        FailureCase {"missing_source",
                     {{"A.BIN", "12345"}},
                     "MISSING.BIN\r\n",
                     "MISSING.BIN",
                     "Cannot open file ",
                     "not found",
                     "line 2 of list.txt: MISSING.BIN"},
        FailureCase {"empty_line_names_the_folder",
                     {{"A.BIN", "12345"}},
                     "\r\n",
                     "",
                     "Cannot open file ",
                     "it is a folder",
                     "line 2 of list.txt: "},
        FailureCase {"line_naming_a_folder",
                     {{"A.BIN", "12345"}, {"SUB\\X", "x"}},
                     "SUB\r\n",
                     "SUB",
                     "Cannot open file ",
                     "it is a folder",
                     "line 3 of list.txt: SUB"},
        FailureCase {"line_naming_the_archive_itself",
                     {{"A.BIN", "12345"}},
                     "list.POD\r\n",
                     "list.POD",
                     "Cannot open file ",
                     "the list names the archive it builds; remove that line",
                     "line 2 of list.txt: list.POD"},
        FailureCase {"line_naming_the_archive_in_another_case",
                     {{"A.BIN", "12345"}},
                     "LIST.pod\r\n",
                     "list.POD",
                     "Cannot open file ",
                     "the list names the archive it builds; remove that line",
                     "line 2 of list.txt: LIST.pod"}),
    [](const auto &info) { return std::string(info.param.name); });

// A line finds its file as Windows would: by its bytes, by its Windows-1252 text, or without
// regard to letter case; the stored name stays the line.
struct LookupCase
{
    const char *name;
    std::vector<std::pair<std::string, std::string>> files; // name on disk (UTF-8), contents
    std::string line;
    std::string expectedContents; // empty: refused with "Cannot open file <dir>/<line>: <cause> ..."
    std::string expectedCause = {}; // "{dir}" stands for the folder
};

class BuildLookup : public BuildFixture, public testing::WithParamInterface<LookupCase>
{
};

// Files are created directly under their UTF-8 names rather than through WriteSources, so a name
// on disk can differ from the line that should find it.
TEST_P(BuildLookup, FindsTheOneFileTheLineNames)
{
#ifdef _WIN32
    GTEST_SKIP() << "names as bytes and names differing only by case: Windows has neither, and finds "
                    "names without regard to case itself";
#endif
    const LookupCase &c = GetParam();
    for (const auto &[name, contents] : c.files) {
        const std::filesystem::path path = dir.Path() / name;
        std::filesystem::create_directories(path.parent_path());
        WriteFile(path.string(), contents);
        test::SetModificationTime(path.string(), kMarch2010);
    }
    WriteFile(Response(), c.line + "\r\n");
    if (c.expectedContents.empty()) {
        std::string cause = c.expectedCause;
        // Replaces every "{dir}" with the folder's path; at is assigned in the loop condition
        // before each use.
        for (std::size_t at; (at = cause.find("{dir}")) != std::string::npos;)
            cause.replace(at, 5, dir.Path().string());
        EXPECT_EQ(Build(), "Cannot open file " + (dir / NativeName(c.line)) + ": " + cause + " (line 1 of list.txt: "
                      + c.line + ")");
        ExpectNothingChanged("");
        return;
    }
    ASSERT_EQ(Build(), "");
    // The stored name is the line's own spelling, whatever the file is called on disk.
    EXPECT_EQ(ReadFile(Archive()), ExpectedArchive({{c.line, c.expectedContents}}));
}

// Besides plain case folding, a Windows-1252 line must find the UTF-8 spelling of the same text on
// disk. An exact match beats a case-insensitive one, and a folder component that matches two
// folders is refused even when only one of them holds the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildLookup,
    testing::Values(
        LookupCase {"upper_case_line", {{"a.txt", "a"}}, "A.TXT", "a"},
        LookupCase {"every_component", {{"Sub/Deep/b.Bin", "b"}}, "SUB\\DEEP\\B.BIN", "b"},
        LookupCase {"windows1252_line",
                    {{"pi\xC3\xA8"
                      "ce.txt",
                      "p"}},
                    "pi\xE8"
                    "ce.txt",
                    "p"},
        LookupCase {"windows1252_upper_case_line",
                    {{"Liste des pi\xC3\xA8"
                      "ces.txt",
                      "l"}},
                    "LISTE DES PI\xC8"
                    "CES.TXT",
                    "l"},
        LookupCase {"oe_and_euro",
                    {{"\xC5\x92uvre/\xE2\x82\xAC.dat", "e"}},
                    "\x9C"
                    "UVRE\\\x80.DAT",
                    "e"},
        LookupCase {"utf8_line_from_another_tool",
                    {{"pi\xC3\xA8"
                      "ce.txt",
                      "u"}},
                    "pi\xC3\xA8"
                    "ce.txt",
                    "u"},
        LookupCase {"exact_name_wins", {{"a.txt", "lower"}, {"A.TXT", "upper"}}, "a.txt", "lower"},
        LookupCase {"two_candidates",
                    {{"a.txt", "1"}, {"A.txt", "2"}},
                    "A.TXT",
                    "",
                    "found twice when letter case is ignored: {dir}/A.txt and {dir}/a.txt"},
        LookupCase {"two_candidate_folders",
                    {{"sub/b.bin", "1"}, {"SUB/c.bin", "2"}},
                    "Sub\\B.BIN",
                    "",
                    "found twice when letter case is ignored: {dir}/SUB and {dir}/sub"},
        LookupCase {"no_candidate", {{"a.txt", "1"}}, "B.TXT", "", "not found"}),
    [](const auto &info) { return std::string(info.param.name); });

// Builds of many small sources read them ahead of the writer; a failure among them must still
// stop the build at that source, with exactly the sources before it in the archive.
enum class Fault {
    // FAULTY.BIN is removed after WriteSources, so its line names nothing.
    Missing,
    // The test holds FAULTY.BIN open exclusively for the whole build.
    Held,
    // FAULTY.BIN is replaced by a folder of the same name.
    Folder,
};

struct ManySourcesFailureCase
{
    const char *name;
    std::size_t before; // sources listed before the faulty one
    std::size_t after; // and after it
    Fault fault;
};

class BuildFailureAmongMany : public BuildFixture, public testing::WithParamInterface<ManySourcesFailureCase>
{
};

TEST_P(BuildFailureAmongMany, StopsAtTheFaultySourceWithWhatCameBefore)
{
    const ManySourcesFailureCase &c = GetParam();
    std::vector<Source> sources;
    // Names spread over seven folders, and sizes vary from 1 to 3000 bytes through i * 53 % 3000,
    // so the read-ahead meets many different small sources.
    for (std::size_t i = 0; i < c.before + 1 + c.after; ++i)
        sources.push_back({"D" + std::to_string(i % 7) + "\\F" + std::to_string(i) + ".BIN",
                           test::PatternBytes(1 + i * 53 % 3000, static_cast<unsigned>(i))});
    const std::string faulty = "FAULTY.BIN";
    // The faulty source takes index before, so exactly before sources precede it in the list.
    sources[c.before] = {faulty, "held"};
    WriteSources(sources);
    // Declared outside the switch, so the exclusive open lasts until the test ends and covers the
    // whole build.
    std::unique_ptr<FileStream> holder;
    switch (c.fault) {
    case Fault::Missing:
        std::filesystem::remove(dir.Path() / faulty);
        break;
    case Fault::Held:
        holder = std::make_unique<FileStream>(dir / faulty, OpenMode::ReadExclusive);
        break;
    case Fault::Folder:
        std::filesystem::remove(dir.Path() / faulty);
        std::filesystem::create_directory(dir.Path() / faulty);
        break;
    }
    WriteFile(Archive(), kPrevious);
    const char *cause = c.fault == Fault::Missing ? "not found"
        : c.fault == Fault::Held                  ? "in use by another program"
                                                  : "it is a folder";
    // Lines are numbered from 1, so the faulty source at index before sits on line before + 1.
    EXPECT_EQ(Build(), "Cannot open file " + (dir / faulty) + ": " + cause + " (line " + std::to_string(c.before + 1)
                  + " of list.txt: " + faulty + ")");
    ExpectNothingChanged(kPrevious);
}

// The fault is placed first, in the middle, and last (with nothing after it).
INSTANTIATE_TEST_SUITE_P(Cases, BuildFailureAmongMany,
                         testing::Values(ManySourcesFailureCase {"missing_first", 0, 300, Fault::Missing},
                                         ManySourcesFailureCase {"missing_in_the_middle", 150, 300,
                                                                 Fault::Missing},
                                         ManySourcesFailureCase {"held_in_the_middle", 201, 300, Fault::Held},
                                         ManySourcesFailureCase {"folder_last", 400, 0, Fault::Folder}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(BuildFixture, OneFileNamedByManyLinesIsStoredForEachLine)
{
    // Sources are opened exclusively: lines naming one file must not make the build's own
    // openings of it refuse each other. Small and large (not read ahead) ones.
    std::vector<Source> sources;
    const std::string small = test::PatternBytes(700, 1);
    const std::string large = test::PatternBytes(200000, 2);
    // Every third line names SAME.BIN, and of the rest those with i % 10 == 1 name BIG.BIN: i = 0
    // gives SAME, i = 1 gives BIG, i = 21 gives SAME and i = 11 gives BIG.
    for (int i = 0; i < 400; ++i) {
        if (i % 3 == 0)
            sources.push_back({"SAME.BIN", small});
        else if (i % 10 == 1)
            sources.push_back({"BIG.BIN", large});
        else
            sources.push_back(
                {"F" + std::to_string(i), test::PatternBytes(10 + i, static_cast<unsigned>(i))});
    }
    WriteSources(sources);
    ASSERT_EQ(Build(), "");
    EXPECT_TRUE(ReadFile(Archive()) == ExpectedArchive(sources));
}

TEST_F(BuildFixture, ManySourcesFoundWithoutRegardToCaseAreStoredUnderTheirLines)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows finds names without regard to case itself";
#endif
    std::vector<Source> sources;
    for (int i = 0; i < 200; ++i) {
        // On disk the names are lower case with slashes, while the lines below are upper case with
        // backslashes, so each lookup must ignore case in every component.
        const std::string name = "sub" + std::to_string(i % 3) + "/file" + std::to_string(i) + ".bin";
        const std::string contents = test::PatternBytes(10 + i, static_cast<unsigned>(i));
        std::filesystem::create_directories((dir.Path() / name).parent_path());
        WriteFile(dir / name, contents);
        test::SetModificationTime(dir / name, kMarch2010);
        sources.push_back({"SUB" + std::to_string(i % 3) + "\\FILE" + std::to_string(i) + ".BIN", contents});
    }
    // The response is written by hand, because WriteSources would create files under the lines'
    // own spelling.
    std::string text;
    for (const Source &source : sources)
        text += source.line + "\r\n";
    WriteFile(Response(), text);
    ASSERT_EQ(Build(), "");
    EXPECT_TRUE(ReadFile(Archive()) == ExpectedArchive(sources));
}

TEST_F(BuildFixture, AFileFoundUnderAnotherCaseThatIsHeldIsRefusedUnderItsOwnName)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows opens the file under the line's own spelling, which names it as well";
#endif
    WriteFile(dir / "a.txt", "a");
    WriteFile(Response(), "A.TXT\r\n");
    FileStream holder(dir / "a.txt", OpenMode::ReadExclusive);
    // The file is found through the case-insensitive lookup, so the message names it as it is
    // spelled on disk ("a.txt"), while the quoted line keeps "A.TXT".
    EXPECT_EQ(Build(), "Cannot open file " + (dir / "a.txt") + ": in use by another program (line 1 of list.txt: A.TXT)");
}

TEST_F(BuildFixture, AnAbsoluteLineIsStillAppendedToTheFolder)
{
    WriteSources({{"A.BIN", "1"}});
    const std::string absolute = dir / "A.BIN";
    WriteFile(Response(), absolute + "\r\n");
    // The absolute line is appended after the folder's path rather than used as it stands, so the
    // path that is looked for does not exist.
    EXPECT_EQ(Build(), "Cannot open file " + (dir / "") + absolute + ": not found (line 1 of list.txt: " + absolute + ")");
}

TEST_F(BuildFixture, AMissingResponseFileLeavesThePreviousArchive)
{
    WriteFile(Archive(), kPrevious);
    // Without a response file, the message is the bare "Cannot open file" and path, with no cause
    // and no line.
    EXPECT_EQ(Build(), "Cannot open file " + Response());
    ExpectNothingChanged(kPrevious);
}

TEST_F(BuildFixture, AnArchiveThatCouldNotBeOpenedFailsNamingIt)
{
    WriteSources({{"A.BIN", "1"}});
    auto pod = std::make_unique<TPOD>(dir / "list.txt.bak", true);
    try {
        TPOD::BuildFromList(std::move(pod), Response());
        FAIL();
    } catch (const Error &error) {
        // Only requires that the message contains the archive's path, whatever else it says.
        EXPECT_NE(std::string(error.what()).find(dir / "list.txt.bak"), std::string::npos) << error.what();
    }
}

// Records what a build tells an observer that wants the total, in order.
class PlanningObserver : public BuildObserver
{
public:
    // Returning true makes the build find every source and call Planned before the first
    // SourceStarted.
    bool WantsTotal() const override { return true; }
    void Planned(std::size_t count, std::uint64_t totalBytes) override
    {
        events.push_back("planned " + std::to_string(count) + " " + std::to_string(totalBytes));
    }
    void SourceStarted(std::size_t index, std::size_t, const std::string &, std::uint64_t size) override
    {
        events.push_back("source " + std::to_string(index) + " " + std::to_string(size));
    }

    std::vector<std::string> events;
};

// The sources are found once, before the first is copied, and their total told first; the count
// stops at a line whose file is not found, where the build stops.
TEST_F(BuildFixture, AnObserverThatWantsTheTotalIsToldItFirst)
{
    WriteSources({{"A.BIN", "12345"}, {"SUB\\B.BIN", "abcdefghij"}});
    PlanningObserver planned;
    EXPECT_EQ(Build(&planned), "");
    EXPECT_EQ(planned.events, (std::vector<std::string> {"planned 2 15", "source 0 5", "source 1 10"}));
    EXPECT_EQ(ReadFile(Archive()), ExpectedArchive({{"A.BIN", "12345"}, {"SUB\\B.BIN", "abcdefghij"}}));

    WriteSources({{"A.BIN", "12345"}}, "MISSING.BIN\r\nA.BIN\r\n");
    PlanningObserver stopped;
    EXPECT_EQ(Build(&stopped),
              "Cannot open file " + dir / "MISSING.BIN" + ": not found (line 2 of list.txt: MISSING.BIN)");
    // The count covers all three lines, but the total holds only A.BIN's 5 bytes, since counting
    // stops at the missing line; only source 0 is started before the build fails.
    EXPECT_EQ(stopped.events, (std::vector<std::string> {"planned 3 5", "source 0 5"}));
}

// A long list is looked through in two halves at once; the total still stops at the first line
// whose file is not found, in whichever half it lies.
class LongListTotal : public BuildFixture, public testing::WithParamInterface<std::size_t>
{
};

TEST_P(LongListTotal, CountsTheSizesUpToTheFirstLineNotFound)
{
    constexpr std::size_t kLines = 3000;
    const std::size_t missing = GetParam();
    std::vector<Source> sources;
    std::string response;
    std::uint64_t expectedTotal = 0;
    for (std::size_t i = 0; i < kLines; ++i) {
        const std::string name = "F" + std::to_string(i) + ".BIN";
        // Line i is replaced by GONE.BIN, which is never written; F<i>.BIN is neither listed nor
        // written.
        if (i == missing) {
            response += "GONE.BIN\r\n";
            continue;
        }
        sources.push_back({name, std::string(i % 7, 'x')});
        response += name + "\r\n";
        if (i < missing)
            expectedTotal += i % 7;
    }
    WriteSources(sources);
    WriteFile(Response(), response);
    PlanningObserver planned;
    const std::string message = Build(&planned);
    ASSERT_FALSE(planned.events.empty());
    // The count in Planned is always the number of lines, whether or not one of them is missing.
    EXPECT_EQ(planned.events.front(), "planned " + std::to_string(kLines) + " " + std::to_string(expectedTotal));
    if (missing < kLines)
        EXPECT_NE(message.find("(line " + std::to_string(missing + 1) + " of list.txt: GONE.BIN)"), std::string::npos)
            << message;
    else
        EXPECT_EQ(message, "");
}

// With 3000 lines, the index 3000 is never reached, so no line is missing; 10 falls in the first
// half and 2000 in the second.
INSTANTIATE_TEST_SUITE_P(MissingAt, LongListTotal, testing::Values(3000, 10, 2000),
                         [](const auto &info) {
                             return info.param == 3000 ? std::string("None")
                                 : info.param < 1500   ? std::string("FirstHalf")
                                                       : std::string("SecondHalf");
                         });

// Shrinks the given source right after the build has opened it and taken its size.
class ShrinkingObserver : public BuildObserver
{
public:
    explicit ShrinkingObserver(std::size_t index)
        : index_(index)
    {
    }
    // Truncates the chosen source to half the size the build has just taken, so the build meets
    // the end of the file early.
    void SourceStarted(std::size_t index, std::size_t, const std::string &path, std::uint64_t size) override
    {
        if (index == index_)
            std::filesystem::resize_file(path, size / 2);
    }

private:
    std::size_t index_;
};

class ShrinkingSource : public BuildFixture, public testing::WithParamInterface<std::size_t>
{
};

TEST_P(ShrinkingSource, EndsTheBuildNamingTheSource)
{
#ifdef _WIN32
    GTEST_SKIP() << "a source is open to nobody else during the build on Windows, so it cannot shrink";
#endif
    // The sizes come from the instantiation below: one read through the write buffer, the others
    // from a mapping.
    WriteSources({{"A.BIN", "12345"}, {"B.BIN", test::PatternBytes(GetParam())}});
    ShrinkingObserver observer(1);
    const std::string message = Build(&observer);
    EXPECT_NE(message.find(dir / "B.BIN"), std::string::npos) << message;
    EXPECT_NE(message.find("Stream read error"), std::string::npos) << message;
}

// Through the write buffer, and from a mapping of the source (1 MiB and more).
INSTANTIATE_TEST_SUITE_P(Sizes, ShrinkingSource, testing::Values(10000, 600000, 3 << 20));

TEST_F(BuildFixture, ContentsReaching2GiBAreRefusedBeforeTheSourceIsCopied)
{
    // HUGE.BIN is written empty so that WriteSources dates it; the resize below then makes it
    // sparse.
    WriteSources({{"A.BIN", "0123456789"}, {"HUGE.BIN", ""}, {"C.BIN", "c"}});
    // Sparse: 288 + 10 + this size ends exactly at 2^31.
    std::filesystem::resize_file(dir / "HUGE.BIN", (std::uint64_t {1} << 31) - 298);
    const std::string message = Build();
    EXPECT_NE(message.find(dir / "HUGE.BIN"), std::string::npos) << message;
    // The build is refused before anything is kept, so no archive and no leftover file may remain.
    ExpectNothingChanged("");
}

class WriteFailure : public BuildFixture, public testing::WithParamInterface<std::size_t>
{
};

TEST_P(WriteFailure, IsReportedAsStreamWriteError)
{
    WriteSources({{"A.BIN", test::PatternBytes(GetParam())}});
#ifdef _WIN32
    GTEST_SKIP() << "a full disk is simulated with a file size limit (RLIMIT_FSIZE), which Windows lacks";
#else
    WriteFile(Archive(), kPrevious);
    std::string message;
    {
        // The limit is smaller than every size tested, so writing the archive exceeds it; the
        // limit is lifted when this scope ends, before the checks.
        const test::FileSizeLimit limit(100000);
        message = Build();
    }
    EXPECT_EQ(message, "Stream write error: cannot write " + Archive() + ": file too large");
    ExpectNothingChanged(kPrevious);
#endif
}

// Through the write buffer, and from a mapping of the source (1 MiB and more).
INSTANTIATE_TEST_SUITE_P(Sizes, WriteFailure, testing::Values(150000, 600000, 3 << 20));

#ifndef _WIN32
// The disk failing while the archive is flushed ahead of its end: that flush may have taken the
// only report of the lost bytes with it, so the build fails there and the previous archive stays.
TEST_F(BuildFixture, ADiskFailureMetWhileFlushingAheadFailsTheBuild)
{
    // The 9 MiB source is large enough for the archive to be flushed before its end.
    WriteSources({{"A.BIN", test::PatternBytes(9 << 20)}, {"B.BIN", "b"}});
    WriteFile(Archive(), kPrevious);
    // Swaps posix::FlushDataToDisk for a function that sets errno to EIO and returns -1, then
    // restores the previous one on destruction, even if Build throws.
    struct FailingDisk
    {
        int (*previous)(int) = posix::FlushDataToDisk;
        FailingDisk()
        {
            posix::FlushDataToDisk = [](int) {
                errno = EIO;
                return -1;
            };
        }
        ~FailingDisk() { posix::FlushDataToDisk = previous; }
    };
    std::string message;
    {
        const FailingDisk disk;
        message = Build();
    }
    // The message carries the archive's path and the platform's text for EIO, not an error from
    // the source.
    EXPECT_EQ(message, "Stream write error: cannot write " + Archive() + ": " + FileStream::ErrorText(EIO));
    ExpectNothingChanged(kPrevious);
}
#endif

} // namespace
} // namespace morvane
