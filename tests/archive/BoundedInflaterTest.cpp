#include "archive/BoundedInflater.h"

#include "ArchiveBytes.h"
#include "ArchiveMaker.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace morvane {
namespace {

struct FeedCase
{
    const char *name;
    bool zlibWrapper;
    std::size_t chunk; // bytes fed at a time
};

class BoundedInflaterFeed : public testing::TestWithParam<FeedCase>
{
};

std::string original()
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "record " + std::to_string(i * 7919 % 1000) + ";";
    return text;
}

// Feeds the stream a chunk at a time; returns what came out.
std::string inflate(const std::string &stream, std::uint64_t claimed, std::size_t chunk)
{
    BoundedInflater inflater(claimed);
    std::string out;
    for (std::size_t at = 0; at < stream.size(); at += chunk)
        inflater.Feed(stream.data() + at, std::min(chunk, stream.size() - at),
                      [&](const char *bytes, std::size_t n) { out.append(bytes, n); });
    inflater.Finish();
    return out;
}

TEST_P(BoundedInflaterFeed, GivesTheOriginalBytesHoweverTheStreamIsCut)
{
    const std::string text = original();
    const std::string stream = test::Deflate(text, GetParam().zlibWrapper);
    EXPECT_EQ(inflate(stream, text.size(), GetParam().chunk), text);
}

TEST_P(BoundedInflaterFeed, RefusesAStreamThatDoesNotGiveItsClaim)
{
    const std::string text = original();
    const std::string stream = test::Deflate(text, GetParam().zlibWrapper);
    const std::size_t chunk = GetParam().chunk;
    const auto kindOf = [&](const std::string &bytes, std::uint64_t claimed) {
        try {
            inflate(bytes, claimed, chunk);
        } catch (const InflateError &error) {
            return error.What();
        }
        ADD_FAILURE() << "accepted";
        return InflateError::Kind::Corrupt;
    };
    EXPECT_EQ(kindOf(stream, text.size() - 1), InflateError::Kind::TooLong);
    EXPECT_EQ(kindOf(stream, text.size() + 1), InflateError::Kind::TooShort);
    EXPECT_EQ(kindOf(stream.substr(0, stream.size() / 2), text.size()), InflateError::Kind::TooShort);
    std::string corrupt = stream;
    std::fill(corrupt.begin() + 2, corrupt.begin() + 40, '\xFF');
    EXPECT_EQ(kindOf(corrupt, text.size()), InflateError::Kind::Corrupt);
}

INSTANTIATE_TEST_SUITE_P(Streams, BoundedInflaterFeed,
                         testing::Values(FeedCase {"RawWhole", false, 1 << 20},
                                         FeedCase {"RawByByte", false, 1}, FeedCase {"RawBySeven", false, 7},
                                         FeedCase {"ZlibWhole", true, 1 << 20},
                                         FeedCase {"ZlibByByte", true, 1}, FeedCase {"ZlibBySeven", true, 7}),
                         [](const auto &info) { return std::string(info.param.name); });

// Raw streams whose first two bytes happen to make a valid zlib header: read as zlib they fail,
// and the raw reading gives them.
struct LookAlikeCase
{
    const char *name;
    std::string stream;
    std::string original;
};

class BoundedInflaterLookAlike : public testing::TestWithParam<LookAlikeCase>
{
};

TEST_P(BoundedInflaterLookAlike, IsReadAsRawDeflate)
{
    for (const std::size_t chunk : {std::size_t {1}, std::size_t {3}, std::size_t {1} << 20})
        EXPECT_EQ(inflate(GetParam().stream, GetParam().original.size(), chunk), GetParam().original)
            << "fed " << chunk << " bytes at a time";
}

// A stored block of the given bytes, then an empty final block of fixed codes.
std::string storedThenEnd(const std::string &bytes)
{
    const auto length = static_cast<std::uint16_t>(bytes.size());
    std::string stream = {'\x78', static_cast<char>(length & 0xFF), static_cast<char>(length >> 8),
                          static_cast<char>(~length & 0xFF), static_cast<char>((~length >> 8) & 0xFF)};
    return stream + bytes + std::string("\x03\x00", 2);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, BoundedInflaterLookAlike,
    testing::Values(LookAlikeCase {"OneLetter", std::string("\x78\x01\x00\xFE\xFF\x41\x03\x00", 8), "A"},
                    // 78 9C is the header zlib writes by default.
                    LookAlikeCase {"DefaultZlibHeader", storedThenEnd(std::string(156, 'q')),
                                   std::string(156, 'q')},
                    LookAlikeCase {"LongerThanAChunk", storedThenEnd(test::PatternBytes(0x9C + 256 * 0xFE)),
                                   test::PatternBytes(0x9C + 256 * 0xFE)}),
    [](const auto &info) { return std::string(info.param.name); });

// When neither reading gives the claim, the error is the zlib reading's, which the header chose.
TEST(BoundedInflater, AStreamNeitherReadingTakesIsJudgedAsItsHeaderSays)
{
    const std::string text = original();
    std::string stream = test::Deflate(text, true);
    stream[stream.size() - 1] ^= 1; // the checksum at the end
    try {
        inflate(stream, text.size(), 4096);
        FAIL() << "accepted";
    } catch (const InflateError &error) {
        EXPECT_EQ(error.What(), InflateError::Kind::Corrupt);
        // The raw reading fails at its first block, having given nothing.
        EXPECT_GT(error.Produced(), text.size() / 2) << "the zlib reading failed only near its end";
    }
}

TEST(BoundedInflater, NothingStoredIsAnEmptyFile)
{
    EXPECT_EQ(inflate("", 0, 1), "");
    EXPECT_THROW(inflate("", 1, 1), InflateError);
}

} // namespace
} // namespace morvane
