#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace morvane {

class FileStream;

// Reads entries' stored bytes from an archive. The data of a sound archive lies in entry order,
// so reading it in large blocks serves many small entries per system call; an entry elsewhere
// refills the block from its own offset. Where a block could not be read whole, the bytes at
// fault may be another entry's: entries there are read alone, so that only an entry whose own
// bytes cannot be read fails.
class EntryDataReader
{
public:
    EntryDataReader(FileStream &file, std::int64_t fileSize);

    // Passes size bytes from offset to sink, in order, a chunk at a time; an entry that a block
    // can hold in one piece. Throws Error("cannot read <archive> at offset N: <cause>").
    void Read(std::int64_t offset, std::uint32_t size,
              const std::function<void(const char *, std::size_t)> &sink);

    // The message of a read that failed at offset: the archive, the offset and the cause.
    static std::string ReadFailure(const FileStream &file, std::int64_t offset);

private:
    static constexpr std::size_t kReadAhead = 256 * 1024;

    // Reads a block from at; returns whether it holds the wanted bytes (or a block's worth).
    bool fill(std::int64_t at, std::uint32_t wanted);
    void readAlone(std::int64_t at, std::uint32_t left,
                   const std::function<void(const char *, std::size_t)> &sink);

    FileStream &file_;
    std::int64_t fileSize_;
    std::vector<char> block_;
    std::int64_t blockStart_ = 0;
    std::size_t blockSize_ = 0;
    // The part of the last block that could not be read: entries there are read one by one.
    std::int64_t unreadableStart_ = 0;
    std::int64_t unreadableEnd_ = 0;
};

} // namespace morvane
