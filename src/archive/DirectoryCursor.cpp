/*
 * Hands out directory records one at a time from a buffer refilled through the reader, at most
 * 4096 records per refill, and folds each chunk into the CRC as it arrives.
 */
#include "archive/DirectoryCursor.h"

#include "archive/Crc32Mpeg2.h"

#include <algorithm>

namespace morvane {

DirectoryCursor::DirectoryCursor(Reader read, std::uint64_t offset, std::uint32_t count,
                                 std::uint32_t recordSize)
    : read_(std::move(read))
    , next_(offset)
    , left_(count)
    , recordSize_(recordSize)
    , crc_(kCrc32Mpeg2Start)
{
}

const std::uint8_t *DirectoryCursor::Next()
{
    // The buffer is refilled only when it is used up; with no records left, every later call
    // returns nullptr.
    if (at_ == chunk_.size()) {
        if (left_ == 0)
            return nullptr;
        const std::uint32_t records = std::min(left_, kRecordsPerChunk);
        chunk_.resize(std::size_t {records} * recordSize_);
        read_(next_, chunk_.data(), chunk_.size());
        crc_ = Crc32Mpeg2(crc_, chunk_.data(), chunk_.size());
        next_ += chunk_.size();
        left_ -= records;
        at_ = 0;
    }
    const std::uint8_t *record = chunk_.data() + at_;
    at_ += recordSize_;
    return record;
}

} // namespace morvane
