#pragma once

#include "platform/FileStream.h"

#include <cstdint>
#include <string>

namespace morvane::test {

// The system's error code of a read the disk cannot make.
#ifdef _WIN32
inline constexpr int kReadFault = 30; // ERROR_READ_FAULT
#else
inline constexpr int kReadFault = 5; // EIO
#endif

// What the program says of it.
inline std::string ReadFaultText()
{
    return FileStream::ErrorText(kReadFault);
}

// An archive opened for reading whose bytes from begin to end cannot be read, as on a failing
// disk: a read that would take any of them fails whole, reading nothing, as Windows' ReadFile does.
class FileWithUnreadableBytes : public FileStream
{
public:
    FileWithUnreadableBytes(const std::string &path, std::uint64_t begin, std::uint64_t end)
        : FileStream(path, OpenMode::ReadShared)
        , begin_(begin)
        , end_(end)
    {
    }

    std::size_t Read(void *buffer, std::size_t n) override
    {
        const auto at = static_cast<std::uint64_t>(Position());
        if (at < end_ && at + n > begin_) {
            RecordLastError(kReadFault);
            return 0;
        }
        return FileStream::Read(buffer, n);
    }

private:
    std::uint64_t begin_;
    std::uint64_t end_;
};

} // namespace morvane::test
