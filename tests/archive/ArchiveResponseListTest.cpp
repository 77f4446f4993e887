/*
 * Tests ResponseListOf, which turns a reader's entries into response-file text with one CRLF-ended
 * line per entry. Names are written as their stored bytes, not decoded, in directory order and
 * with duplicates kept. SplitResponseText reads such a list back as the same names. A name that no
 * line can hold (empty, or holding CR or LF) makes it throw an Error naming the entry, and so does
 * an archive whose entries cannot be read.
 */
#include "archive/ArchiveResponseList.h"
#include "CaseName.h"
#include "Pod3Presets.h"
#include "TestFiles.h"

#include "archive/ArchiveReader.h"
#include "platform/Errors.h"
#include "responses/ResponseFile.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

using test::CraftArchive;
using test::PrintTo;
using test::TempDir;
using test::WriteFile;

TEST(ArchiveResponseList, NamesEveryEntryByItsStoredBytesInDirectoryOrder)
{
    TempDir dir;
    // Out of name order, with a Windows-1252 byte and the same name twice.
    WriteFile(dir / "a.pod",
              CraftArchive({{"Z.BIN", "1"},
                            {"sub\\pi\xE8"
                             "ce.txt",
                             "2"},
                            {"a", "3"},
                            {"Z.BIN", "4"}}));
    const ArchiveReader reader(dir / "a.pod");
    // Out of name order and with the repeated Z.BIN, the list keeps the directory's order and both
    // copies.
    const std::string list = ResponseListOf(reader);
    EXPECT_EQ(list,
              "Z.BIN\r\nsub\\pi\xE8"
              "ce.txt\r\na\r\nZ.BIN\r\n");
    // The list reads back as the same names.
    EXPECT_EQ(SplitResponseText(list),
              (std::vector<std::string> {"Z.BIN",
                                         "sub\\pi\xE8"
                                         "ce.txt",
                                         "a", "Z.BIN"}));
}

TEST(ArchiveResponseList, AnEmptyArchiveGivesAnEmptyList)
{
    TempDir dir;
    WriteFile(dir / "a.pod", CraftArchive({}));
    // No entries give an empty string with no trailing line end.
    EXPECT_EQ(ResponseListOf(ArchiveReader(dir / "a.pod")), "");
}

struct UnlistableCase
{
    const char *name;
    std::string stored;
    const char *why;
};

class ArchiveResponseListRefuses : public testing::TestWithParam<UnlistableCase>
{
};

TEST_P(ArchiveResponseListRefuses, ANameNoLineCanHoldNamingTheEntry)
{
    TempDir dir;
    // The bad name is the second entry, so the message must name "entry 2"; the valid first entry
    // does not prevent the refusal.
    WriteFile(dir / "a.pod", CraftArchive({{"ok.txt", "1"}, {GetParam().stored, "2"}}));
    const ArchiveReader reader(dir / "a.pod");
    try {
        ResponseListOf(reader);
        FAIL() << "no error";
    } catch (const Error &error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("entry 2"), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().why), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Names, ArchiveResponseListRefuses,
                         testing::Values(UnlistableCase {"Empty", "", "empty name"},
                                         UnlistableCase {"LineFeed", "two\nlines", "line break"},
                                         UnlistableCase {"CarriageReturn", "two\rlines", "line break"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ArchiveResponseList, AnArchiveWhoseEntriesCannotBeReadIsRefused)
{
    TempDir dir;
    std::string bytes = CraftArchive({{"a", "1"}});
    // A header field at offset 264 is set to a value that leaves the entries unreadable, so the
    // list is refused instead of built.
    test::PutLE32(bytes, 264, 0x7FFFFFF0);
    WriteFile(dir / "a.pod", bytes);
    EXPECT_THROW(ResponseListOf(ArchiveReader(dir / "a.pod")), Error);
}

} // namespace
} // namespace morvane
