// Collects the characters of one scan from the reads of a serial port: a scan ends at the
// terminator, and its code is normalised by the scanners' type prefixes. A port hands over
// whatever has arrived, so a scan may come in several reads.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vellum::core {

class BarCodeAssembler {
public:
    // A scanner that never sends the terminator must not grow the buffer without end.
    static constexpr std::size_t kMaxScanLength = 4096;

    explicit BarCodeAssembler(char terminator = '\0') : m_terminator(terminator) {}

    char Terminator() const { return m_terminator; }
    void SetTerminator(char terminator) { m_terminator = terminator; }

    // Forgets the characters of an unfinished scan (after the port was opened).
    void Clear() { m_buffer.clear(); }
    const std::string &Pending() const { return m_buffer; }

    // Takes the bytes of one read. When they hold the terminator, the bytes before its first
    // occurrence complete the scan: its normalised code is returned and the buffer emptied;
    // bytes behind the terminator in the same read are dropped. Otherwise the bytes wait for
    // the rest of the scan. Throws core::Error, with the buffer emptied, when a scan grows past
    // kMaxScanLength.
    std::optional<std::string> Feed(std::string_view bytes);

private:
    char m_terminator;
    std::string m_buffer;
};

} // namespace vellum::core
