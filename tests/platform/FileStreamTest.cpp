#include "platform/FileStream.h"
#include "CaseName.h"

#include "TestFiles.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <vector>

namespace morvane {
namespace {

using test::PrintTo;

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Runs code that must throw an Error, and returns its message.
template <typename F> std::string errorOf(F &&code)
{
    try {
        code();
    } catch (const Error &error) {
        return error.what();
    }
    ADD_FAILURE() << "no error was thrown";
    return {};
}

// A mode's name in test names.
std::string modeName(OpenMode mode)
{
    switch (mode) {
    case OpenMode::CreateExclusive:
        return "create";
    case OpenMode::UpdateShared:
        return "update";
    case OpenMode::ReadShared:
        return "read_shared";
    case OpenMode::ReadBesideEdits:
        return "read_beside_edits";
    case OpenMode::ReadExclusive:
        return "read_exclusive";
    case OpenMode::HoldExclusive:
        return "hold_exclusive";
    }
    return "unknown";
}

TEST(FileStream, CreateMakesANewFileAndTruncatesAnExistingOne)
{
    TempDir dir;
    const std::string path = dir / "a.bin";
    WriteFile(path, "old contents");
    {
        FileStream stream(path, OpenMode::CreateExclusive);
        EXPECT_EQ(stream.Size(), 0);
        stream.WriteBuffer("new", 3);
    }
    EXPECT_EQ(ReadFile(path), "new");

    FileStream fresh(dir / "fresh.bin", OpenMode::CreateExclusive);
    EXPECT_EQ(fresh.Size(), 0);
}

TEST(FileStream, UpdateKeepsContentsAndWritesInPlace)
{
    TempDir dir;
    const std::string path = dir / "a.bin";
    WriteFile(path, "0123456789");
    {
        FileStream stream(path, OpenMode::UpdateShared);
        FileStream other(path, OpenMode::UpdateShared); // others may read and write meanwhile
        stream.Seek(2);
        stream.WriteBuffer("ab", 2);
        EXPECT_EQ(stream.Position(), 4);
        EXPECT_EQ(stream.Size(), 10);
    }
    EXPECT_EQ(ReadFile(path), "01ab456789");
}

struct OpenFailure
{
    const char *name;
    OpenMode mode;
    const char *target; // inside the test folder
    const char *messagePrefix;
};

class FileStreamOpenFailure : public testing::TestWithParam<OpenFailure>
{
};

TEST_P(FileStreamOpenFailure, NamesThePath)
{
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "folder");
    const std::string path = dir / GetParam().target;
    EXPECT_EQ(errorOf([&] { FileStream stream(path, GetParam().mode); }), GetParam().messagePrefix + path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileStreamOpenFailure,
    testing::Values(
        OpenFailure {"read_missing", OpenMode::ReadExclusive, "missing.bin", "Cannot open file "},
        OpenFailure {"read_folder", OpenMode::ReadExclusive, "folder", "Cannot open file "},
        OpenFailure {"shared_folder", OpenMode::ReadShared, "folder", "Cannot open file "},
        OpenFailure {"update_missing", OpenMode::UpdateShared, "missing.POD", "Cannot open file "},
        OpenFailure {"update_folder", OpenMode::UpdateShared, "folder", "Cannot open file "},
        OpenFailure {"create_in_missing_folder", OpenMode::CreateExclusive, "no/such.POD",
                     "Cannot create file "},
        OpenFailure {"create_over_folder", OpenMode::CreateExclusive, "folder", "Cannot create file "}),
    [](const auto &info) { return std::string(info.param.name); });

// Whether a second opener is let in while the file is held.
enum class Answer { Refused, Admitted };

void PrintTo(Answer answer, std::ostream *out)
{
    *out << (answer == Answer::Admitted ? "admitted" : "refused");
}

struct SharingCase
{
    OpenMode held;
    OpenMode asked;
    Answer onPosix; // flock: shared locks admit each other, an exclusive one admits nobody
    Answer onWindows; // share modes: each side must admit what the other does to the file
};

void PrintTo(const SharingCase &c, std::ostream *out)
{
    *out << modeName(c.held) << " then " << modeName(c.asked);
}

// Every pair of open modes. The archive being built admits nobody, and neither does a source or
// an archive a build holds; a header edit admits readers and writers that admit it back; the
// readers admit each other and the edit. The systems differ on a plain reader beside an edit:
// flock has no notion of writing, while a Windows reader shares the file with readers only.
std::vector<SharingCase> sharingTable()
{
    using enum OpenMode;
    using enum Answer;
    return {
        // held, asked, on POSIX, on Windows
        {CreateExclusive, CreateExclusive, Refused, Refused},
        {CreateExclusive, UpdateShared, Refused, Refused},
        {CreateExclusive, ReadShared, Refused, Refused},
        {CreateExclusive, ReadBesideEdits, Refused, Refused},
        {CreateExclusive, ReadExclusive, Refused, Refused},
        {CreateExclusive, HoldExclusive, Refused, Refused},

        {UpdateShared, CreateExclusive, Refused, Refused},
        {UpdateShared, UpdateShared, Admitted, Admitted},
        {UpdateShared, ReadShared, Admitted, Refused},
        {UpdateShared, ReadBesideEdits, Admitted, Admitted},
        {UpdateShared, ReadExclusive, Refused, Refused},
        {UpdateShared, HoldExclusive, Refused, Refused},

        {ReadShared, CreateExclusive, Refused, Refused},
        {ReadShared, UpdateShared, Admitted, Refused},
        {ReadShared, ReadShared, Admitted, Admitted},
        {ReadShared, ReadBesideEdits, Admitted, Admitted},
        {ReadShared, ReadExclusive, Refused, Refused},
        {ReadShared, HoldExclusive, Refused, Refused},

        {ReadBesideEdits, CreateExclusive, Refused, Refused},
        {ReadBesideEdits, UpdateShared, Admitted, Admitted},
        {ReadBesideEdits, ReadShared, Admitted, Admitted},
        {ReadBesideEdits, ReadBesideEdits, Admitted, Admitted},
        {ReadBesideEdits, ReadExclusive, Refused, Refused},
        {ReadBesideEdits, HoldExclusive, Refused, Refused},

        {ReadExclusive, CreateExclusive, Refused, Refused},
        {ReadExclusive, UpdateShared, Refused, Refused},
        {ReadExclusive, ReadShared, Refused, Refused},
        {ReadExclusive, ReadBesideEdits, Refused, Refused},
        {ReadExclusive, ReadExclusive, Refused, Refused},
        {ReadExclusive, HoldExclusive, Refused, Refused},

        {HoldExclusive, CreateExclusive, Refused, Refused},
        {HoldExclusive, UpdateShared, Refused, Refused},
        {HoldExclusive, ReadShared, Refused, Refused},
        {HoldExclusive, ReadBesideEdits, Refused, Refused},
        {HoldExclusive, ReadExclusive, Refused, Refused},
        {HoldExclusive, HoldExclusive, Refused, Refused},
    };
}

class FileStreamSharing : public testing::TestWithParam<SharingCase>
{
};

// A refused opener says the file is in use and changes nothing: a refused creation must not
// truncate the file, whoever holds it.
TEST_P(FileStreamSharing, DecidesWhoElseMayOpenTheFile)
{
    const SharingCase &c = GetParam();
#ifdef _WIN32
    const Answer expected = c.onWindows;
#else
    const Answer expected = c.onPosix;
#endif
    TempDir dir;
    const std::string path = dir / "file.POD";
    std::string contents = "archive bytes";
    WriteFile(path, contents);
    {
        FileStream held(path, c.held);
        if (c.held == OpenMode::CreateExclusive) {
            contents = "kept"; // what the creation writes once it has emptied the file
            held.WriteBuffer(contents.data(), contents.size());
        }
        try {
            const FileStream second(path, c.asked);
            EXPECT_EQ(expected, Answer::Admitted) << "the second opener was let in";
            EXPECT_EQ(second.Size(), static_cast<std::int64_t>(contents.size()));
        } catch (const FileOpenError &error) {
            EXPECT_EQ(expected, Answer::Refused) << error.what() << ": " << error.Cause();
            const char *failure
                = c.asked == OpenMode::CreateExclusive ? "Cannot create file " : "Cannot open file ";
            EXPECT_EQ(error.what(), failure + path);
            EXPECT_EQ(error.Cause(), "in use by another program");
        }
        EXPECT_EQ(held.Size(), static_cast<std::int64_t>(contents.size()))
            << "the second opener changed the file";
    }
    EXPECT_EQ(ReadFile(path), contents);
}

INSTANTIATE_TEST_SUITE_P(Pairs, FileStreamSharing, testing::ValuesIn(sharingTable()), [](const auto &info) {
    return modeName(info.param.held) + "_then_" + modeName(info.param.asked);
});

// A FIFO (or any other file that is not a regular one) is refused at once in every mode: opening
// it must neither wait for a writer nor a reader.
class FileStreamNotRegular : public testing::TestWithParam<OpenMode>
{
};

TEST_P(FileStreamNotRegular, FifoIsRefusedWithoutBlocking)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no FIFOs in the file system; its devices are refused in WindowsFileStream";
#else
    TempDir dir;
    const std::string path = dir / "x.POD";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const std::string expected
        = (GetParam() == OpenMode::CreateExclusive ? "Cannot create file " : "Cannot open file ") + path;
    EXPECT_EQ(errorOf([&] { FileStream s(path, GetParam()); }), expected);
#endif
}

INSTANTIATE_TEST_SUITE_P(Modes, FileStreamNotRegular,
                         testing::Values(OpenMode::CreateExclusive, OpenMode::UpdateShared,
                                         OpenMode::ReadShared, OpenMode::ReadBesideEdits,
                                         OpenMode::ReadExclusive, OpenMode::HoldExclusive),
                         [](const auto &info) { return modeName(info.param); });

TEST(FileStream, FullReadAndWriteFailWhenFewerBytesMove)
{
    TempDir dir;
    const std::string path = dir / "short.bin";
    WriteFile(path, "12345");
    FileStream reader(path, OpenMode::ReadShared);
    char buffer[10];
    EXPECT_EQ(errorOf([&] { reader.ReadBuffer(buffer, sizeof buffer); }), "Stream read error");
    EXPECT_EQ(errorOf([&] { reader.WriteBuffer("x", 1); }), "Stream write error");
    reader.Seek(0);
    EXPECT_EQ(reader.Read(buffer, sizeof buffer), 5u);
    EXPECT_EQ(reader.Read(buffer, sizeof buffer), 0u);
    EXPECT_FALSE(reader.ReadFailed());
}

TEST(FileStream, PositionsAndSizesAre64Bit)
{
    TempDir dir;
    const std::string path = dir / "sparse.POD";
    FileStream stream(path, OpenMode::CreateExclusive);
    const std::int64_t far = (std::int64_t {1} << 32) + 7;
    stream.Seek(far);
    stream.WriteBuffer("z", 1);
    EXPECT_EQ(stream.Position(), far + 1);
    EXPECT_EQ(stream.Size(), far + 1);
}

TEST(FileStream, ReadWholeFileReadsEverything)
{
    TempDir dir;
    const std::string path = dir / "big.bin";
    const std::string bytes = test::PatternBytes(200000);
    WriteFile(path, bytes);
    EXPECT_EQ(ReadWholeFile(path), bytes);
}

} // namespace
} // namespace morvane
