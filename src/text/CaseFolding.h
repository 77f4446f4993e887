#pragma once

#include <cstddef>
#include <span>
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

// Among several Windows-1252 texts (response lines, stored names), those that are the same as an
// earlier one once letter case is ignored, as the games find names (by FoldCp1252, and with '/'
// and '\\' alike): each with the first such text before it, in the order of the later text.
struct EqualIgnoringCase
{
    std::size_t first;
    std::size_t later;
};
std::vector<EqualIgnoringCase> TextsEqualIgnoringCase(std::span<const std::string> texts);
std::vector<EqualIgnoringCase> TextsEqualIgnoringCase(std::span<const std::string_view> texts);

} // namespace morvane
