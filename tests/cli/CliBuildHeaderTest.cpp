/*
 * Drives the command-line tool as a child process through cli, which runs MORVANE_CLI with the
 * given arguments and returns its exit code and both output streams. The CliBuildHeader fixture
 * gives each test a temporary folder with A.BIN (5 bytes), SUB/B.BIN (10 bytes), a CRLF response
 * file naming them, and the default archive path beside it. Tests build archives, then show, edit,
 * damage or lock them, and compare exact bytes, messages and exit codes: 0 for success, 1 for a
 * failed operation, 2 for a usage error. Parameterised suites reuse the fixture for failed builds
 * and unusable response-file arguments; usage errors need no files.
 */
#include "CaseName.h"
#include "RunProcess.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include "platform/FileStream.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace morvane {
namespace {

using test::PrintTo;

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Each expectation in this file checks the real program through this call, so arguments are passed
// exactly as a shell would hand them over.
test::ProcessResult cli(const std::vector<std::string> &args)
{
    return test::RunProcess(MORVANE_CLI, args);
}

class CliBuildHeader : public testing::Test
{
protected:
    // Runs before each test body; tests that need another list or other sources overwrite these
    // files rather than add a new fixture.
    CliBuildHeader()
    {
        // SUB must exist before B.BIN can be written into it.
        std::filesystem::create_directory(dir.Path() / "SUB");
        WriteFile(dir / "A.BIN", "12345");
        WriteFile(dir / "SUB/B.BIN", "abcdefghij");
        // CRLF line ends and a backslash separator, so every build here also exercises those forms
        // of the list.
        WriteFile(response, "A.BIN\r\nSUB\\B.BIN\r\n");
    }

    // Declared first so it is constructed before response and archive, whose initialisers use it;
    // members initialise in declaration order.
    TempDir dir;
    const std::string response = dir / "list.txt";
    // The name a build gets without -o: the response file's stem with .POD, in the same folder.
    const std::string archive = dir / "list.POD";
};

TEST_F(CliBuildHeader, BuildsBesideTheResponseFileWithTheDialogsInitialValues)
{
    const auto built = cli({"build", response});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    // 359 bytes: a 288-byte header, 5 + 10 = 15 bytes of data, two 20-byte directory records (40),
    // and a names block of "A.BIN" and "SUB\B.BIN" each with its zero byte (6 + 10 = 16): 288 + 15
    // + 40 + 16 = 359.
    EXPECT_EQ(std::filesystem::file_size(archive), 359u);

    const auto shown = cli({"header", archive});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.out,
              "description: Description du fichier\nversion: 1000\npriority: 1000\n"
              "author: \ncopyright: \n");
}

TEST_F(CliBuildHeader, StoresGivenValuesInWindows1252AndShowsThemInUtf8)
{
    const std::string other = dir / "other.POD";
    // Arguments arrive in UTF-8. "--priority=-5" checks the attached form with '='. The version
    // "$1F" is read as hexadecimal: 0x1F = 31, the value the header command prints below.
    const auto built = cli({"build", response, "-o", other, "--description",
                            "Donn\xC3\xA9"
                            "es",
                            "--version", "$1F", "--priority=-5", "--author", "Zo\xC3\xAB", "--copyright",
                            "\xE2\x82\xAC 2026"});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    // With -o, the default list.POD beside the response file must not be created.
    EXPECT_FALSE(std::filesystem::exists(archive));

    const std::string bytes = ReadFile(other);
    // The description field starts at offset 8: the 8-byte UTF-8 argument shrinks to 7 single
    // bytes, and the eighth byte is the terminating zero.
    EXPECT_EQ(bytes.substr(8, 8),
              std::string("Donn\xE9"
                          "es\0",
                          8));
    // The author field starts at offset 104; its 4 bytes are three single-byte characters and a
    // zero.
    EXPECT_EQ(bytes.substr(104, 4), std::string("Zo\xEB\0", 4));
    EXPECT_EQ(bytes.substr(184, 7), std::string("\x80 2026\0", 7));

    // Showing converts the stored bytes back to UTF-8, so the output matches the arguments byte
    // for byte, and the version prints in decimal.
    EXPECT_EQ(cli({"header", other}).out,
              "description: Donn\xC3\xA9"
              "es\nversion: 31\npriority: -5\n"
              "author: Zo\xC3\xAB\ncopyright: \xE2\x82\xAC 2026\n");
}

TEST_F(CliBuildHeader, HeaderEditRewritesOnlyTheGivenFields)
{
    ASSERT_EQ(cli({"build", response, "--author", "Someone", "--copyright", "Mine"}).exitCode, 0);
    const std::string before = ReadFile(archive);

    const auto edited = cli({"header", archive, "--priority", "1200", "--description", "New"});
    ASSERT_EQ(edited.exitCode, 0) << edited.err;
    // A successful edit writes nothing to standard output.
    EXPECT_EQ(edited.out, "");
    EXPECT_EQ(edited.err, "") << "a sound archive gets no warning";

    const std::string after = ReadFile(archive);
    // Same size: the header is rewritten in place and nothing is inserted or dropped.
    ASSERT_EQ(after.size(), before.size());
    // Offset 288 is where the header ends and the stored data begins.
    EXPECT_EQ(after.substr(288), before.substr(288)) << "nothing past the header changes";
    EXPECT_EQ(cli({"header", archive}).out,
              "description: New\nversion: 1000\npriority: 1200\nauthor: Someone\ncopyright: Mine\n");
}

// Text edited out is gone from the file: an edited archive is byte for byte the archive a build
// with the new texts makes.
TEST_F(CliBuildHeader, AnEditedTextLeavesNothingOfTheOldOne)
{
    // The old description is long and holds a word the test searches for after the edit.
    ASSERT_EQ(cli({"build", response, "--description", "INTERNAL build for ACME, password hunter2", "--author",
                   "Someone"})
                  .exitCode,
              0);
    const auto edited = cli({"header", archive, "--description", "Public release"});
    ASSERT_EQ(edited.exitCode, 0) << edited.err;
    const std::string after = ReadFile(archive);
    // The new text is shorter; none of the old text may remain in the field's unused bytes.
    EXPECT_EQ(after.find("hunter2"), std::string::npos);

    // A fresh build with the final texts is the reference: equality shows the edited field is
    // padded exactly as a build pads it.
    ASSERT_EQ(
        cli({"build", response, "-o", dir / "fresh.POD", "--description", "Public release", "--author", "Someone"})
            .exitCode,
        0);
    EXPECT_TRUE(after == ReadFile(dir / "fresh.POD"));
}

// A file the list names is a source, whatever its name: the build never takes it for a leftover
// of its own.
TEST_F(CliBuildHeader, ASourceNamedLikeALeftoverIsPacked)
{
    // LeftoverName yields a name in the form the tool treats as its own temporary file; here the
    // list names such a file as a source.
    const std::string name = test::LeftoverName();
    WriteFile(dir / name, "a source");
    WriteFile(response, "A.BIN\r\n" + name + "\r\n");
    const auto built = cli({"build", response});
    EXPECT_EQ(built.exitCode, 0) << built.err;
    // The source survives with its contents, so the build neither removed it as a leftover nor
    // wrote over it.
    EXPECT_EQ(ReadFile(dir / name), "a source");
}

TEST_F(CliBuildHeader, AHeaderEditOfADamagedArchiveSaysSoAndEditsIt)
{
    ASSERT_EQ(cli({"build", response}).exitCode, 0);
    // Cut short: the names block runs past the end of the file.
    const std::string whole = ReadFile(archive);
    // Dropping the last 3 bytes cuts into the names block, which sits at the end of the file.
    WriteFile(archive, whole.substr(0, whole.size() - 3));
    // Verify's report is taken before the edit, so the warning can be compared with its first and
    // last lines.
    const std::string verified = cli({"verify", archive}).out;

    // The author value holds characters Windows-1252 cannot store, which produces the second
    // warning checked below.
    const auto edited = cli({"header", archive, "--priority", "9", "--author", "\xE4\xBD\x9C"});
    // Damage only warns: the edit still exits 0.
    EXPECT_EQ(edited.exitCode, 0) << edited.err;
    // Splits standard error on '\n'; when the text ends with a newline the loop stops at the end,
    // so no empty last element is added.
    const auto lines = [](const std::string &text) {
        std::vector<std::string> found;
        for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
            end = text.find('\n', start);
            found.push_back(text.substr(start, end - start));
        }
        return found;
    }(edited.err);
    // Exactly two lines: the damage warning and the unstorable-author warning.
    ASSERT_EQ(lines.size(), 2u) << edited.err;
    // The first problem verify reports is named.
    const std::string firstProblem = verified.substr(0, verified.find('\n'));
    // The total is verify's last line: rfind starts at size - 2 to skip the final newline, and the
    // newline it finds marks where that line begins; the next line drops its own newline.
    const std::string total = verified.substr(verified.rfind('\n', verified.size() - 2) + 1);
    EXPECT_EQ(lines[0], "morvane-cli: warning: the archive is damaged (" + total.substr(0, total.size() - 1)
                            + "; the first: " + firstProblem + "); its header is edited all the same");
    EXPECT_TRUE(lines[1].starts_with("morvane-cli: warning: --author '")) << lines[1];
    EXPECT_TRUE(lines[1].ends_with("' holds characters Windows-1252 cannot store; they are stored as '?'")) << lines[1];
    // The new priority was written even though the archive is damaged.
    EXPECT_NE(cli({"header", archive}).out.find("priority: 9\n"), std::string::npos);
}

TEST_F(CliBuildHeader, NotAPod3FileIsRefusedShownOrEdited)
{
    const std::string path = dir / "fake.POD";
    // The bytes start with another format's signature, followed by 500 filler bytes.
    const std::string bytes = "PK\x03\x04" + test::PatternBytes(500);
    WriteFile(path, bytes);
    // The show form and the edit form both get exit 1 and the same message, and the file's bytes
    // stay as written.
    for (const auto &args : {std::vector<std::string> {"header", path},
                             std::vector<std::string> {"header", path, "--version", "2"}}) {
        const auto result = cli(args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "morvane-cli: " + path + " is not a POD3 archive\n");
        EXPECT_EQ(ReadFile(path), bytes);
    }
}

TEST_F(CliBuildHeader, ABadNumberInAnEditChangesNothing)
{
    ASSERT_EQ(cli({"build", response}).exitCode, 0);
    const std::string before = ReadFile(archive);
    // "12 " has a trailing space; the whole value must convert, so it is a usage error (exit 2)
    // and the valid description given with it is not written either.
    const auto result = cli({"header", archive, "--description", "X", "--version", "12 "});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "morvane-cli: '12 ' is not a valid integer value\nTry 'morvane-cli --help'.\n");
    EXPECT_EQ(ReadFile(archive), before);
}

TEST_F(CliBuildHeader, AResponseFileNamedLikeAnArchiveIsNeverOverwritten)
{
    // The response file's name ends in .pod; the default archive name differs from it only by
    // letter case.
    const std::string podResponse = dir / "list.pod";
    WriteFile(podResponse, "A.BIN\r\n");
    const auto result = cli({"build", podResponse});
    EXPECT_EQ(result.exitCode, 1);
    // The build is refused rather than writing over the response file.
    EXPECT_NE(result.err.find("would be overwritten"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(podResponse), "A.BIN\r\n");
    // No archive beside it (on Windows list.POD is the response file itself).
    const auto named = [](const std::filesystem::directory_entry &entry) {
        std::string name = entry.path().filename().string();
        // The lambda takes unsigned char so std::tolower never receives a negative value for bytes
        // above 127.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        return name == "list.pod";
    };
    EXPECT_EQ(std::count_if(std::filesystem::directory_iterator(dir.Path()), {}, named), 1);
}

// One failing build: a name for the test, arguments added after the response file, the list text,
// and a part of the error message.
struct FailedBuild
{
    const char *name;
    std::vector<std::string> extraArgs;
    std::string responseText;
    std::string expectedInMessage;
    bool previousArchive = false; // a previous archive is at the name, and must stay as it was
};

// Inherits the fixture's folder, sources and paths, so each case only swaps the list.
class CliFailedBuild : public CliBuildHeader, public testing::WithParamInterface<FailedBuild>
{
};

TEST_P(CliFailedBuild, SaysWhatWentWrongAndWhatWasLeft)
{
    const FailedBuild &c = GetParam();
    // The case's list replaces the fixture's before anything runs.
    WriteFile(response, c.responseText);
    if (c.previousArchive)
        WriteFile(archive, "an older archive");
    // Snapshot of the folder's names, compared at the end to show the failure left no file behind.
    const auto namesBefore = test::NamesIn(dir.Path());
    std::vector<std::string> args = {"build", response};
    args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
    const auto result = cli(args);
    EXPECT_EQ(result.exitCode, 1);
    // rfind with position 0 can only match at the start, so this checks the message begins with
    // the program prefix.
    EXPECT_EQ(result.err.rfind("morvane-cli: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(c.expectedInMessage), std::string::npos) << result.err;
    // The phrase must appear exactly when an older archive was at the target, and never otherwise.
    const bool saysKept = result.err.find("; the previous archive was left unchanged\n") != std::string::npos;
    EXPECT_EQ(saysKept, c.previousArchive) << result.err;
    if (c.previousArchive) {
        EXPECT_EQ(ReadFile(archive), "an older archive");
    }
    EXPECT_EQ(test::NamesIn(dir.Path()), namesBefore) << "a failed build leaves no file behind";
}

// Messages name the failing line and its text; line_naming_the_archive lists list.POD, the very
// archive being built; the last case expects only that the message names the given path.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliFailedBuild,
    testing::Values(FailedBuild {"missing_source",
                                 {},
                                 "A.BIN\r\nNOPE.BIN\r\n",
                                 "NOPE.BIN: not found (line 2 of list.txt: NOPE.BIN)"},
                    FailedBuild {"missing_source_over_an_archive",
                                 {},
                                 "A.BIN\r\nNOPE.BIN\r\n",
                                 "NOPE.BIN: not found (line 2 of list.txt: NOPE.BIN)",
                                 true},
                    FailedBuild {"line_naming_the_archive",
                                 {},
                                 "A.BIN\r\nlist.POD\r\n",
                                 "list.POD: the list names the archive it builds; remove that line (line 2 of "
                                 "list.txt: list.POD)",
                                 true},
                    FailedBuild {"archive_cannot_be_created",
                                 {"-o", "/nonexistent-folder/x.POD"},
                                 "A.BIN\r\n",
                                 "Cannot create file /nonexistent-folder/x.POD: the folder does not exist"},
                    FailedBuild {"not_an_archive_name", {"-o", "/tmp/x.zip"}, "A.BIN\r\n", "/tmp/x.zip"}),
    [](const auto &info) { return std::string(info.param.name); });

// Windows drops a trailing dot or space from a name given to it in the ordinary form; the build
// opens the line's name as written on every system, so such a line names no file.
INSTANTIATE_TEST_SUITE_P(
    ExactNames, CliFailedBuild,
    testing::Values(
        FailedBuild {"trailing_dot", {}, "A.BIN.\r\n", "Cannot open file ", true},
        FailedBuild {"trailing_space", {}, "A.BIN \r\n", "Cannot open file ", true},
        FailedBuild {"folder_with_trailing_dot", {}, "SUB.\\B.BIN\r\n", "Cannot open file ", true}),
    [](const auto &info) { return std::string(info.param.name); });

// A usage-error case: a name for the test and the full argument list.
struct Usage
{
    const char *name;
    std::vector<std::string> args;
};

class CliUsage : public testing::TestWithParam<Usage>
{
};

// Every usage error exits 2 and points to --help.
TEST_P(CliUsage, IsAUsageError)
{
    const auto result = cli(GetParam().args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("--help"), std::string::npos) << result.err;
}

// 99999999999 and 2147483648 both exceed the largest 32-bit signed value, 2147483647; "12abc" and
// "7x" have a tail after the digits.
INSTANTIATE_TEST_SUITE_P(Cases, CliUsage,
                         testing::Values(Usage {"nothing", {}}, Usage {"unknown_command", {"pack"}},
                                         Usage {"build_alone", {"build"}},
                                         Usage {"two_responses", {"build", "a.txt", "b.txt"}},
                                         Usage {"unknown_option", {"build", "a.txt", "--colour", "red"}},
                                         Usage {"missing_value", {"build", "a.txt", "--version"}},
                                         Usage {"header_alone", {"header"}},
                                         Usage {"version_not_a_number", {"build", "a.txt", "--version", "abc"}},
                                         Usage {"priority_with_a_tail", {"build", "a.txt", "--priority", "12abc"}},
                                         Usage {"version_too_large", {"build", "a.txt", "--version", "99999999999"}},
                                         Usage {"header_with_output", {"header", "a.POD", "-o", "b"}},
                                         // Numbers are checked before the archive is looked for.
                                         Usage {"header_version_too_large",
                                                {"header", "a.POD", "--version", "2147483648"}},
                                         Usage {"header_version_not_a_number", {"header", "a.POD", "--version", "abc"}},
                                         Usage {"header_priority_with_a_tail", {"header", "a.POD", "--priority", "7x"}}),
                         [](const auto &info) { return std::string(info.param.name); });

// An empty or unusable response-file argument is refused before anything is created.
struct UnusableResponse
{
    const char *name;
    // Only the first '@' is replaced, by the fixture's folder path.
    std::string argument; // "@" stands for the test's folder
    int exitCode;
    std::string expectedInMessage;
};

class CliUnusableResponse : public CliBuildHeader, public testing::WithParamInterface<UnusableResponse>
{
};

TEST_P(CliUnusableResponse, IsRefusedBeforeAnythingIsCreated)
{
    const UnusableResponse &c = GetParam();
    std::string argument = c.argument;
    if (const auto at = argument.find('@'); at != std::string::npos)
        argument.replace(at, 1, dir.Path().string());
    // Counts the folder's entries before the run; the count must not change.
    const auto before = std::distance(std::filesystem::directory_iterator(dir.Path()), {});
    const auto result = cli({"build", argument});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_NE(result.err.find(c.expectedInMessage), std::string::npos) << result.err;
    // No raw std::filesystem exception text may reach the user.
    EXPECT_EQ(result.err.find("filesystem error"), std::string::npos) << result.err;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), before);
}

// A name that is empty or names a folder is a usage error (2); a missing file is a failed
// operation (1).
INSTANTIATE_TEST_SUITE_P(
    Cases, CliUnusableResponse,
    testing::Values(UnusableResponse {"empty", "", 2, "the response file's name is empty"},
                    UnusableResponse {"folder", "@", 2, "is a folder, not a response file"},
                    UnusableResponse {"folder_with_separator", "@/", 2, "names a folder"},
                    UnusableResponse {"dot", "@/.", 2, "names a folder"},
                    UnusableResponse {"missing", "@/nothing.txt", 1, "Cannot open file "}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CliBuildHeader, ANumberThatDoesNotConvertLeavesThePreviousArchive)
{
    ASSERT_EQ(cli({"build", response}).exitCode, 0);
    const std::string before = ReadFile(archive);
    // "12abc" fails as a usage error during argument parsing, before the build touches the archive
    // built just before.
    const auto result = cli({"build", response, "--priority", "12abc"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "morvane-cli: '12abc' is not a valid integer value\nTry 'morvane-cli --help'.\n");
    EXPECT_EQ(ReadFile(archive), before);
}

TEST_F(CliBuildHeader, WarnsOfTextsWindows1252CannotHoldAndOfNamesEqualIgnoringCase)
{
    WriteFile(response, "A.BIN\r\nSUB\\B.BIN\r\nsub\\b.bin\r\n");
    const auto result = cli({"build", response, "--author", "\xE4\xBD\x9C\xE2\x82\xAC\xC5\x92", "--copyright", "(c) \xC3\xA9t\xC3\xA9"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("warning: --author"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("--copyright"), std::string::npos) << "a text Windows-1252 holds is no warning";
    EXPECT_NE(result.err.find("warning: lines 2 and 3 of list.txt name the same file once letter case is ignored"),
              std::string::npos)
        << result.err;
    const std::string shown = cli({"header", archive}).out;
    // Only the unstorable first character became '?'; the rest came back unchanged.
    EXPECT_NE(shown.find("author: ?\xE2\x82\xAC\xC5\x92\n"), std::string::npos) << shown;
}

TEST_F(CliBuildHeader, AFifoNamedLikeAnArchiveIsRefusedWithoutBlocking)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no FIFOs in the file system";
#else
    const std::string fifo = dir / "x.POD";
    // Opening a FIFO blocks until its other end is opened, so the tool must check the file's type
    // without waiting on it; mode 0600.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto built = cli({"build", response, "-o", fifo});
    EXPECT_EQ(built.exitCode, 1);
    // Build, show and edit each refuse the FIFO with "not a regular file" and exit 1.
    EXPECT_EQ(built.err, "morvane-cli: Cannot create file " + fifo + ": not a regular file\n");
    const auto shown = cli({"header", fifo});
    EXPECT_EQ(shown.exitCode, 1);
    EXPECT_EQ(shown.err, "morvane-cli: Cannot open file " + fifo + ": not a regular file\n");
    const auto edited = cli({"header", fifo, "--priority", "5"});
    EXPECT_EQ(edited.exitCode, 1);
    EXPECT_EQ(edited.err, "morvane-cli: Cannot open file " + fifo + ": not a regular file\n");

    // A FIFO as the response file leaves the archive that would be built from it as it was.
    const std::string fifoList = dir / "pipe.txt";
    ASSERT_EQ(::mkfifo(fifoList.c_str(), 0600), 0);
    // pipe.POD is the default archive for pipe.txt, pre-filled so the test can see the failed
    // build left it alone.
    WriteFile(dir / "pipe.POD", "an older archive");
    const auto fromFifo = cli({"build", fifoList});
    EXPECT_EQ(fromFifo.exitCode, 1);
    // For the response file the message carries no reason after the path.
    EXPECT_EQ(fromFifo.err, "morvane-cli: Cannot open file " + fifoList + "\n");
    EXPECT_EQ(ReadFile(dir / "pipe.POD"), "an older archive");
#endif
}

TEST_F(CliBuildHeader, AFileSizeLimitIsAWriteError)
{
#ifdef _WIN32
    GTEST_SKIP() << "a full disk is simulated with a file size limit (ulimit -f), which Windows lacks";
#endif
    // A.BIN grows to 64 KiB, so the archive must pass the limit set below.
    WriteFile(dir / "A.BIN", test::PatternBytes(64 * 1024));
    // ulimit -f counts blocks of 512 bytes: the archive may not pass 4 KiB.
    const auto built
        = test::RunProcess("/bin/sh", {"-c", "ulimit -f 8; exec \"$0\" build \"$1\"", MORVANE_CLI, response});
    EXPECT_EQ(built.exitCode, 1);
    // Hitting the limit is reported as a write error with exit 1.
    EXPECT_NE(built.err.find("Stream write error"), std::string::npos) << built.err;
}

// A build and a header edit in two programs exclude each other, and the one refused changes nothing.
TEST_F(CliBuildHeader, ABuildAndAHeaderEditExcludeEachOther)
{
    // A first build gives an archive whose bytes must survive the refused build below.
    ASSERT_EQ(cli({"build", response}).exitCode, 0);
    const std::string before = ReadFile(archive);
    {
        // Stands for another program editing the header; opened in this test process, it holds the
        // archive until the block ends.
        FileStream edit(archive, OpenMode::UpdateShared);
        const auto built = cli({"build", response});
        EXPECT_EQ(built.exitCode, 1);
        EXPECT_EQ(built.err, "morvane-cli: Cannot create file " + archive
                                 + ": in use by another program; the previous archive was left unchanged\n");
        EXPECT_EQ(ReadFile(archive), before);
        // Showing the header opens the file shared, so it runs alongside the edit.
        EXPECT_EQ(cli({"header", archive}).exitCode, 0) << "showing the header shares the file with an edit";
    }
    // Stands for a build in progress; held to the end of the test, it makes both an edit and a
    // plain show fail with exit 1.
    FileStream build(archive, OpenMode::HoldExclusive);
    const auto edited = cli({"header", archive, "--priority", "5"});
    EXPECT_EQ(edited.exitCode, 1);
    EXPECT_EQ(edited.err, "morvane-cli: Cannot open file " + archive + ": in use by another program\n");
    EXPECT_EQ(cli({"header", archive}).exitCode, 1);
}

// An archive the user may not write cannot be edited, and the message says why. Run as root, the
// tool is started as the user nobody.
TEST_F(CliBuildHeader, EditingAnArchiveTheUserMayNotWriteSaysWhy)
{
#ifdef _WIN32
    GTEST_SKIP() << "starts the tool as another user, as setpriv does";
#else
    ASSERT_EQ(cli({"build", response}).exitCode, 0);
    const std::string before = ReadFile(archive);
    // The folder becomes 0755: another user can enter and read it but not create files in it.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read
                                                 | std::filesystem::perms::group_exec
                                                 | std::filesystem::perms::others_read
                                                 | std::filesystem::perms::others_exec);
    // The archive becomes 0444: no one, owner included, has write permission.
    std::filesystem::permissions(archive, std::filesystem::perms::owner_read | std::filesystem::perms::group_read
                                              | std::filesystem::perms::others_read);
    // Under root the permission bits would not stop writing, so the tool runs through setpriv as
    // uid and gid 65534 with no extra groups; any other user already lacks write permission.
    const auto edited = ::geteuid() == 0
        ? test::RunProcess("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", MORVANE_CLI,
                                                "header", archive, "--priority", "5"})
        : cli({"header", archive, "--priority", "5"});
    EXPECT_EQ(edited.exitCode, 1);
    // The edit exits 1, names the reason, and the archive's bytes are unchanged.
    EXPECT_EQ(edited.err, "morvane-cli: Cannot open file " + archive + ": permission denied\n");
    EXPECT_EQ(ReadFile(archive), before);
#endif
}

// Showing the header only reads, so it works on an archive the user may not write. Run as root,
// the tool is started as the user nobody, to whom the archive is read-only.
TEST_F(CliBuildHeader, ShowingTheHeaderWorksOnAnArchiveTheUserMayNotWrite)
{
    // Priority 42 is a value the test can look for in the output.
    ASSERT_EQ(cli({"build", response, "--priority", "42"}).exitCode, 0);
    std::filesystem::permissions(dir.Path(),
                                 std::filesystem::perms::owner_all | std::filesystem::perms::group_read
                                     | std::filesystem::perms::group_exec
                                     | std::filesystem::perms::others_read
                                     | std::filesystem::perms::others_exec);
    std::filesystem::permissions(archive,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read
                                     | std::filesystem::perms::others_read);
#ifdef _WIN32
    const auto shown = cli({"header", archive});
#else
    // Same user switch as the edit test, so root reads the archive as a user to whom it is
    // read-only.
    const auto shown = ::geteuid() == 0 ? test::RunProcess("/usr/bin/setpriv",
                                                           {"--reuid=65534", "--regid=65534",
                                                            "--clear-groups", MORVANE_CLI, "header", archive})
                                        : cli({"header", archive});
#endif
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find("priority: 42\n"), std::string::npos) << shown.out;
}

// --help exits 0 and prints a usage line for the build command.
TEST(CliHelp, PrintsTheUsage)
{
    const auto result = cli({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.out.find("morvane-cli build RESPONSE_FILE"), std::string::npos) << result.out;
}

} // namespace
} // namespace morvane
