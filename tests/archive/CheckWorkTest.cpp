// What a check of an archive costs follows what the file holds, whatever its directory claims,
// and a check reads every entry's data.
#include "ArchiveBytes.h"
#include "ArchiveMaker.h"
#include "Pod3Presets.h"
#include "TestFiles.h"
#include "UnreadableBytes.h"

#include "archive/ArchiveJobs.h"
#include "archive/ArchiveReader.h"
#include "archive/Verification.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace morvane {
namespace {

using test::PutLE32;
using test::TempDir;

// Counts the bytes a check says it reads.
class BytesToCheck : public DataCheckObserver
{
public:
    void Progress(std::uint64_t, std::uint64_t bytesTotal) override { total = bytesTotal; }
    std::uint64_t total = 0;
};

// A POD4 of 100 entries that all point at one deflated stream of 10 MB of zeros: a check that read
// every entry would inflate a gigabyte.
TEST(CheckWork, EntriesSharingOneStreamInflateItOnce)
{
    TempDir dir;
    std::vector<test::MadeFile> files(100, {"", "x", 1262304000, true});
    files[0].data = std::string(10'000'000, '\0');
    for (std::size_t i = 0; i < files.size(); ++i)
        files[i].name = "E" + std::to_string(i);
    test::MakerOptions options;
    options.checksums = false;
    test::MadeOffsets offsets;
    std::string bytes = test::MakeArchive(ArchiveLayout::POD4, files, options, &offsets);
    const std::uint32_t streamSize = offsets.storedSizes[0];
    for (std::size_t i = 1; i < files.size(); ++i) {
        PutLE32(bytes, offsets.entries[i] + 4, streamSize);
        PutLE32(bytes, offsets.entries[i] + 8, offsets.data[0]);
        PutLE32(bytes, offsets.entries[i] + 12, 10'000'000);
    }
    const std::string path = dir / "shared.pod";
    test::WriteFile(path, bytes);

    ArchiveReader reader(path);
    EXPECT_EQ(reader.DamageCount(), 99u);
    EXPECT_NE(reader.Damage().at(0).find("entry 2 (E1): its data"), std::string::npos) << reader.Damage()[0];
    EXPECT_NE(reader.Damage()[0].find("overlaps the data of entry 1 (E0)"), std::string::npos);
    BytesToCheck total;
    ASSERT_TRUE(reader.CheckData(&total, DataCheckScope::EveryEntry));
    EXPECT_EQ(reader.InflatedStreams(), 1u);
    EXPECT_EQ(total.total, streamSize);

    // An extraction refuses it at once, before reading any data.
    JobControl control;
    const ExtractionResult result
        = RunExtraction({path, std::nullopt}, EntrySelection::All(), dir / "out", {}, control);
    EXPECT_FALSE(result.damage.empty());
    EXPECT_EQ(result.inflatedStreams, 0u);
}

// 5,000 entries with a checksum each over the same 2,000 bytes: the bytes are read once.
TEST(CheckWork, EntriesCoveringTheSameBytesAreReadOnce)
{
    TempDir dir;
    const std::string data = test::PatternBytes(2000, 3);
    std::vector<test::MadeFile> files(5000, {"", data, 1262304000, false});
    for (std::size_t i = 0; i < files.size(); ++i)
        files[i].name = "F" + std::to_string(i);
    test::MadeOffsets offsets;
    std::string bytes = test::MakeArchive(ArchiveLayout::POD3, files, {}, &offsets);
    for (std::size_t i = 0; i < files.size(); ++i)
        PutLE32(bytes, offsets.entries[i] + 8, offsets.data[0]);
    test::WriteFile(dir / "same.pod", bytes);

    ArchiveReader reader(dir / "same.pod");
    BytesToCheck total;
    ASSERT_TRUE(reader.CheckData(&total, DataCheckScope::EveryEntry));
    EXPECT_EQ(total.total, data.size());
    EXPECT_EQ(reader.DamageCount(), 4999u + 1u); // the overlaps, and the directory's checksum
}

// The data of entries without a checksum is read too: a disk that cannot read it fails the check,
// naming the archive, the place and the entry.
class UnreadableData : public testing::TestWithParam<ArchiveLayout>
{
};

TEST_P(UnreadableData, FailsTheCheckNamingWhereAndWhy)
{
    TempDir dir;
    test::MakerOptions options;
    options.checksums = false;
    test::MadeOffsets offsets;
    const std::string path = dir / "eio.pod";
    test::WriteFile(
        path, test::MakeArchive(GetParam(), {{"A.BIN", "12345"}, {"B.BIN", "abcdefgh"}}, options, &offsets));
    ArchiveReader reader(
        std::make_unique<test::FileWithUnreadableBytes>(path, offsets.data[1] + 2, offsets.data[1] + 3));
    ASSERT_TRUE(reader.Readable());
    try {
        VerifyArchive(reader, {});
        FAIL() << "verified an archive whose data cannot be read";
    } catch (const Error &error) {
        const std::string message = error.what();
        EXPECT_TRUE(message.starts_with("cannot read " + path + " at offset ")) << message;
        EXPECT_NE(message.find("entry 2 (B.BIN)"), std::string::npos) << message;
        EXPECT_NE(message.find(": " + test::ReadFaultText()), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Family, UnreadableData, testing::ValuesIn(test::kAllLayouts),
                         [](const auto &info) { return std::string(test::NameOf(info.param)); });

} // namespace
} // namespace morvane
