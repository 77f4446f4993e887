/*
 * Exercises TPOD and TPODHeader, which read and write the header and names of POD-style archive
 * files. TPOD's constructor picks a kind from the extension of the path's last component, and
 * opens a stream only for a known kind. When creating, the target path is untouched until a build
 * completes, and a TPOD dropped before that leaves no new file. ReadHeader and WriteHeader move 96
 * bytes for any signature and 288 only for "POD3". TPODHeader holds those bytes, with 80-byte text
 * fields and little-endian numbers at fixed offsets. Operations on a TPOD without a stream throw
 * an Error naming the archive.
 */
#include "CaseName.h"
#include "archive/Varnel_utility.h"

#include "TestFiles.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace morvane {
namespace {

using test::PrintTo;

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// One extension case: a test name, the path under the temp folder, and the Kind TPOD should give
// it.
struct KindCase
{
    const char *name;
    const char *fileName;
    std::int32_t kind;
};

class ArchiveKind : public testing::TestWithParam<KindCase>
{
};

TEST_P(ArchiveKind, FollowsTheExtension)
{
    TempDir dir;
    // A real folder whose name has a dot, so the dotted-folder cases name a file in an existing
    // directory whose dot must not count as an extension.
    std::filesystem::create_directory(dir.Path() / "my.data");
    const std::string path = dir / GetParam().fileName;
    // true creates; Kind follows the last component's extension in any case: POD gives 2, EPD
    // gives 1, anything else 0 with no stream.
    TPOD pod(path, true);
    EXPECT_EQ(pod.Kind, GetParam().kind);
    EXPECT_EQ(pod.Stream != nullptr, GetParam().kind != 0);
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing takes the name before the build is complete";
}

INSTANTIATE_TEST_SUITE_P(Names, ArchiveKind,
                         testing::Values(KindCase {"pod", "a.POD", 2}, KindCase {"pod_lower", "a.pod", 2},
                                         KindCase {"epd_mixed", "a.EpD", 1}, KindCase {"txt", "a.txt", 0},
                                         KindCase {"no_extension", "a", 0},
                                         KindCase {"dot_in_folder", "my.data/a", 0},
                                         KindCase {"pod_as_folder_part", "my.data/a.POD.bak", 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TPOD, CreatingOverAnArchiveLeavesItUntilTheBuildCompletes)
{
    TempDir dir;
    const std::string path = dir / "a.POD";
    // 1000 bytes of x, so any overwrite or truncation would show in the comparison.
    const std::string previous(1000, 'x');
    WriteFile(path, previous);
    {
        TPOD pod(path, true);
        ASSERT_NE(pod.Stream, nullptr);
        // Writes into the new archive, but the scope then ends without a build being completed.
        pod.WriteName("NEW.BIN");
    }
    // The old contents survive, and the partly written file is removed.
    EXPECT_EQ(ReadFile(path), previous);
    EXPECT_EQ(test::NamesIn(dir.Path()), (std::set<std::string> {"a.POD"})) << "the new file is gone";
}

TEST(TPOD, WithoutAFileEveryOperationFailsNamingTheArchive)
{
    TempDir dir;
    const std::string path = dir / "missing.POD";
    // false opens an existing file; with none there, the stream stays null and the kind 0 even
    // though the extension is POD.
    TPOD pod(path, false);
    EXPECT_EQ(pod.Stream, nullptr);
    EXPECT_EQ(pod.Kind, 0);
    // Runs an operation that must throw an Error whose message contains the archive's path;
    // returning normally is itself a failure.
    const auto expectNamed = [&](auto &&operation) {
        try {
            operation();
            ADD_FAILURE() << "no error";
        } catch (const Error &error) {
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        }
    };
    expectNamed([&] { pod.ReadHeader(); });
    expectNamed([&] { pod.WriteHeader(); });
    expectNamed([&] { pod.WriteName("x"); });
}

TEST(TPODHeader, TextFieldsFollowTheEightyByteRule)
{
    TPODHeader header;
    // Exactly 80 characters fill the field with no terminating zero.
    const std::string eighty(80, 'a');
    header.SetDescription(eighty);
    // The description starts at byte 8, so its last byte is 87 and 88 lies beyond it.
    EXPECT_EQ(header.bytes[8 + 79], 'a');
    EXPECT_EQ(header.bytes[88], 0) << "nothing is written past the field";
    EXPECT_EQ(header.Description(), eighty);

    // 82 characters are cut to the first 80.
    header.SetAuthor(std::string(81, 'b') + "c");
    EXPECT_EQ(header.Author(), std::string(80, 'b'));

    header.SetCopyright(std::string(80, 'z'));
    // A shorter text over an 80-character one must zero the rest of the field.
    header.SetCopyright("abc");
    EXPECT_EQ(header.Copyright(), "abc");
    const std::string field(reinterpret_cast<const char *>(header.bytes.data() + 184), 80);
    EXPECT_EQ(field, "abc" + std::string(77, '\0')) << "nothing of the old text stays after the new one";
    EXPECT_EQ(header.bytes[264], 0) << "nothing is written past the field";
}

TEST(TPODHeader, NumbersAreLittleEndianAtTheirOffsets)
{
    TPODHeader header;
    // -2 is stored as its two's complement 0xFFFFFFFE at 96; priority 0x01020304 at 100 is stored
    // low byte first, 0x04 at 100 and 0x01 at 103.
    header.SetVersion(-2);
    header.SetPriority(0x01020304);
    EXPECT_EQ(test::LE32At(std::string(header.bytes.begin(), header.bytes.end()), 96), 0xFFFFFFFEu);
    EXPECT_EQ(header.bytes[100], 0x04);
    EXPECT_EQ(header.bytes[103], 0x01);
    EXPECT_EQ(header.Version(), -2);
}

// A header file: "POD3" or another signature, then recognisable bytes.
std::string headerBytes(const std::string &magic, std::size_t length)
{
    std::string bytes = test::PatternBytes(length, 7);
    // The signature overwrites the first bytes; the rest stays pattern filler.
    bytes.replace(0, magic.size(), magic);
    return bytes;
}

TEST(TPOD, ReadHeaderReadsBothHalvesOfAPod3Header)
{
    TempDir dir;
    const std::string path = dir / "a.POD";
    const std::string bytes = headerBytes("POD3", 300);
    WriteFile(path, bytes);
    TPOD pod(path, false);
    pod.ReadHeader();
    // With "POD3" both halves are read, 288 bytes in all, and the stream stops right after them.
    EXPECT_EQ(std::string(pod.Header.bytes.begin(), pod.Header.bytes.end()), bytes.substr(0, 288));
    EXPECT_EQ(pod.Stream->Position(), 288);
}

TEST(TPOD, ReadHeaderOfAnotherSignatureReadsOnlyTheFirstHalf)
{
    TempDir dir;
    const std::string path = dir / "a.POD";
    WriteFile(path, headerBytes("pod3", 96)); // 96 bytes are enough: the rest is never read
    TPOD pod(path, false);
    // Set at offset 96, just past the first half, to show what the shorter read leaves alone.
    pod.Header.SetVersion(4242);
    pod.ReadHeader();
    // The signature comparison is case-sensitive: "pod3" is not POD3.
    EXPECT_EQ(pod.Header.Magic(), "pod3");
    EXPECT_FALSE(pod.Header.IsPOD3());
    EXPECT_EQ(pod.Header.Version(), 4242) << "the second half keeps its earlier contents";
    EXPECT_EQ(pod.Stream->Position(), 96);
}

TEST(TPOD, ShortFilesFailWithStreamReadError)
{
    TempDir dir;
    // Each length is short of what its signature needs: 288 bytes for POD3, 96 for any other.
    for (const auto &[magic, length] : {std::pair {std::string("POD3"), std::size_t {200}},
                                        std::pair {std::string("POD3"), std::size_t {287}},
                                        std::pair {std::string("XXXX"), std::size_t {95}}}) {
        const std::string path = dir / "short.POD";
        WriteFile(path, headerBytes(magic, length));
        TPOD pod(path, false);
        try {
            pod.ReadHeader();
            ADD_FAILURE() << magic << " " << length;
        } catch (const Error &error) {
            // The message is the stream's fixed text, not one naming the file.
            EXPECT_STREQ(error.what(), "Stream read error");
        }
    }
}

TEST(TPOD, WriteHeaderWritesOnlyTheHalvesTheSignatureAllows)
{
    TempDir dir;
    const std::string path = dir / "a.POD";
    const std::string original = test::PatternBytes(400, 3);
    WriteFile(path, original);
    {
        TPOD pod(path, false);
        // A fresh TPOD's header is zero apart from the signature set here, so the written bytes
        // show exactly how far the write reached.
        pod.Header.SetMagic("NOPE");
        pod.WriteHeader();
    }
    std::string afterFirst = ReadFile(path);
    EXPECT_EQ(afterFirst.substr(0, 4), "NOPE");
    EXPECT_EQ(afterFirst.substr(96), original.substr(96)) << "only 96 bytes without the signature";
    {
        TPOD pod(path, false);
        pod.Header.SetMagic("POD3");
        pod.WriteHeader();
    }
    const std::string afterBoth = ReadFile(path);
    EXPECT_EQ(afterBoth.substr(0, 288), std::string("POD3") + std::string(284, '\0'));
    // Bytes past 288 are unchanged, so the write neither extends nor truncates the file.
    EXPECT_EQ(afterBoth.substr(288), original.substr(288));
}

TEST(TPOD, WriteNameWritesTheBytesAndOneZero)
{
    TempDir dir;
    const std::string path = dir / "a.POD";
    // An empty file, so the result is exactly what WriteName wrote.
    WriteFile(path, "");
    {
        TPOD pod(path, false);
        pod.WriteName("DATA\\F.BIN");
        // An empty name still writes its single zero byte.
        pod.WriteName("");
    }
    // Ten name bytes and their zero, then the empty name's zero: 12 bytes.
    EXPECT_EQ(ReadFile(path), std::string("DATA\\F.BIN\0\0", 12));
}

} // namespace
} // namespace morvane
