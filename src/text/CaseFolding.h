#pragma once

#include <array>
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

// The same folding for every byte of a Windows-1252 text (a stored name, a response line): the
// small letter's byte for a capital's, every other byte as it is.
inline constexpr std::array<unsigned char, 256> kCp1252Folds = [] {
    std::array<unsigned char, 256> folds {};
    for (unsigned byte = 0; byte < folds.size(); ++byte) {
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7))
            folds[byte] = static_cast<unsigned char>(byte + 0x20);
        else if (byte == 0x8A || byte == 0x8C || byte == 0x8E) // Š, Œ, Ž
            folds[byte] = static_cast<unsigned char>(byte + 0x10);
        else if (byte == 0x9F) // Ÿ
            folds[byte] = 0xFF;
        else
            folds[byte] = static_cast<unsigned char>(byte);
    }
    return folds;
}();

// One byte of that folding: a table lookup, as long lists of names are compared a byte at a time.
inline unsigned char FoldCp1252(unsigned char byte)
{
    return kCp1252Folds[byte];
}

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
