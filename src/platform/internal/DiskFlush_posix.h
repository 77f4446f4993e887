#pragma once

// Shared by the POSIX services of this folder that write files durably. Not part of the
// platform's interface.

#include <unistd.h>

namespace morvane::posix {

// Flushes an open file's data, or a folder's entries, to the disk (fsync). Every durable write
// flushes through this, so that a test can see what is flushed and when, and make the disk fail.
inline int (*FlushToDisk)(int descriptor) = ::fsync;

// Flushes an open file's data, not its times, to the disk ahead of the final flush (fdatasync),
// through the same kind of hook.
inline int (*FlushDataToDisk)(int descriptor) = ::fdatasync;

} // namespace morvane::posix
