// Little- and big-endian integers in byte buffers, for the table, memo and index readers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellum::engine {

// Each byte is cast to uint8 first so that a negative char does not sign-extend; no bounds are
// checked, so at + 1 must lie inside b. Bytes 0x34, 0x12 give 0x1234.
inline std::uint32_t GetLE16(std::string_view b, std::size_t at)
{
    return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8);
}
// Each byte is widened to uint32 before shifting, so shifting the top byte by 24 cannot overflow
// an int.
inline std::uint32_t GetLE32(std::string_view b, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at])) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24);
}
inline std::uint64_t GetLE64(std::string_view b, std::size_t at)
{
    // The low 32-bit word comes first in the buffer.
    return GetLE32(b, at) | (static_cast<std::uint64_t>(GetLE32(b, at + 4)) << 32);
}
inline std::uint32_t GetBE16(std::string_view b, std::size_t at)
{
    // The first byte is the most significant: bytes 0x12, 0x34 give 0x1234.
    return (static_cast<std::uint8_t>(b[at]) << 8) | static_cast<std::uint8_t>(b[at + 1]);
}
inline std::uint32_t GetBE32(std::string_view b, std::size_t at)
{
    return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3]));
}
inline std::uint64_t GetBE64(std::string_view b, std::size_t at)
{
    // The high 32-bit word comes first in the buffer.
    return (static_cast<std::uint64_t>(GetBE32(b, at)) << 32) | GetBE32(b, at + 4);
}

// The bytes are overwritten in place and the string is never grown, so b must already hold at + 2
// bytes; the other Put functions need at + 4 or at + 8.
inline void PutLE16(std::string &b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}
inline void PutLE32(std::string &b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void PutLE64(std::string &b, std::size_t at, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void PutBE32(std::string &b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * (3 - i))) & 0xFF);
}
inline void PutBE64(std::string &b, std::size_t at, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * (7 - i))) & 0xFF);
}

inline std::string HexByte(std::uint8_t v)
{
    // Gives two uppercase hex digits, high nibble first: 171 gives "AB".
    const char *digits = "0123456789ABCDEF";
    return {digits[v >> 4], digits[v & 15]};
}

} // namespace vellum::engine
