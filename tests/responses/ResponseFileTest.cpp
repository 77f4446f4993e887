/*
 * Checks how response-file text is split into lines and loaded from disk, how a listed source is
 * located on a case-sensitive disk, how a missing source is named, and which lines differ only in
 * case. Most groups are parameterised tables: each case's name becomes its test name, and one
 * assertion checks every row. The LocateSourceOnDisk fixture gives each test a fresh folder and
 * one CaseLookupIndex, which every Locate call in that test shares.
 */
#include "responses/ResponseFile.h"
#include "CaseName.h"

#include "TestFiles.h"
#include "platform/Errors.h"
#include "text/PathRules.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace morvane {
namespace {

using test::PrintTo;

// One row of the splitting table: the raw text and the lines expected from it.
struct SplitCase
{
    const char *name;
    std::string text;
    std::vector<std::string> lines;
};

class ResponseSplit : public testing::TestWithParam<SplitCase>
{
};

TEST_P(ResponseSplit, SplitsIntoLines)
{
    EXPECT_EQ(SplitResponseText(GetParam().text), GetParam().lines);
}

using Lines = std::vector<std::string>;

// Rules shown by the rows: a NUL byte ends the text, so nothing after it counts; CR LF, lone LF
// and lone CR each make one break, but LF then CR makes two ("A\n\rB" gives "A", "", "B"); a final
// break adds no empty line; blanks and high bytes are kept. The rows holding NUL are built with an
// explicit length, because a plain literal would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Texts, ResponseSplit,
    testing::Values(SplitCase {"empty", "", {}}, SplitCase {"zero_first", std::string("\0A\r\n", 4), {}},
                    SplitCase {"just_crlf", "\r\n", {""}}, SplitCase {"crlf", "A\r\nB", {"A", "B"}},
                    SplitCase {"lf", "A\nB", {"A", "B"}}, SplitCase {"cr", "A\rB", {"A", "B"}},
                    SplitCase {"lf_cr_is_two_breaks", "A\n\rB", {"A", "", "B"}},
                    SplitCase {"final_break_adds_nothing", "A\r\nB\r\n", {"A", "B"}},
                    SplitCase {"mixed", "A\nB\r\nC\rD", {"A", "B", "C", "D"}},
                    SplitCase {"empty_and_repeated", "A\r\n\r\nA\r\n", {"A", "", "A"}},
                    SplitCase {"blanks_kept", " A \r\nB\t\r\n", {" A ", "B\t"}},
                    SplitCase {"text_ends_at_zero", std::string("A\r\nB\0C\r\nD", 9), {"A", "B"}},
                    SplitCase {"bytes_kept", "DATA\\\xE9t\xE9.BIN\r\n", {"DATA\\\xE9t\xE9.BIN"}}),
    [](const auto &info) { return std::string(info.param.name); });

// LoadResponseFile splits by the same rule, so the blank line between CR LF pairs stays an empty
// line.
TEST(ResponseFile, LoadsAFileByTheSameRule)
{
    test::TempDir dir;
    const std::string path = dir / "list.txt";
    test::WriteFile(path, "A\nB\r\n\r\nC");
    EXPECT_EQ(LoadResponseFile(path), (Lines {"A", "B", "", "C"}));
}

TEST(ResponseFile, AMissingFileCannotBeOpened)
{
    test::TempDir dir;
    const std::string path = dir / "missing.txt";
    try {
        LoadResponseFile(path);
        // Reached only if loading returns instead of throwing.
        FAIL();
    } catch (const Error &error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open file " + path);
    }
}

// On other systems names differing only by case are separate files, so LocateSource's
// case-insensitive fallback can be observed.
class LocateSourceOnDisk : public testing::Test
{
protected:
    void SetUp() override
    {
#ifdef _WIN32
        GTEST_SKIP() << "names differing only by case: Windows finds names without regard to case itself";
#endif
    }

    // Every call passes the same folder and index, so a later lookup in a test can reuse what an
    // earlier one listed.
    std::optional<std::string> Locate(std::string_view line, const SourceProbe &probe = {})
    {
        return LocateSource(folder, line, index, probe);
    }

    test::TempDir dir;
    // Initialised after dir because members are built in declaration order.
    const std::string folder = dir.Path().string();
    CaseLookupIndex index;
};

// Every candidate in turn: the line's bytes, its Windows-1252 reading, then the name found
// without regard to case.
TEST_F(LocateSourceOnDisk, PutsEachCandidateToTheProbeInOrder)
{
    test::WriteFile(dir
                        / "PI\xC3\x88"
                          "CE.txt",
                    "");
    // The probe records each path it is given and accepts only the third, so the first two
    // candidates are refused and the search must go on to the name found without regard to case.
    std::vector<std::string> probed;
    const auto found = Locate("pi\xE8"
                              "ce.txt",
                              [&](const std::string &path) {
                                  probed.push_back(path);
                                  return probed.size() == 3;
                              });
    EXPECT_EQ(probed,
              (std::vector<std::string> {folder
                                             + "/pi\xE8"
                                               "ce.txt",
                                         folder
                                             + "/pi\xC3\xA8"
                                               "ce.txt",
                                         folder
                                             + "/PI\xC3\x88"
                                               "CE.txt"}));
    EXPECT_EQ(found, probed.back());
    // A probe that refuses everything leaves no candidate, even though a matching file exists.
    EXPECT_EQ(Locate("PI\xC8"
                     "CE.txt",
                     [](const std::string &) { return false; }),
              std::nullopt)
        << "what the probe refuses is not found";
}

// The folders are listed once, but a file that appears, vanishes or changes case meanwhile is
// seen as the user would expect.
TEST_F(LocateSourceOnDisk, SeesFilesThatAppearOrChangeAfterTheirFolderWasListed)
{
    test::WriteFile(dir / "a.txt", "");
    EXPECT_EQ(Locate("A.TXT"), folder + "/a.txt");

    test::WriteFile(dir / "b.txt", "");
    EXPECT_EQ(Locate("B.TXT"), folder + "/b.txt") << "made after the folder was listed";

    std::filesystem::rename(dir / "a.txt", dir / "A.txt");
    EXPECT_EQ(Locate("a.TXT"), folder + "/A.txt") << "renamed after it was found";

    test::WriteFile(dir / "c.txt", "");
    test::WriteFile(dir / "C.txt", "");
    // Two names that differ only by case make the match ambiguous, so nothing is returned.
    EXPECT_EQ(Locate("C.TXT"), std::nullopt) << "two files match";
    std::filesystem::remove(dir / "c.txt");
    EXPECT_EQ(Locate("C.TXT"), folder + "/C.txt") << "one of the two is gone";

    std::filesystem::remove(dir / "A.txt");
    // Once the only match is removed, the lookup fails instead of returning the stale name.
    EXPECT_EQ(Locate("A.TXT"), std::nullopt);
}

struct MissingCase
{
    const char *name;
    std::string line;
    std::string shown;
};

class MissingSource : public testing::TestWithParam<MissingCase>
{
};

TEST_P(MissingSource, IsNamedInUtf8)
{
    // The separator comes from the native path style, so the expected text holds on every
    // platform.
    const std::string separator(1, PathSeparator(kNativePathStyle));
    EXPECT_EQ(MissingSourcePath("F", GetParam().line), "F" + separator + GetParam().shown);
}

// ASCII passes unchanged, Windows-1252 bytes are re-encoded as UTF-8, and text that is already
// valid UTF-8 is left as it is.
INSTANTIATE_TEST_SUITE_P(Lines, MissingSource,
                         testing::Values(MissingCase {"ascii", "a.txt", "a.txt"},
                                         MissingCase {"windows_1252", "\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
                                         MissingCase {"already_utf_8", "\xC3\xA9t\xC3\xA9",
                                                      "\xC3\xA9t\xC3\xA9"}),
                         [](const auto &info) { return std::string(info.param.name); });

struct TwinCase
{
    const char *name;
    std::vector<std::string> lines;
    std::vector<std::pair<std::size_t, std::size_t>> twins;
};

class CaseTwins : public testing::TestWithParam<TwinCase>
{
};

TEST_P(CaseTwins, AreTheLinesThatDifferOnlyInCase)
{
    std::vector<std::pair<std::size_t, std::size_t>> found;
    // Pairs are collected in the order LinesEqualIgnoringCase returns them, so the comparison also
    // checks order.
    for (const CaseTwin &twin : LinesEqualIgnoringCase(GetParam().lines))
        found.emplace_back(twin.firstLine, twin.secondLine);
    EXPECT_EQ(found, GetParam().twins);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, CaseTwins,
    testing::Values(TwinCase {"none", {"a.txt", "b.txt", "ab", "abc", ""}, {}},
                    TwinCase {"ascii", {"Sons\\A.wav", "x", "SONS\\a.WAV"}, {{1, 3}}},
                    TwinCase {"same_bytes_are_not_twins", {"a", "a", ""}, {}},
                    TwinCase {"either_separator", {"d/a", "D\\A", "d\\b", "d/b"}, {{1, 2}, {3, 4}}},
                    TwinCase {"each_against_the_first", {"a", "A", "b", "A", "a"}, {{1, 2}, {1, 4}}},
                    TwinCase {"in_order_of_the_later_line", {"B", "A", "b", "a"}, {{1, 3}, {2, 4}}},
                    TwinCase {"windows_1252_letters",
                              {"\xE9t\xE9", "\xC9T\xC9", "\x8C", "\x9C", "\x9F", "\xFF", "\xD7", "\xF7"},
                              {{1, 2}, {3, 4}, {5, 6}}},
                    TwinCase {"other_bytes_as_they_are", {"\x81", "\x8D", "a\xA0", "A\xA0"}, {{3, 4}}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace morvane
