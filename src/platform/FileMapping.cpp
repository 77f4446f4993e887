#include "platform/FileMapping.h"

#include "platform/FileStream.h"

namespace morvane {

// A stream's own way to map part of itself lives with the mapping, which knows the stream, so
// that the stream's unit need not know the mapping's.
std::unique_ptr<MappedWindow> FileStream::Map(std::uint64_t offset, std::size_t length) const
{
    return std::make_unique<MappedWindow>(*this, offset, length);
}

} // namespace morvane
