#pragma once

// The descriptor-based steps behind WriteWholeFile, shared with the other POSIX services of this
// folder. Not part of the platform's interface.

#include "Descriptor_posix.h"
#include "platform/WholeFile.h"

#include <string>
#include <vector>
#include <unistd.h>

namespace morvane::posix {

// Removes the temporary files that whole-file writes killed at the wrong moment left in the open
// folder (names of IsWholeFileTemporaryName's form, except those in spared); files that their
// writers still hold are left alone.
void RemoveLeftoverTemporaryFiles(int folder, const std::vector<std::string> &spared = {});

// Writes the file name (one component, never followed) inside the open folder whole, as
// WriteWholeFile does; shown is the path messages give for it.
void WriteWholeFileAt(int folder, const std::string &name, const std::string &shown,
                      const ContentProducer &produce, const WholeFileOptions &options);

} // namespace morvane::posix
