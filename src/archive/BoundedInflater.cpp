#include "archive/BoundedInflater.h"

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace morvane {
namespace {

std::string describe(InflateError::Kind kind, std::uint64_t produced, std::uint64_t claimed)
{
    switch (kind) {
    case InflateError::Kind::Corrupt:
        return "its compressed data is corrupt (after " + std::to_string(produced) + " of "
            + std::to_string(claimed) + " bytes)";
    case InflateError::Kind::TooLong:
        return "its compressed data inflates to more than the " + std::to_string(claimed)
            + " bytes it claims";
    case InflateError::Kind::TooShort:
        return "its compressed data inflates to " + std::to_string(produced) + " bytes, not the "
            + std::to_string(claimed) + " it claims";
    }
    return {};
}

// The zlib wrapper: compression method 8, a window of at most 32 KiB, and a check value that
// makes the first two bytes a multiple of 31. A raw stream rarely starts so.
bool zlibWrapped(const unsigned char *first)
{
    return (first[0] & 0x0F) == 8 && (first[0] >> 4) <= 7 && ((first[0] << 8) | first[1]) % 31 == 0;
}

constexpr std::size_t kOutputChunk = 64 * 1024;
// Output held back while a stream is read both ways, for the two readings together.
constexpr std::size_t kHeldMost = 256 * 1024;

} // namespace

InflateError::InflateError(Kind kind, std::uint64_t produced, std::uint64_t claimed)
    : Error(describe(kind, produced, claimed))
    , kind_(kind)
    , produced_(produced)
{
}

// One way of reading the stream. Its failure is recorded, not thrown, so that the other way may
// still be taken.
struct BoundedInflater::Reading
{
    z_stream z {};
    bool initialised = false;
    std::uint64_t claimed;
    std::uint64_t produced = 0;
    // The stream ended having given exactly its claim.
    bool complete = false;
    std::optional<InflateError> failure;
    std::vector<char> output;
    // Output not yet passed on, while it is not known which reading is the stream's.
    std::string held;

    Reading(bool zlib, std::uint64_t claimedSize)
        : claimed(claimedSize)
    {
        if (inflateInit2(&z, zlib ? 15 : -15) != Z_OK)
            throw Error("zlib could not start inflating");
        initialised = true;
        output.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kOutputChunk, claimed + 1)));
    }
    ~Reading()
    {
        if (initialised)
            inflateEnd(&z);
    }
    Reading(const Reading &) = delete;
    Reading &operator=(const Reading &) = delete;

    bool Done() const { return complete || failure.has_value(); }

    // Inflates the input, passing each piece of output to emit, and returns how much of the input
    // it took: all of it, unless stop() said so after a piece. After the stream's end, or a
    // failure, the rest of the input is ignored. Output the stream holds for want of room is
    // passed on too, also when no input is given.
    std::size_t Run(const unsigned char *in, std::size_t size, const Sink &emit,
                    const std::function<bool()> &stop)
    {
        std::size_t taken = 0;
        while (!Done()) {
            const auto take
                = static_cast<uInt>(std::min<std::size_t>(size - taken, std::numeric_limits<uInt>::max()));
            z.next_in = const_cast<Bytef *>(in + taken);
            z.avail_in = take;
            z.next_out = reinterpret_cast<Bytef *>(output.data());
            z.avail_out = static_cast<uInt>(output.size());
            const int status = inflate(&z, Z_NO_FLUSH);
            taken += take - z.avail_in;
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                failure.emplace(InflateError::Kind::Corrupt, produced, claimed);
                break;
            }
            const std::size_t got = output.size() - z.avail_out;
            if (got > claimed - produced) {
                failure.emplace(InflateError::Kind::TooLong, produced + got, claimed);
                break;
            }
            produced += got;
            if (got != 0)
                emit(output.data(), got);
            if (status == Z_STREAM_END) {
                if (produced == claimed)
                    complete = true;
                else
                    failure.emplace(InflateError::Kind::TooShort, produced, claimed);
                break;
            }
            // Without room left unused the stream may hold more output; else it wants input.
            if ((z.avail_out != 0 && taken == size) || (status == Z_BUF_ERROR && got == 0))
                break;
            if (stop && stop())
                return taken;
        }
        return Done() ? size : taken;
    }
};

BoundedInflater::BoundedInflater(std::uint64_t originalSize)
    : claimed_(originalSize)
{
}

BoundedInflater::~BoundedInflater() = default;

void BoundedInflater::start(const unsigned char *first, std::size_t size)
{
    // Without a zlib header the stream can only be raw: a zlib reading would fail at once.
    const bool zlib = size >= 2 && zlibWrapped(first);
    reading_ = std::make_unique<Reading>(zlib, claimed_);
    if (zlib)
        alternative_ = std::make_unique<Reading>(false, claimed_);
}

void BoundedInflater::fail() const
{
    if (zlibFailure_)
        throw *zlibFailure_;
    if (reading_ && reading_->failure)
        throw *reading_->failure;
    throw InflateError(InflateError::Kind::TooShort, reading_ ? reading_->produced : 0, claimed_);
}

void BoundedInflater::Feed(const char *bytes, std::size_t size, const Sink &sink)
{
    if (size == 0)
        return;
    const auto *in = reinterpret_cast<const unsigned char *>(bytes);
    if (!reading_) {
        // The wrapper is told from two bytes: a lone first byte waits for the second.
        if (pending_ < 0 && size == 1) {
            pending_ = in[0];
            return;
        }
        if (pending_ >= 0) {
            const unsigned char first[2] = {static_cast<unsigned char>(pending_), in[0]};
            start(first, 2);
            const auto byte = static_cast<char>(pending_);
            pending_ = -1;
            Feed(&byte, 1, sink);
            return Feed(bytes, size, sink);
        }
        start(in, size);
    }
    if (alternative_)
        return feedBoth(in, size, sink);
    if (reading_->Done() && !reading_->failure)
        return; // bytes stored after the stream's end are ignored
    reading_->Run(in, size, sink, nullptr);
    if (reading_->failure)
        fail();
}

void BoundedInflater::feedBoth(const unsigned char *in, std::size_t size, const Sink &sink)
{
    Reading &zlib = *reading_;
    Reading &raw = *alternative_;
    const auto full = [&] { return zlib.held.size() + raw.held.size() >= kHeldMost; };
    const std::size_t zlibTook = zlib.Run(
        in, size, [&](const char *out, std::size_t n) { zlib.held.append(out, n); }, full);
    const std::size_t rawTook = raw.Run(
        in, size, [&](const char *out, std::size_t n) { raw.held.append(out, n); }, full);
    if (zlib.failure && raw.failure) {
        alternative_.reset();
        fail();
    }
    // The raw reading is the stream's when the zlib one failed, or when it alone is complete.
    if (zlib.failure || (raw.complete && !zlib.complete)) {
        if (zlib.failure)
            zlibFailure_ = zlib.failure;
        reading_ = std::move(alternative_);
        return settle(in + rawTook, size - rawTook, sink);
    }
    if (raw.failure || zlib.complete || full()) {
        alternative_.reset();
        return settle(in + zlibTook, size - zlibTook, sink);
    }
}

void BoundedInflater::settle(const unsigned char *rest, std::size_t size, const Sink &sink)
{
    std::string held = std::move(reading_->held);
    reading_->held = {};
    if (!held.empty())
        sink(held.data(), held.size());
    if (!reading_->Done())
        reading_->Run(rest, size, sink, nullptr);
    if (reading_->failure)
        fail();
}

void BoundedInflater::Finish()
{
    if (!reading_ && claimed_ == 0 && pending_ < 0)
        return; // nothing stored for nothing: an empty file
    // Both readings still going means that neither gave its claim.
    alternative_.reset();
    if (!reading_ || !reading_->complete)
        fail();
}

} // namespace morvane
