// The byte layout of the sheet stream's records.
#include "core/datasources/biff_writer.h"

#include <cstring>

namespace vellum::core {

void BiffWriter::Word(std::uint16_t v)
{
    // Little-endian: the low byte goes first, so 0x0809 is stored as 09 08.
    m_bytes += static_cast<char>(v & 0xFF);
    m_bytes += static_cast<char>(v >> 8);
}

void BiffWriter::DWord(std::uint32_t v)
{
    // The low 16 bits go first, so a 32-bit value is also stored little-endian.
    Word(static_cast<std::uint16_t>(v & 0xFFFF));
    Word(static_cast<std::uint16_t>(v >> 16));
}

void BiffWriter::CellHeader(std::uint16_t record, std::uint16_t length, std::uint16_t row,
                            std::uint16_t column)
{
    Word(record);
    // The length counts the data after the number and length words: the row, column and format
    // words (6 bytes) plus the cell's own data.
    Word(length);
    Word(row);
    Word(column);
    Word(0); // cell format
}

void BiffWriter::Bof()
{
    Word(0x0809);
    // The BOF data length is 8, the four words that follow it.
    Word(8);
    Word(0);
    Word(0x10); // a worksheet
    Word(0);
    Word(0);
}

void BiffWriter::Label(std::uint16_t row, std::uint16_t column, std::string_view bytes)
{
    // The record length is the text length plus 8 (row, column, format and the text-length word),
    // and it must fit in 16 bits. So at most 0xFFFF - 8 = 65527 bytes are kept; a 70000-byte text
    // is cut to 65527, giving a record length of 65535.
    if (bytes.size() > 0xFFFF - 8)
        bytes = bytes.substr(0, 0xFFFF - 8);
    const auto length = static_cast<std::uint16_t>(bytes.size());
    CellHeader(0x0204, static_cast<std::uint16_t>(length + 8), row, column);
    Word(length);
    m_bytes.append(bytes);
}

void BiffWriter::Number(std::uint16_t row, std::uint16_t column, double value)
{
    // 14 = the 6 bytes of row, column and format plus the 8 bytes of the double.
    CellHeader(0x0203, 14, row, column);
    std::uint64_t bits = 0;
    // memcpy copies the double's bit pattern as the host holds it; the two DWords then write its
    // low 32 bits first.
    std::memcpy(&bits, &value, sizeof bits);
    DWord(static_cast<std::uint32_t>(bits & 0xFFFFFFFFu));
    DWord(static_cast<std::uint32_t>(bits >> 32));
}

void BiffWriter::Rk(std::uint16_t row, std::uint16_t column, std::int32_t value)
{
    // 10 = the 6 bytes of row, column and format plus the 4-byte RK value.
    CellHeader(0x027E, 10, row, column);
    // Multiplying by 4 leaves bit 0 clear and bit 1 set by the +2, so 5 is stored as 22 (0x16).
    // The unsigned arithmetic keeps negatives in two's complement: -1 becomes 0xFFFFFFFE.
    DWord(static_cast<std::uint32_t>(value) * 4u + 2u);
}

void BiffWriter::Integer(std::uint16_t row, std::uint16_t column, std::int64_t value)
{
    // Outside the 30-bit range, value * 4 would lose high bits, so the value goes out as an 8-byte
    // NUMBER; 536870912 (2^29) is one past kRkMax.
    if (value >= kRkMin && value <= kRkMax)
        Rk(row, column, static_cast<std::int32_t>(value));
    else
        Number(row, column, static_cast<double>(value));
}

void BiffWriter::Eof()
{
    // An EOF record with no data.
    Word(0x000A);
    Word(0);
}

} // namespace vellum::core
