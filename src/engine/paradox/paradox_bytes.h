// Little-endian fields of Paradox file headers and block headers, and the field type groups
// that the table, index and blob code share.
#pragma once

#include "engine/paradox/paradox_table.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vellum::engine::paradox_bytes {

inline std::uint32_t Le16(std::string_view d, std::size_t at)
{
    return static_cast<unsigned char>(d[at]) | (static_cast<unsigned char>(d[at + 1]) << 8);
}

inline std::uint32_t Le32(std::string_view d, std::size_t at)
{
    return Le16(d, at) | (Le16(d, at + 2) << 16);
}

inline void Put16(char *d, std::uint32_t v)
{
    d[0] = static_cast<char>(v & 0xFF);
    d[1] = static_cast<char>((v >> 8) & 0xFF);
}

inline void Put32(char *d, std::uint32_t v)
{
    Put16(d, v & 0xFFFF);
    Put16(d + 2, v >> 16);
}

inline bool AllZero(std::string_view bytes)
{
    for (char c : bytes)
        if (c != 0)
            return false;
    return true;
}

inline bool IsBlob(ParadoxType t)
{
    return t == ParadoxType::Memo || t == ParadoxType::Binary || t == ParadoxType::FmtMemo ||
           t == ParadoxType::Ole || t == ParadoxType::Graphic;
}

// A block number or record count as index entries keep it: big-endian with the sign bit
// flipped.
inline void PutStoredShort(char *d, int v)
{
    const auto raw = static_cast<std::uint16_t>(static_cast<std::uint16_t>(v) ^ 0x8000u);
    d[0] = static_cast<char>(raw >> 8);
    d[1] = static_cast<char>(raw & 0xFF);
}

inline int StoredShort(std::string_view d, std::size_t at)
{
    const auto raw = static_cast<std::uint16_t>((static_cast<unsigned char>(d[at]) << 8) |
                                                static_cast<unsigned char>(d[at + 1]));
    return static_cast<std::int16_t>(raw ^ 0x8000u);
}

} // namespace vellum::engine::paradox_bytes
