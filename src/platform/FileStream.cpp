/*
 * Builds the system-independent parts of FileStream on each system's open, Read and Write. The
 * throwing constructor and OpenIfPresent both call open and turn refusal_ into a FileOpenError.
 * Adopt wraps a handle opened elsewhere, and the buffer helpers loop over partial transfers.
 */
#include "platform/FileStream.h"

#include "platform/Errors.h"

namespace morvane {

FileStream::FileStream(const std::string &path)
    : path_(path)
{
}

FileStream::FileStream(const std::string &path, OpenMode mode)
    : path_(path)
{
    if (open(mode) != Opening::Opened)
        throw openError(mode);
}

FileOpenError FileStream::openError(OpenMode mode) const
{
    // An empty refusal_ is reported as "not found".
    return FileOpenError(mode == OpenMode::CreateExclusive ? CannotCreateFileMessage(path_)
                                                           : CannotOpenFileMessage(path_),
                         refusal_.empty() ? "not found" : refusal_);
}

std::unique_ptr<FileStream> FileStream::Adopt(std::intptr_t handle, const std::string &path)
{
    std::unique_ptr<FileStream> stream(new FileStream(path));
    stream->handle_ = handle;
    // If the handle's status cannot be read, opened_ keeps its default.
    if (const auto status = stream->Status())
        stream->opened_ = *status;
    return stream;
}

std::unique_ptr<FileStream> FileStream::OpenIfPresent(const std::string &path, OpenMode mode)
{
    std::unique_ptr<FileStream> stream(new FileStream(path));
    switch (stream->open(mode)) {
    case Opening::Opened:
        return stream;
    case Opening::Absent:
        return nullptr;
    case Opening::Refused:
        break;
    }
    // Only Refused throws; Absent gives null, so a caller can treat a missing file as normal.
    throw stream->openError(mode);
}

std::string FileStream::LastErrorText() const
{
    return lastError_ == 0 ? "unknown cause" : ErrorText(lastError_);
}

// Full reads and writes, and reading a whole file, are the same on every system, built on each
// system's Read and Write.
void FileStream::ReadBuffer(void *buffer, std::size_t n)
{
    auto *bytes = static_cast<char *>(buffer);
    std::size_t done = 0;
    while (done < n) {
        const std::size_t got = Read(bytes + done, n - done);
        // A zero count means end of file or a failed Read; either way the buffer stays short.
        if (got == 0)
            throw Error(kStreamReadError);
        done += got;
    }
}

void FileStream::WriteBuffer(const void *buffer, std::size_t n)
{
    // Write already loops until n bytes are written or an error occurs, so a short count means
    // failure.
    if (Write(buffer, n) != n)
        throw Error(kStreamWriteError);
}

std::string ReadWholeFile(const std::string &path, OpenMode mode)
{
    FileStream stream(path, mode);
    std::string text;
    // Size gives -1 when unknown, so the reservation only applies to a known, non-empty size.
    if (const auto size = stream.Size(); size > 0)
        text.reserve(static_cast<std::size_t>(size));
    char chunk[65536];
    while (const std::size_t got = stream.Read(chunk, sizeof chunk))
        text.append(chunk, got);
    // Read returns 0 both at the end and on failure; readFailed_ tells the two apart.
    if (stream.ReadFailed())
        throw Error(kStreamReadError);
    return text;
}

} // namespace morvane
