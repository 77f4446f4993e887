/*
 * Tests for the archive commands: the extension rule for archive paths, the conversion between
 * header fields and their five texts, and the building, header editing and reading of archives in
 * a temporary folder. Builds go through CreateArchive with a response file of CRLF-terminated
 * source names. Each failure is checked for its message, for the Leftover sentence that says what
 * stayed at the archive's name, and for stray files left in the folder. Several tests hold an
 * archive open, through a reader, an exclusive stream, a header edit or a running build, to check
 * which other operations are refused while it is held.
 */
#include "archive/ArchiveCommands.h"
#include "archive/ArchiveReader.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>
#include <sys/stat.h>

namespace morvane {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(ArchivePathFor, ReplacesTheExtensionWithPod)
{
    // Only the last extension of the file name is replaced, and a name without one gets .POD
    // added: the dot in "/my.data" belongs to a folder, so "/my.data/list" becomes
    // "/my.data/list.POD".
    EXPECT_EQ(ArchivePathFor("/data/list.txt"), "/data/list.POD");
    EXPECT_EQ(ArchivePathFor("/data/list"), "/data/list.POD");
    EXPECT_EQ(ArchivePathFor("/data/my.list.txt"), "/data/my.list.POD");
    EXPECT_EQ(ArchivePathFor("/my.data/list"), "/my.data/list.POD");
}

TEST(HeaderTexts, MapBothWays)
{
    TPODHeader header;
    // The priority text "$1F" is read as hexadecimal, 0x1F = 31, and HeaderToTexts writes it back
    // in decimal as "31", so the round trip does not return the same text.
    TextsToHeader({"Desc", "-5", "$1F", "Auth", "Copy"}, header);
    EXPECT_EQ(header.Version(), -5);
    EXPECT_EQ(header.Priority(), 31);
    EXPECT_EQ(HeaderToTexts(header), (HeaderTexts {"Desc", "-5", "31", "Auth", "Copy"}));
}

TEST(HeaderTexts, AFailedNumberStopsTheCopyWhereItIs)
{
    TPODHeader header;
    try {
        // The texts are copied in order, so the description and version are already stored when
        // the priority "abc" fails, and the author that follows is never reached.
        TextsToHeader({"New", "1", "abc", "Auth", "Copy"}, header);
        FAIL();
    } catch (const Error &error) {
        EXPECT_STREQ(error.what(), "'abc' is not a valid integer value");
    }
    EXPECT_EQ(header.Description(), "New");
    EXPECT_EQ(header.Version(), 1);
    EXPECT_EQ(header.Author(), "") << "fields after the failing number are not copied";
}

class ArchiveCommands : public testing::Test
{
protected:
    // Each test starts with one five-byte source and a response file that names it on a single
    // CRLF-terminated line.
    ArchiveCommands()
    {
        WriteFile(dir / "A.BIN", "12345");
        WriteFile(dir / "list.txt", "A.BIN\r\n");
    }

    // Builds dir/list.POD from the fixture's response file; with empty texts the header gets
    // CreateArchive's own description, which the permissions test reads back.
    std::string BuildArchive(const HeaderTexts &texts = {})
    {
        const std::string archive = dir / "list.POD";
        CreateArchive(dir / "list.txt", archive, texts);
        return archive;
    }

    TempDir dir;
};

TEST_F(ArchiveCommands, CreateStoresTheTexts)
{
    // "\xE9" is a single non-ASCII byte; the texts must come back unchanged through a build and a
    // header read.
    const std::string archive = BuildArchive({"D\xE9sc", "12", "13", "A", "C"});
    TPOD pod(archive, false);
    pod.ReadHeader();
    EXPECT_EQ(HeaderToTexts(pod.Header), (HeaderTexts {"D\xE9sc", "12", "13", "A", "C"}));
}

// Runs a creation that must fail and returns its BuildError.
BuildError failedCreation(const std::string &response, const std::string &archive,
                          const HeaderTexts &texts = {}, BuildObserver *observer = nullptr)
{
    try {
        CreateArchive(response, archive, texts, observer);
    } catch (const BuildError &error) {
        return error;
    }
    // A creation that succeeds is recorded as a test failure, and an empty BuildError is returned
    // so the caller's remaining checks still run.
    ADD_FAILURE() << "the creation of " << archive << " did not fail with a BuildError";
    return BuildError("", "");
}

// Every name in the folder but the listed ones: what a failed build would have left behind.
std::set<std::string> strayNames(const TempDir &dir, std::set<std::string> expected)
{
    // Removing the expected names leaves only files the build created besides them; an empty set
    // means nothing was left behind.
    std::set<std::string> names = test::NamesIn(dir.Path());
    for (const std::string &name : expected)
        names.erase(name);
    return names;
}

TEST_F(ArchiveCommands, ABadNumberIsFoundBeforeAnythingIsCreated)
{
    const std::string archive = dir / "list.POD";
    // Runs once over an existing archive and once with no file at the name; the archive is removed
    // at the end of each pass, so the second pass starts with none.
    for (const std::string &previous : {std::string("an older archive"), std::string()}) {
        if (!previous.empty())
            WriteFile(archive, previous);
        HeaderTexts texts;
        texts.version = "abc";
        const BuildError error = failedCreation(dir / "list.txt", archive, texts);
        EXPECT_STREQ(error.what(), "'abc' is not a valid integer value");
        // With no previous file there is nothing to report, so Leftover is empty, and
        // DescribeFailedBuildLeftover must give the same sentence.
        EXPECT_EQ(error.Leftover(), previous.empty() ? "" : "the previous archive was left unchanged");
        EXPECT_EQ(DescribeFailedBuildLeftover(error), error.Leftover());
        if (previous.empty())
            EXPECT_FALSE(std::filesystem::exists(archive));
        else
            EXPECT_EQ(ReadFile(archive), previous);
        EXPECT_EQ(strayNames(dir, {"A.BIN", "list.txt", "list.POD"}), std::set<std::string> {});
        std::filesystem::remove(archive);
    }
}

TEST_F(ArchiveCommands, AFailedCopyLeavesThePreviousArchive)
{
    const std::string archive = BuildArchive({"Old", "1", "2", "A", "C"});
    const std::string before = ReadFile(archive);
    // The second line names a missing source, so the build fails partway, and the error gives both
    // the line number and the line's text within the response file.
    WriteFile(dir / "list.txt", "A.BIN\r\nMISSING.BIN\r\n");
    const BuildError error = failedCreation(dir / "list.txt", archive);
    EXPECT_EQ(std::string(error.what()),
              "Cannot open file " + (dir / "MISSING.BIN") + ": not found (line 2 of list.txt: MISSING.BIN)");
    EXPECT_EQ(error.Leftover(), "the previous archive was left unchanged");
    EXPECT_EQ(ReadFile(archive), before);
    EXPECT_EQ(strayNames(dir, {"A.BIN", "list.txt", "list.POD"}), std::set<std::string> {});
}

TEST_F(ArchiveCommands, AResponseFileThatCannotBeReadIsFoundBeforeTheArchiveIsTouched)
{
    const std::string archive = dir / "list.POD";
    WriteFile(archive, "an older archive");
    // The missing response file is reported while the older archive at the name still holds its
    // bytes.
    const BuildError error = failedCreation(dir / "missing.txt", archive);
    EXPECT_EQ(std::string(error.what()), "Cannot open file " + (dir / "missing.txt") + ": not found");
    EXPECT_EQ(error.Leftover(), "the previous archive was left unchanged");
    EXPECT_EQ(ReadFile(archive), "an older archive");
}

TEST_F(ArchiveCommands, ASuccessfulBuildSaysWhatItMadeAndKeepsThePermissions)
{
    const std::string archive = dir / "list.POD";
    WriteFile(archive, "an older archive");
    // Mode 0640 on the old archive; the rebuilt file must carry the same mode (checked only where
    // _WIN32 is not defined), and the summary's size must match the file on disk.
    std::filesystem::permissions(archive, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
                                              | std::filesystem::perms::group_read);
    const BuildSummary summary = CreateArchive(dir / "list.txt", archive, {});
    EXPECT_EQ(summary.entries, 1u);
    EXPECT_EQ(summary.size, std::filesystem::file_size(archive));
    EXPECT_EQ(ReadArchiveHeader(archive).description, "Description du fichier");
#ifndef _WIN32
    EXPECT_EQ(std::filesystem::status(archive).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
                  | std::filesystem::perms::group_read);
#endif
    EXPECT_EQ(strayNames(dir, {"A.BIN", "list.txt", "list.POD"}), std::set<std::string> {});
}

// Asks the build to stop once it has started the given source.
class CancelAt : public BuildObserver
{
public:
    // The index is counted from zero, as SourceStarted receives it, so CancelAt(1) stops the build
    // at the second source.
    explicit CancelAt(std::size_t index)
        : index_(index)
    {
    }
    void SourceStarted(std::size_t index, std::size_t, const std::string &, std::uint64_t) override
    {
        // Latches: once a source at or past index_ has started, every later CancelRequested
        // returns true.
        started_ = started_ || index >= index_;
    }
    bool CancelRequested() override { return started_; }

private:
    std::size_t index_;
    bool started_ = false;
};

TEST_F(ArchiveCommands, ACancelledBuildLeavesThePreviousArchiveOrNone)
{
    // The second source is large enough to be copied in chunks, between which the build stops.
    WriteFile(dir / "B.BIN", test::PatternBytes(3 << 20));
    // B.BIN is 3 << 20 = 3145728 bytes, and A.BIN is listed again after it, so the build still has
    // sources to copy when it stops.
    WriteFile(dir / "list.txt", "A.BIN\r\nB.BIN\r\nA.BIN\r\n");
    const std::string archive = dir / "list.POD";
    for (const std::string &previous : {std::string("an older archive"), std::string()}) {
        if (!previous.empty())
            WriteFile(archive, previous);
        CancelAt cancel(1);
        const BuildError error = failedCreation(dir / "list.txt", archive, {}, &cancel);
        // Cancelled() tells a stop requested by the observer apart from a failure; what must
        // remain at the name is the same as for a failed number.
        EXPECT_TRUE(error.Cancelled());
        EXPECT_EQ(error.Leftover(), previous.empty() ? "" : "the previous archive was left unchanged");
        if (previous.empty())
            EXPECT_FALSE(std::filesystem::exists(archive));
        else
            EXPECT_EQ(ReadFile(archive), previous);
        EXPECT_EQ(strayNames(dir, {"A.BIN", "B.BIN", "list.txt", "list.POD"}), std::set<std::string> {});
        std::filesystem::remove(archive);
    }
}

// A refused creation changes nothing at the archive's name.
struct UntouchedCase
{
    const char *name;
    std::function<std::string(TempDir &)> prepare; // returns the archive path
    std::string expectedMessagePrefix; // followed by the archive path, ": " and the cause
    std::string expectedCause;
    // When true, the test holds the file through an exclusive read stream during the build, as
    // another build would hold it.
    bool heldByAnotherBuild = false;
};

class ArchiveCommandsUntouched : public testing::TestWithParam<UntouchedCase>
{
};

TEST_P(ArchiveCommandsUntouched, SaysNothingAboutTheArchiveFile)
{
    TempDir dir;
    WriteFile(dir / "A.BIN", "12345");
    WriteFile(dir / "list.txt", "A.BIN\r\n");
    const std::string archive = GetParam().prepare(dir);
    // is_regular_file is false for a missing name, a folder and a fifo, so among these cases only
    // the held file expects the "previous archive was left unchanged" sentence.
    const bool existed = std::filesystem::is_regular_file(archive);
    const std::string before = existed ? ReadFile(archive) : "";
    // The exclusive stream is opened after the previous bytes are read, and it is released by
    // holder.reset() before those bytes are compared again.
    auto holder = GetParam().heldByAnotherBuild
        ? std::make_unique<FileStream>(archive, OpenMode::ReadExclusive)
        : nullptr;
    const BuildError error = failedCreation(dir / "list.txt", archive);
    // For example "Cannot create file <dir>/no/such.POD: the folder does not exist".
    EXPECT_EQ(std::string(error.what()), GetParam().expectedMessagePrefix + archive + ": " + GetParam().expectedCause);
    // A regular file at the name is the previous archive, and the user is told it stays.
    EXPECT_EQ(error.Leftover(), existed ? "the previous archive was left unchanged" : "");
    holder.reset();
    if (existed) {
        EXPECT_EQ(ReadFile(archive), before);
    }
}

std::vector<UntouchedCase> untouchedCases()
{
    std::vector<UntouchedCase> cases {
        {"missing_folder", [](TempDir &dir) { return dir / "no/such.POD"; }, "Cannot create file ",
         "the folder does not exist"},
        {"a_folder",
         [](TempDir &dir) {
             std::filesystem::create_directory(dir / "old.POD");
             return dir / "old.POD";
         },
         "Cannot create file ", "it is a folder"},
        {"held_by_another_build",
         [](TempDir &dir) {
             WriteFile(dir / "held.POD", "being built elsewhere");
             return dir / "held.POD";
         },
         "Cannot create file ", "in use by another program", true},
    };
#ifndef _WIN32
    // mkfifo is a POSIX call, so this case is added only where _WIN32 is not defined.
    cases.push_back({"a_fifo",
                     [](TempDir &dir) {
                         ::mkfifo((dir / "x.POD").c_str(), 0600);
                         return dir / "x.POD";
                     },
                     "Cannot create file ", "not a regular file"});
#endif
    return cases;
}

// Each instance is named after its case's name field, such as a_fifo.
INSTANTIATE_TEST_SUITE_P(Cases, ArchiveCommandsUntouched, testing::ValuesIn(untouchedCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ArchiveCommands, ABuildRefusesAnArchiveAHeaderEditHolds)
{
    const std::string archive = BuildArchive({"Old", "1", "2", "A", "C"});
    const std::string before = ReadFile(archive);
    // The build is attempted from inside the edit callback, while the edit holds the archive;
    // after the refusal the callback sets the priority and returns true, so the edit still
    // commits.
    EditArchiveHeader(archive, [&](HeaderTexts &texts) {
        const BuildError error = failedCreation(dir / "list.txt", archive);
        EXPECT_EQ(std::string(error.what()), "Cannot create file " + archive + ": in use by another program");
        EXPECT_EQ(error.Leftover(), "the previous archive was left unchanged");
        EXPECT_EQ(ReadFile(archive), before);
        texts.priority = "9";
        return true;
    });
    EXPECT_EQ(ReadArchiveHeader(archive).priority, "9");
}

// Opens the archive for a header edit and for reading while the build holds it.
class EditDuringBuild : public BuildObserver
{
public:
    explicit EditDuringBuild(std::string archive)
        : archive_(std::move(archive))
    {
    }
    // Called once per source, which is once here since the response file lists one source; each
    // error text is stored for the test to compare.
    void SourceStarted(std::size_t, std::size_t, const std::string &, std::uint64_t) override
    {
        try {
            // The callback returns true, so the edit would write the unchanged texts back if the
            // open succeeded.
            EditArchiveHeader(archive_, [](HeaderTexts &) { return true; });
        } catch (const Error &error) {
            editError = error.what();
        }
        try {
            ReadArchiveHeader(archive_);
        } catch (const Error &error) {
            readError = error.what();
        }
    }
    std::string editError;
    std::string readError;

private:
    std::string archive_;
};

TEST_F(ArchiveCommands, AHeaderEditRefusesAnArchiveABuildHolds)
{
    const std::string archive = dir / "list.POD";
    EditDuringBuild observer(archive);
    // No archive exists yet, and the build's output does not carry the archive's name while it is
    // written, so both attempts find nothing there.
    CreateArchive(dir / "list.txt", archive, {"Built", "1", "2", "", ""}, &observer);
    // The new archive has no name yet, and the old one is the build's.
    EXPECT_EQ(observer.editError, "Cannot open file " + archive + ": not found");
    EXPECT_EQ(observer.readError, "Cannot open file " + archive + ": not found");
    // Creates a previous archive with the default texts, so the second build has one to hold.
    BuildArchive();
    EditDuringBuild again(archive);
    CreateArchive(dir / "list.txt", archive, {"Built", "1", "2", "", ""}, &again);
    EXPECT_EQ(again.editError, "Cannot open file " + archive + ": in use by another program");
    EXPECT_EQ(again.readError, "Cannot open file " + archive + ": in use by another program");
    // The header is the second build's, so the edit attempted during that build changed nothing.
    EXPECT_EQ(ReadArchiveHeader(archive), (HeaderTexts {"Built", "1", "2", "", ""}));
}

// Whoever reads an archive (a listing, the archive window) lets its header be edited meanwhile,
// on every system, and still keeps a build from replacing it.
TEST_F(ArchiveCommands, AnArchiveBeingReadMayBeEditedButNotRebuilt)
{
    const std::string archive = dir / "list.POD";
    CreateArchive(dir / "list.txt", archive, {"Built", "1", "2", "", ""});
    // The reader stays open until the end of the test, through both the edit and the rebuild.
    const ArchiveReader reader(archive);
    EditArchiveHeader(archive, [](HeaderTexts &texts) {
        texts.description = "Edited";
        return true;
    });
    EXPECT_EQ(ReadArchiveHeader(archive).description, "Edited");
    const std::string edited = ReadFile(archive);
    EXPECT_THROW(CreateArchive(dir / "list.txt", archive, {"Again", "1", "2", "", ""}), Error);
    EXPECT_EQ(ReadFile(archive), edited);
}

TEST_F(ArchiveCommands, ReadingTheHeaderRefusesWhatEditingRefuses)
{
    const std::string notPod3 = dir / "other.POD";
    // The signature is compared case-sensitively: lower-case "pod3" is refused as NotPod3Error,
    // although the file is long enough.
    WriteFile(notPod3, "pod3" + test::PatternBytes(400));
    EXPECT_THROW(ReadArchiveHeader(notPod3), NotPod3Error);
    const std::string shortFile = dir / "short.POD";
    // "POD3" plus 150 zero bytes makes 154 bytes, which is refused with a plain Error rather than
    // NotPod3Error.
    WriteFile(shortFile, "POD3" + std::string(150, '\0'));
    EXPECT_THROW(ReadArchiveHeader(shortFile), Error);
    EXPECT_THROW(ReadArchiveHeader(dir / "missing.POD"), Error);
}

TEST_F(ArchiveCommands, AResponseFileThatWouldBeOverwrittenIsRefusedUntouched)
{
    // "list.POD" is exactly the derived archive path, and "list.pod" differs from it only in case;
    // both are refused, and the response file keeps its bytes.
    for (const std::string name : {"list.POD", "list.pod"}) {
        const std::string response = dir / name;
        WriteFile(response, "A.BIN\r\n");
        EXPECT_THROW(CreateArchive(response, ArchivePathFor(response), {}), ResponseFileWouldBeOverwritten);
        EXPECT_EQ(ReadFile(response), "A.BIN\r\n");
        std::filesystem::remove(response);
    }
    // The same file under another name, as an explicit output path could give.
    std::filesystem::create_hard_link(dir / "list.txt", dir / "link.POD");
    EXPECT_THROW(CreateArchive(dir / "list.txt", dir / "link.POD", {}), ResponseFileWouldBeOverwritten);
    EXPECT_EQ(ReadFile(dir / "list.txt"), "A.BIN\r\n");
}

TEST_F(ArchiveCommands, EditRewritesOnlyTheHeaderFields)
{
    const std::string archive = BuildArchive({"A longer description", "1", "2", "Author", "Copy"});
    std::string before = ReadFile(archive);
    // Fields without a name keep whatever the file held, and so does a text field not edited,
    // even with bytes after its text's end.
    for (const std::size_t at : {4u, 92u, 268u, 276u, 284u})
        before[at] = '\x5A';
    // 104 follows the four priority bytes at 100; adding 7 skips "Author" and its zero byte, so
    // "tail" lies just after that text's end.
    before.replace(104 + 7, 4, "tail");
    WriteFile(archive, before);

    EditArchiveHeader(archive, [](HeaderTexts &texts) {
        EXPECT_EQ(texts, (HeaderTexts {"A longer description", "1", "2", "Author", "Copy"}));
        texts.description = "Short";
        texts.priority = "-7";
        return true;
    });

    const std::string after = ReadFile(archive);
    ASSERT_EQ(after.size(), before.size());
    std::string expected = before;
    // The edited field holds the new text and zeros to its end, as a new build writes it.
    expected.replace(8, 80, "Short" + std::string(75, '\0'));
    // -7 written as a little-endian 32-bit two's complement integer is F9 FF FF FF.
    expected.replace(100, 4, std::string("\xF9\xFF\xFF\xFF", 4));
    EXPECT_EQ(after, expected);

    // A callback that returns false only reads the texts, and here it confirms that the new
    // description was stored.
    EditArchiveHeader(archive, [](HeaderTexts &texts) {
        EXPECT_EQ(texts.description, "Short");
        return false;
    });
}

TEST_F(ArchiveCommands, ACancelledOrFailedEditLeavesTheFileUnchanged)
{
    const std::string archive = BuildArchive();
    const std::string before = ReadFile(archive);
    // Returning false discards the changed description.
    EditArchiveHeader(archive, [](HeaderTexts &texts) {
        texts.description = "changed";
        return false;
    });
    EXPECT_EQ(ReadFile(archive), before);

    try {
        EditArchiveHeader(archive, [](HeaderTexts &texts) {
            texts.description = "changed";
            // The invalid priority fails the conversion, so neither it nor the already changed
            // description reaches the file.
            texts.priority = "abc";
            return true;
        });
        FAIL();
    } catch (const Error &error) {
        EXPECT_STREQ(error.what(), "'abc' is not a valid integer value");
    }
    EXPECT_EQ(ReadFile(archive), before);
}

TEST_F(ArchiveCommands, EditRefusesAFileWithoutTheSignature)
{
    const std::string path = dir / "other.POD";
    const std::string bytes = "pod3" + test::PatternBytes(400);
    WriteFile(path, bytes);
    bool edited = false;
    // The signature is checked before the callback runs, so edited stays false.
    EXPECT_THROW(EditArchiveHeader(path,
                                   [&](HeaderTexts &) {
                                       edited = true;
                                       return true;
                                   }),
                 NotPod3Error);
    EXPECT_FALSE(edited);
    EXPECT_EQ(ReadFile(path), bytes);
}

TEST_F(ArchiveCommands, EditOfAShortFileFailsWithStreamReadError)
{
    const std::string path = dir / "short.POD";
    WriteFile(path, "POD3" + std::string(150, '\0'));
    try {
        EditArchiveHeader(path, [](HeaderTexts &) { return true; });
        FAIL();
    } catch (const Error &error) {
        // The 154-byte file ends before the header does, and its size shows that nothing was
        // appended.
        EXPECT_STREQ(error.what(), "Stream read error");
    }
    EXPECT_EQ(std::filesystem::file_size(path), 154u);
}

} // namespace
} // namespace morvane
