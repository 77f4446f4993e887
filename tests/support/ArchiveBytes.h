#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morvane::test {

// Bytes of archives made or damaged by the tests, apart from the program's own code.

inline void PutLE32(std::string &bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

inline std::uint32_t GetLE32(const std::string &bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    return value;
}

// A text in a fixed field: at most field bytes of it.
inline void PutText(std::string &bytes, std::size_t at, std::size_t field, const std::string &text)
{
    bytes.replace(at, std::min(text.size(), field), text.substr(0, field));
}

inline void PadTo(std::string &bytes, std::size_t alignment)
{
    bytes.resize((bytes.size() + alignment - 1) / alignment * alignment, '\0');
}

// CRC-32 with the polynomial 0x04C11DB7, most significant bit first, started at 0xFFFFFFFF and not
// inverted: a bit at a time, apart from the program's own, so that archives made here check it.
inline std::uint32_t SlowCrc(std::string_view bytes, std::uint32_t crc = 0xFFFFFFFF)
{
    for (const char c : bytes) {
        crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Deflates bytes (zlib, level 6) as a raw stream or in the zlib wrapper.
std::string Deflate(std::string_view bytes, bool zlibWrapper);

} // namespace morvane::test
