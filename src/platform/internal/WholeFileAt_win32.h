#pragma once

// The step behind WriteWholeFile that the other Windows services of this folder share. Not part of
// the platform's interface.

#include "platform/WholeFile.h"

#include <string>
#include <vector>

namespace morvane {

// Removes the temporary files that whole-file writes killed at the wrong moment left in folder
// (its path with the separator at its end, or empty for the current folder): names of
// IsWholeFileTemporaryName's form, except those in spared.
void RemoveLeftoverTemporaryFiles(const std::wstring &folder, const std::vector<std::string> &spared = {});

// Writes the file at target whole, as WriteWholeFile does; shown is the path messages give for it.
void WriteWholeFileAt(const std::wstring &target, const std::string &shown, const ContentProducer &produce,
                      const WholeFileOptions &options);

} // namespace morvane
