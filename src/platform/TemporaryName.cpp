/*
 * Makes and recognizes hidden file names built from a prefix, ten random letters, a dash and a
 * seven-letter mark computed from a CRC-32 of the random part. TemporaryName draws its letters
 * from a generator that each thread seeds once. IsTemporaryName checks the length, prefix, dash
 * and alphabet before recomputing the mark, so only a name whose mark matches passes. IsNameAmong
 * compares names while ignoring ASCII letter case.
 */
#include "TemporaryName.h"

#include <algorithm>
#include <cstdint>

namespace morvane {
namespace {

constexpr std::string_view kPrefix = ".morvane-";
constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLetters = 10;
constexpr std::size_t kMarkLetters = 7; // 36^7 exceeds 2^32: every checksum has a mark of its own
// 9 + 10 + 1 + 7 = 27 characters; IsTemporaryName rejects any other length before it indexes into
// the name.
constexpr std::size_t kNameLength = kPrefix.size() + kRandomLetters + 1 + kMarkLetters;

// A CRC-32 of the random part after a fixed text: any one letter changed changes it, so a name
// edited by hand, or made up to look like ours, does not pass for one.
std::uint32_t checksum(std::string_view random)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    const auto add = [&crc](std::string_view text) {
        for (const char c : text) {
            crc ^= static_cast<unsigned char>(c);
            // Reflected CRC-32 step: 0u - (crc & 1u) is all ones when the low bit is set, so the
            // polynomial is XORed in without a branch.
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    };
    add("temporary file of Morvane:");
    add(random);
    return ~crc;
}

std::string mark(std::string_view random)
{
    std::uint64_t value = checksum(random);
    std::string letters(kMarkLetters, '0');
    // Base-36 digits are filled from the right, most significant first; a checksum of 0 gives
    // "0000000".
    for (std::size_t i = kMarkLetters; i > 0; --i) {
        letters[i - 1] = kLetters[value % kLetters.size()];
        value /= kLetters.size();
    }
    return letters;
}

} // namespace

std::mt19937_64 &TemporaryNameGenerator()
{
    // thread_local: each thread seeds its own generator once, so concurrent calls share no
    // generator state.
    thread_local std::mt19937_64 generator {std::random_device {}()};
    return generator;
}

std::string TemporaryName()
{
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    std::mt19937_64 &generator = TemporaryNameGenerator();
    std::string random;
    for (std::size_t i = 0; i < kRandomLetters; ++i)
        random += kLetters[pick(generator)];
    return std::string(kPrefix) + random + '-' + mark(random);
}

bool IsTemporaryName(std::string_view name)
{
    if (name.size() != kNameLength || !name.starts_with(kPrefix)
        || name[kPrefix.size() + kRandomLetters] != '-')
        return false;
    const std::string_view random = name.substr(kPrefix.size(), kRandomLetters);
    if (random.find_first_not_of(kLetters) != std::string_view::npos)
        return false;
    return name.substr(kPrefix.size() + kRandomLetters + 1) == mark(random);
}

bool IsNameAmong(std::string_view name, const std::vector<std::string> &names)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const std::string &other : names)
        if (other.size() == name.size()
            && std::equal(name.begin(), name.end(), other.begin(),
                          [&](char a, char b) { return lower(a) == lower(b); }))
            return true;
    return false;
}

} // namespace morvane
