// BiffWriter: the records of a minimal Excel sheet stream (BOF, LABEL, NUMBER, RK, EOF),
// little-endian, each record a 16-bit number, a 16-bit data length and its data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellum::core {

class BiffWriter {
public:
    // Largest integer an RK cell holds: 30 bits with the sign.
    static constexpr std::int64_t kRkMin = -(std::int64_t{1} << 29);
    static constexpr std::int64_t kRkMax = (std::int64_t{1} << 29) - 1;

    void Bof();
    // A text cell; the text is given in the bytes to store (at most 65527 are kept).
    void Label(std::uint16_t row, std::uint16_t column, std::string_view bytes);
    void Number(std::uint16_t row, std::uint16_t column, double value);
    // An integer cell (value * 4 + 2); value must lie in kRkMin..kRkMax.
    void Rk(std::uint16_t row, std::uint16_t column, std::int32_t value);
    // An integer: an RK cell when it fits, a NUMBER cell otherwise.
    void Integer(std::uint16_t row, std::uint16_t column, std::int64_t value);
    void Eof();

    const std::string &Bytes() const { return m_bytes; }

private:
    void Word(std::uint16_t v);
    void DWord(std::uint32_t v);
    void CellHeader(std::uint16_t record, std::uint16_t length, std::uint16_t row,
                    std::uint16_t column);

    std::string m_bytes;
};

} // namespace vellum::core
