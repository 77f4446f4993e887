#include "Makers.h"

namespace morvane::test::makers {

// POD4's layout with a 368-byte header whose last 80 bytes name the next archive.
std::string MakePod5(const std::vector<MadeFile> &files, const MakerOptions &options, MadeOffsets &offsets)
{
    return MakePod4Like("POD5", 368, files, options, offsets);
}

} // namespace morvane::test::makers
