#pragma once

#include "archive/ArchiveModel.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace morvane {

// A region of the archive's own (header, directory, names, records), which: its FixedRegion.
struct OccupiedRegion
{
    std::uint64_t start = 0;
    std::uint64_t size = 0;
    std::uint32_t which = 0;
};

// Finds every entry whose data overlaps the data of an entry that starts before it (or at the
// same offset, earlier in the directory) or one of the fixed regions, in one sorted pass: calls
// found once for each such entry, with the index of the entry it overlaps or the fixed region.
// Empty regions overlap nothing.
void FindOverlaps(const std::vector<OccupiedRegion> &fixed, const std::vector<ArchiveEntry> &entries,
                  const std::function<void(const ArchiveEntry &later, std::optional<std::uint32_t> otherEntry,
                                           std::optional<std::uint32_t> otherRegion)> &found);

} // namespace morvane
