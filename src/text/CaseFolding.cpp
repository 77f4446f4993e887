#include "text/CaseFolding.h"

#include "text/Utf8.h"

#include <algorithm>
#include <cstdint>

namespace morvane {
namespace {

// The small letter of a Windows-1252 capital; every other code point is its own fold.
char32_t foldCodePoint(char32_t cp)
{
    if (cp >= U'A' && cp <= U'Z')
        return cp + (U'a' - U'A');
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)
        return cp + 0x20;
    switch (cp) {
    case 0x0160: // Š
    case 0x0152: // Œ
    case 0x017D: // Ž
        return cp + 1;
    case 0x0178: // Ÿ
        return 0x00FF;
    default:
        return cp;
    }
}

} // namespace

std::string FoldCase(std::string_view name)
{
    std::string folded;
    folded.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        char32_t cp = 0;
        if (const std::size_t length = DecodeUtf8(name.substr(i), cp); length > 0) {
            AppendUtf8(folded, foldCodePoint(cp));
            i += length;
        } else {
            folded += name[i++];
        }
    }
    return folded;
}

namespace {

// Both kinds of text are read in place: the lists are long (a build's response file), and a copy
// of every text as a view would be a fifth of the build's memory.
template<typename Text>
std::vector<EqualIgnoringCase> textsEqualIgnoringCase(std::span<const Text> texts)
{
    // No folded copy of any text: each byte is folded as it is compared.
    const auto folded = [](std::string_view text, std::size_t at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        return byte == '/' ? static_cast<unsigned char>('\\') : FoldCp1252(byte);
    };
    // Orders two texts by their folded forms; 0 when they are the same.
    const auto compareFolded = [&](std::string_view a, std::string_view b) {
        const std::size_t common = std::min(a.size(), b.size());
        for (std::size_t at = 0; at < common; ++at)
            if (const int difference = folded(a, at) - folded(b, at); difference != 0)
                return difference;
        return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    };
    struct Key
    {
        std::uint64_t hash;
        std::size_t text;
    };
    std::vector<Key> keys(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string_view text = texts[i];
        std::uint64_t hash = 0xcbf29ce484222325; // FNV-1a
        for (std::size_t at = 0; at < text.size(); ++at)
            hash = (hash ^ folded(text, at)) * 0x100000001b3;
        keys[i] = {hash, i};
    }
    // Texts of one folded form end side by side, the first in the list first. The hash decides
    // nearly every comparison; texts whose hashes meet are still told apart by their forms, so
    // that no choice of names makes this slower than comparing them outright.
    std::sort(keys.begin(), keys.end(), [&](const Key &a, const Key &b) {
        if (a.hash != b.hash)
            return a.hash < b.hash;
        if (const int order = compareFolded(texts[a.text], texts[b.text]); order != 0)
            return order < 0;
        return a.text < b.text;
    });
    std::vector<EqualIgnoringCase> equal;
    std::size_t first = 0;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const std::size_t text = keys[k].text;
        if (k == 0 || keys[k - 1].hash != keys[k].hash || compareFolded(texts[first], texts[text]) != 0)
            first = text;
        else
            equal.push_back({first, text});
    }
    std::sort(equal.begin(), equal.end(),
              [](const EqualIgnoringCase &a, const EqualIgnoringCase &b) { return a.later < b.later; });
    return equal;
}

} // namespace

std::vector<EqualIgnoringCase> TextsEqualIgnoringCase(std::span<const std::string> texts)
{
    return textsEqualIgnoringCase(texts);
}

std::vector<EqualIgnoringCase> TextsEqualIgnoringCase(std::span<const std::string_view> texts)
{
    return textsEqualIgnoringCase(texts);
}

} // namespace morvane
