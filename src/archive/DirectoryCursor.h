#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace morvane {

// Walks an archive's directory a record at a time, reading it in chunks, so that a directory of
// any length costs one chunk of memory, and adds up the checksum of the records read.
class DirectoryCursor
{
public:
    // read(offset, buffer, size) reads exactly size bytes at offset or throws.
    using Reader = std::function<void(std::uint64_t, void *, std::size_t)>;

    DirectoryCursor(Reader read, std::uint64_t offset, std::uint32_t count, std::uint32_t recordSize);

    // The next record, or nullptr after the last one.
    const std::uint8_t *Next();
    // The checksum (CRC-32/MPEG-2) of the records read so far.
    std::uint32_t Crc() const { return crc_; }

private:
    static constexpr std::uint32_t kRecordsPerChunk = 4096;

    Reader read_;
    std::uint64_t next_ = 0;
    std::uint32_t left_ = 0;
    std::uint32_t recordSize_ = 0;
    std::vector<std::uint8_t> chunk_;
    std::size_t at_ = 0;
    std::uint32_t crc_;
};

} // namespace morvane
