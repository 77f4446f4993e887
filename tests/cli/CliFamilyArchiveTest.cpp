/*
 * Runs the command-line tool against an archive of each layout in test::kAllLayouts and against
 * random bytes, checking exit codes and exact output. The parameterized test writes one archive
 * per layout from three files, then lists it plainly and in detail, verifies it, and extracts it,
 * comparing every extracted file with its source. It also expects the header command to refuse
 * every layout but POD3. The second test expects list, verify and extract all to refuse bytes that
 * match no layout.
 */
#include "ArchiveBytes.h"
#include "ArchiveMaker.h"
#include "CliFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

namespace morvane {
namespace {

namespace fs = std::filesystem;
using test::Cli;
using test::TempDir;
using test::WriteFile;

class CliFamilyArchive : public testing::TestWithParam<ArchiveLayout>
{
};

// What a new user does with an archive of any layout: list it, look at its header, verify it,
// extract it.
TEST_P(CliFamilyArchive, IsListedVerifiedAndExtractedByteForByte)
{
    const ArchiveLayout layout = GetParam();
    TempDir dir;
    const std::string archive = dir / "game.POD";
    // Only POD4, POD5 and POD6 entries are made compressed; the flag feeds both the made files and
    // the size check below.
    const bool compressing
        = layout == ArchiveLayout::POD4 || layout == ArchiveLayout::POD5 || layout == ArchiveLayout::POD6;
    // THIRD.DAT is empty and never compressed, so an entry of zero bytes goes through every
    // command too.
    const std::vector<test::MadeFile> files
        = {{"DATA\\FIRST.TXT", "first file's bytes", 1262304000, compressing},
           {"DATA\\SUB\\SECOND.BIN", std::string(5000, 'x') + "end", 1577836800, compressing},
           {"THIRD.DAT", "", 1704067200, false}};
    WriteFile(archive, test::MakeArchive(layout, files));

    const auto listed = Cli({"list", archive});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.out, "DATA\\FIRST.TXT\nDATA\\SUB\\SECOND.BIN\nTHIRD.DAT\n");

    const auto detailed = Cli({"list", "-l", archive});
    EXPECT_EQ(detailed.exitCode, 0) << detailed.err;
    EXPECT_TRUE(detailed.out.starts_with("layout: " + std::string(test::NameOf(layout)) + "\n"))
        << detailed.out;
    const auto rows = test::EntryRows(detailed.out);
    ASSERT_EQ(rows.size(), files.size()) << detailed.out;
    std::istringstream second(rows[1]);
    std::uint64_t stored = 0, original = 0;
    second >> stored >> original;
    EXPECT_EQ(original, files[1].data.size());
    // SECOND.BIN holds 5003 bytes, 5000 of them 'x', so a compressing layout must store fewer
    // bytes than the original and an uncompressing one must not.
    EXPECT_EQ(stored < original, compressing) << rows[1];

    const auto verified = Cli({"verify", archive});
    EXPECT_EQ(verified.exitCode, 0) << verified.out;
    // Only the last line is checked, so verify may print notes before its summary.
    EXPECT_EQ(test::Lines(verified.out).back(), "OK: 3 entries");

    const auto extracted = Cli({"extract", archive, dir / "out"});
    EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
    for (const auto &file : files)
        EXPECT_EQ(test::ReadFile(test::ExtractedPath(dir / "out", file.name)), file.data) << file.name;

    // The header stays POD3's alone.
    if (layout != ArchiveLayout::POD3) {
        const auto header = Cli({"header", archive});
        EXPECT_EQ(header.exitCode, 1);
        EXPECT_NE(header.err.find("is not a POD3 archive"), std::string::npos) << header.err;
    }
}

// Each instance is named after its layout, so a failure shows which layout broke.
INSTANTIATE_TEST_SUITE_P(Layouts, CliFamilyArchive, testing::ValuesIn(test::kAllLayouts),
                         [](const auto &info) { return std::string(test::NameOf(info.param)); });

TEST(CliFamily, RandomBytesAreRefusedAsNoArchiveOfTheFamily)
{
    TempDir dir;
    // A fixed seed gives the same 4096 bytes on every run, so a failure repeats.
    std::mt19937 random(19);
    std::string bytes(4096, '\0');
    for (char &c : bytes)
        c = static_cast<char>(random());
    WriteFile(dir / "random.POD", bytes);
    for (const char *command : {"list", "verify", "extract"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args = {command, dir / "random.POD"};
        // Only extract takes a destination folder.
        if (std::string(command) == "extract")
            args.push_back(dir / "out");
        const auto result = Cli(args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE((result.out + result.err).find("not an archive of the POD family"), std::string::npos)
            << result.out << result.err;
    }
    // The refusal comes before extract creates its destination folder.
    EXPECT_FALSE(fs::exists(dir / "out"));
}

} // namespace
} // namespace morvane
