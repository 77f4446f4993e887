#include "archive/RegionOverlaps.h"

#include <algorithm>

namespace morvane {

void FindOverlaps(const std::vector<OccupiedRegion> &fixed, const std::vector<ArchiveEntry> &entries,
                  const std::function<void(const ArchiveEntry &later, std::optional<std::uint32_t> otherEntry,
                                           std::optional<std::uint32_t> otherRegion)> &found)
{
    struct Region
    {
        std::uint64_t start;
        std::uint64_t end;
        std::uint32_t entry; // kFixed + which for the archive's own regions
    };
    constexpr std::uint32_t kFixed = 0xFFFFFF00;
    std::vector<Region> regions;
    regions.reserve(entries.size() + fixed.size());
    for (const OccupiedRegion &region : fixed)
        if (region.size != 0)
            regions.push_back({region.start, region.start + region.size, kFixed + region.which});
    for (const ArchiveEntry &entry : entries)
        if (entry.storedSize != 0)
            regions.push_back(
                {entry.dataOffset, std::uint64_t {entry.dataOffset} + entry.storedSize, entry.index});
    const auto byStart = [](const Region &a, const Region &b) {
        return a.start != b.start ? a.start < b.start : a.entry < b.entry;
    };
    // Data in directory order is the common case: sorted already, it costs one pass.
    if (!std::is_sorted(regions.begin(), regions.end(), byStart))
        std::sort(regions.begin(), regions.end(), byStart);

    const Region *reaching = nullptr; // of the regions so far, the one that ends last
    for (const Region &region : regions) {
        if (reaching && region.start < reaching->end) {
            // The entry of the two is the one reported; against a fixed region, whichever it is.
            const Region &later = region.entry >= kFixed ? *reaching : region;
            const Region &other = region.entry >= kFixed ? region : *reaching;
            if (later.entry < kFixed) {
                if (other.entry < kFixed)
                    found(entries[later.entry], other.entry, std::nullopt);
                else
                    found(entries[later.entry], std::nullopt, other.entry - kFixed);
            }
        }
        if (!reaching || region.end > reaching->end)
            reaching = &region;
    }
}

} // namespace morvane
