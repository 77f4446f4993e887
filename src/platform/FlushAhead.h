#pragma once

#include <memory>
#include <string>

namespace morvane {

class FileStream;

// Flushes a file that is still being written to the disk on a thread of its own, each time it is
// asked to, so that the flush of the finished file finds almost nothing left to do and the disk's
// own cache is emptied while the writer goes on. The writer never waits for these flushes, except
// at Finish(). Does nothing where the system writes the file's data at the final flush anyway.
class FlushAhead
{
public:
    explicit FlushAhead(const FileStream &file);
    // Waits for a flush under way, and begins none that was only asked for.
    ~FlushAhead();
    FlushAhead(const FlushAhead &) = delete;
    FlushAhead &operator=(const FlushAhead &) = delete;

    // Asks for a flush of everything written so far; returns at once. Asks made while a flush
    // is under way come to one more flush after it.
    void Request();

    // Waits for every flush asked for, and tells why the first one that failed did (in the words
    // of FileStream::ErrorText()), or returns an empty text. A flush that failed may have taken
    // the error with it, so that the final flush of the same file succeeds: the caller must take
    // this text as that flush's failure.
    std::string Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace morvane
