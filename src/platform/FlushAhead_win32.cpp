#include "platform/FlushAhead.h"

namespace morvane {

// Windows has no need of it here: the final FlushFileBuffers writes the file and empties the
// disk's cache in one call, and nothing measured says a flush from another thread would shorten it.
struct FlushAhead::State
{
};

FlushAhead::FlushAhead(const FileStream &)
{
}

FlushAhead::~FlushAhead() = default;

void FlushAhead::Request()
{
}

std::string FlushAhead::Finish()
{
    return {};
}

} // namespace morvane
