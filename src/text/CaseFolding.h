#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// A name folded for comparison without regard to letter case, as Windows compares file names:
// the upper- and lower-case letters of Windows-1252 (A-Z, À-Þ, Š, Œ, Ž, Ÿ and their small forms)
// compare equal. The name is read as UTF-8; bytes that are not well-formed UTF-8 are compared as
// they are, with only A-Z folded.
std::string FoldCase(std::string_view name);

// The same folding for one byte of a Windows-1252 text (a stored name, a response line): the
// small letter's byte for a capital's, every other byte as it is.
unsigned char FoldCp1252(unsigned char byte);

// For each of several Windows-1252 texts (response lines, stored names), the index of the first
// text before it that is the same once letter case is ignored, as the games find names (by
// FoldCp1252, and with '/' and '\\' alike); kNoEarlierText when there is none.
inline constexpr std::size_t kNoEarlierText = static_cast<std::size_t>(-1);
std::vector<std::size_t> FirstEqualIgnoringCase(const std::vector<std::string_view> &texts);

} // namespace morvane
