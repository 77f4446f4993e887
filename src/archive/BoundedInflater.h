#pragma once

#include "platform/Errors.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace morvane {

// A compressed entry's stream that cannot give the bytes it claims.
class InflateError : public Error
{
public:
    enum class Kind : std::uint8_t {
        Corrupt, // not a valid Deflate stream
        TooLong, // gives more bytes than its original size
        TooShort, // ends (or its stored bytes end) before giving its original size
    };
    InflateError(Kind kind, std::uint64_t produced, std::uint64_t claimed);
    Kind What() const { return kind_; }
    std::uint64_t Produced() const { return produced_; }

private:
    Kind kind_;
    std::uint64_t produced_;
};

// Inflates one Deflate stream, raw or in the zlib wrapper, fed a chunk at a time, and passes the
// bytes on a chunk at a time: memory stays bounded whatever the stream holds, and no more than
// the claimed original size is ever passed on, so that a stream that would inflate to gigabytes
// stops at its claim.
//
// The wrapper is told by the first two bytes, but a raw stream may start with two that look like
// a zlib header: such a stream is read both ways at once, the output of each held back (a few
// hundred KiB at most), until one reading fails or completes; when both go on that long, the
// zlib reading is taken. When both fail, the error is the zlib reading's.
class BoundedInflater
{
public:
    using Sink = std::function<void(const char *, std::size_t)>;

    explicit BoundedInflater(std::uint64_t originalSize);
    ~BoundedInflater();
    BoundedInflater(const BoundedInflater &) = delete;
    BoundedInflater &operator=(const BoundedInflater &) = delete;

    // Throws InflateError as soon as the stream is found corrupt or too long.
    void Feed(const char *bytes, std::size_t size, const Sink &sink);
    // After the last stored byte: throws InflateError unless the stream ended having given
    // exactly the original size. Bytes stored after the stream's end are ignored.
    void Finish();

private:
    struct Reading;
    void start(const unsigned char *first, std::size_t size);
    void feedBoth(const unsigned char *in, std::size_t size, const Sink &sink);
    // Makes reading_ the stream's only reading: passes on what it held back and reads the rest
    // of the chunk with it.
    void settle(const unsigned char *rest, std::size_t size, const Sink &sink);
    [[noreturn]] void fail() const;

    // The reading whose output is the stream's, or held back while alternative_ is there.
    std::unique_ptr<Reading> reading_;
    // The raw reading of a stream with a zlib header, while it may still be the stream's.
    std::unique_ptr<Reading> alternative_;
    // Why the zlib reading failed, when the raw one took its place: the error given if that fails.
    std::optional<InflateError> zlibFailure_;
    std::uint64_t claimed_;
    // The first byte of a stream whose first chunk held one byte only.
    int pending_ = -1;
};

} // namespace morvane
