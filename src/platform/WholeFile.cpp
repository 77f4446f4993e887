/*
 * Forwards the temporary-name test, and wraps a string's contents in a producer that hands them to
 * the sink as one chunk.
 */
#include "platform/WholeFile.h"

#include "TemporaryName.h"

namespace morvane {

bool IsWholeFileTemporaryName(std::string_view name)
{
    return IsTemporaryName(name);
}

void WriteWholeFile(const std::string &path, std::string_view contents, const WholeFileOptions &options)
{
    WriteWholeFile(
        path, [contents](const ChunkSink &sink) { sink(contents.data(), contents.size()); }, options);
}

} // namespace morvane
