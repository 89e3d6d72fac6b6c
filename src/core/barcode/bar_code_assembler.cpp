// Assembling scans from the reads of a port.
#include "core/barcode/bar_code_assembler.h"

#include "core/barcode/bar_code_rules.h"
#include "core/error.h"

namespace vellum::core {

std::optional<std::string> BarCodeAssembler::Feed(std::string_view bytes)
{
    // With no terminator, find gives npos, and substr then takes the whole read.
    const std::size_t end = bytes.find(m_terminator);
    const std::string_view taken = bytes.substr(0, end);
    // The limit counts buffered and new bytes together, so 4090 buffered plus 10 new throws.
    // Clearing first lets the next read start a fresh scan.
    if (m_buffer.size() + taken.size() > kMaxScanLength) {
        m_buffer.clear();
        throw Error("The scanner sent more than " + std::to_string(kMaxScanLength) +
                    " characters without a terminator; they were dropped.");
    }
    m_buffer.append(taken);
    if (end == std::string_view::npos)
        return std::nullopt;
    std::string code = NormaliseBarCode(m_buffer);
    m_buffer.clear();
    return code;
}

} // namespace vellum::core
