/*
 * Serves entries' bytes from a read-ahead block: Read copies from the block while it covers the
 * offset, and fill reloads it from the offset otherwise. readAlone reads straight from the file
 * when fill falls short or the offset lies in the span a fill could not read, and throws
 * ReadFailure's message when the file gives nothing.
 */
#include "archive/EntryDataReader.h"

#include "platform/Errors.h"
#include "platform/FileStream.h"

#include <algorithm>

namespace morvane {

EntryDataReader::EntryDataReader(FileStream &file, std::int64_t fileSize)
    : file_(file)
    , fileSize_(fileSize)
{
}

std::string EntryDataReader::ReadFailure(const FileStream &file, std::int64_t offset)
{
    // A read that gives nothing before the file's end is the disk's failure; past it, the file
    // was shortened since it was opened.
    const std::optional<FileStatus> now = file.Status();
    // Counted as shortened only when the stream records no read error and the offset is at or past
    // the file's current size; a failed status query gives the error text.
    const bool shortened = !file.ReadFailed() && now && offset >= now->size;
    const std::string cause
        = shortened ? "the file ends there (it was shortened since it was opened)" : file.LastErrorText();
    return "cannot read " + file.Path() + " at offset " + std::to_string(offset) + ": " + cause;
}

void EntryDataReader::Read(std::int64_t offset, std::uint32_t size,
                           const std::function<void(const char *, std::size_t)> &sink)
{
    std::int64_t at = offset;
    for (std::uint32_t left = size; left > 0;) {
        const std::int64_t end = blockStart_ + static_cast<std::int64_t>(blockSize_);
        // Refill when at is outside the block, or when the rest runs past its end yet fits in one
        // block, so such an entry is served whole from one block; larger ones continue after the
        // block's end.
        if (at < blockStart_ || at >= end || (at + left > end && left <= kReadAhead)) {
            if ((at >= unreadableStart_ && at < unreadableEnd_) || !fill(at, left))
                return readAlone(at, left, sink);
        }
        const auto from = static_cast<std::size_t>(at - blockStart_);
        const std::size_t n = std::min<std::size_t>(left, blockSize_ - from);
        sink(block_.data() + from, n);
        at += static_cast<std::int64_t>(n);
        left -= static_cast<std::uint32_t>(n);
    }
}

bool EntryDataReader::fill(std::int64_t at, std::uint32_t wanted)
{
    // No larger than the archive, so that a small archive costs no more memory than its size.
    block_.resize(static_cast<std::size_t>(std::min<std::int64_t>(kReadAhead, fileSize_)));
    // The block's length clipped to the file's bytes from at, never below zero: for a 100-byte
    // file and at 60, this gives 40 bytes.
    const auto size = static_cast<std::size_t>(std::max<std::int64_t>(
        0, std::min<std::int64_t>(static_cast<std::int64_t>(block_.size()), fileSize_ - at)));
    blockStart_ = at;
    blockSize_ = 0;
    file_.Seek(at);
    while (blockSize_ < size) {
        const std::size_t got = file_.Read(block_.data() + blockSize_, size - blockSize_);
        if (got == 0)
            break;
        blockSize_ += got;
    }
    if (blockSize_ < size) {
        unreadableStart_ = at + static_cast<std::int64_t>(blockSize_);
        unreadableEnd_ = at + static_cast<std::int64_t>(size);
    }
    // Succeeds only with the wanted bytes, or all that could be loaded when fewer, and at least
    // one byte; an offset at the file's end therefore fails.
    return blockSize_ >= std::min<std::size_t>(wanted, size) && blockSize_ > 0;
}

void EntryDataReader::readAlone(std::int64_t at, std::uint32_t left,
                                const std::function<void(const char *, std::size_t)> &sink)
{
    blockSize_ = 0;
    block_.resize(
        static_cast<std::size_t>(std::max<std::int64_t>(1, std::min<std::int64_t>(kReadAhead, fileSize_))));
    file_.Seek(at);
    while (left > 0) {
        const std::size_t n = std::min<std::size_t>(left, block_.size());
        std::size_t done = 0;
        while (done < n) {
            const std::size_t got = file_.Read(block_.data() + done, n - done);
            if (got == 0)
                throw Error(ReadFailure(file_, at + static_cast<std::int64_t>(done)));
            done += got;
        }
        sink(block_.data(), n);
        at += static_cast<std::int64_t>(n);
        left -= static_cast<std::uint32_t>(n);
    }
}

} // namespace morvane
