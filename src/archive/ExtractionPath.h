#pragma once

#include "text/PathRules.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// Where a stored name may be written below an extraction folder: its folder names and file name
// (decoded from Windows-1252 to UTF-8, so a stored "pi\xE8ce.txt" is written as "pièce.txt"), or,
// when writing it could leave the folder or make no sense, why it is refused.
struct ExtractionPath
{
    std::vector<std::string> components;
    std::string refusal; // empty when the name is safe
    // Refused for being longer than the longest path asked for; components then stay empty.
    bool tooLong = false;

    bool Safe() const { return refusal.empty(); }
};

// Both '\' (the stored separator) and '/' split a name, so that no host reads a separator into a
// name that was checked without it. On Windows a part is also refused when Windows would not
// keep it as written: a character it forbids in names (':' would name a stream), a trailing dot
// or space (dropped), or a device name such as CON or LPT1, with or without an extension.
//
// A name whose decoded parts, with a separator between each two, pass longestPath bytes is
// refused as too long as soon as its length is seen to pass it, before more of it is split: a
// name of millions of parts costs no more than its own bytes.
ExtractionPath ExtractionPathFor(std::string_view storedName, PathStyle style = kNativePathStyle,
                                 std::size_t longestPath = SIZE_MAX);

// The bytes of a stored name once decoded from Windows-1252 to UTF-8, computed without decoding it.
std::size_t DecodedNameLength(std::string_view storedName);

} // namespace morvane
