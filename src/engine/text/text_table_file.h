// A text table file mapped into memory, with the places where its records begin; records are
// decoded to UTF-8 when read.
#pragma once

#include "engine/mapped_file.h"
#include "engine/text/record_starts.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::engine {

class CodePage;

inline constexpr int kCodePageAuto = 0;     // UTF-8 when the file is valid UTF-8, else 1250
inline constexpr int kCodePageUtf8 = 65001; // invalid bytes read as U+FFFD

class TextTableFile {
public:
    // Maps the file and finds where its records begin, in one pass without copying the text:
    // one record per line, or, when quoteAware, a record may run over several lines inside a
    // field that starts with the quote character (as CSV allows with '"'). Empty lines are no
    // records; a CR before the LF is no part of a record. A quote that is still open at the
    // end of the file is read as an ordinary character. Throws engine::Error naming the file.
    void Load(const std::string &path, int codePage, bool quoteAware, char separator,
              char quote = '"');
    // Starts empty (a new file): no records, the given code page, CR LF line ends.
    void Reset(int codePage);

    std::size_t RecordCount() const { return m_starts.size(); }
    // Record i as UTF-8: the file's bytes where they can be used as they stand, else decoded
    // into scratch (single-byte code pages, invalid UTF-8 read as U+FFFD).
    std::string_view Record(std::size_t i, std::string &scratch) const;
    // The line number (from 1) where record i begins, for messages.
    std::size_t LineNumber(std::size_t i) const;

    // The encoding found or chosen: a code page number (65001 for UTF-8), and whether the file
    // began with a UTF-8 byte order mark.
    int CodePage() const { return m_codePage; }
    bool HasBom() const { return m_bom; }
    const std::string &LineEnd() const { return m_lineEnd; }
    // UTF-8 text in the file's encoding (with the byte order mark when the file had one).
    std::string Encode(std::string_view utf8, bool atFileStart) const;
    // Appends record i as the file holds it, in the file's encoding, for writing it back.
    void AppendFileRecord(std::string &out, std::size_t i) const;
    // The size of the text, for sizing buffers of a rewrite.
    std::size_t TextBytes() const { return m_text.size(); }

private:
    // How the records of m_text become UTF-8.
    enum class Form : std::uint8_t {
        Utf8,         // valid UTF-8 (the file's bytes, or m_decoded): used as they stand
        RepairedUtf8, // UTF-8 with invalid bytes: those records are repaired into the scratch
        SingleByte,   // a code page that keeps ASCII: records with other bytes are decoded
    };
    struct LineScan;
    class LineScanner;
    // Finds the record starts of m_text; with validate, returns whether it is valid UTF-8.
    bool IndexRecords(const std::string &path, bool validate);
    // The end of the record at start (its LF or the text's end), searching up to limit with
    // the scanner (one over m_text up to limit); nonAscii when it may hold bytes above 0x7F.
    std::size_t RecordEnd(LineScanner &lines, std::size_t start, std::size_t limit,
                          bool &nonAscii) const;
    std::string_view RawRecord(std::size_t i) const;
    std::size_t Start(std::size_t i) const { return static_cast<std::size_t>(m_starts[i]); }

    MappedFile m_map;
    std::string m_decoded;   // the whole text as UTF-8 when the bytes cannot be cut as they are
    std::string_view m_text; // what the starts index: the mapped bytes after a BOM, or m_decoded
    RecordStarts m_starts;   // a record ends at the first line end the rules allow
    bool m_quoteAware = false;
    char m_separator = ',';
    char m_quote = '"';
    Form m_form = Form::Utf8;
    const vellum::engine::CodePage *m_page = nullptr; // for Form::SingleByte
    int m_codePage = kCodePageUtf8;
    bool m_bom = false;
    std::string m_lineEnd = "\r\n";
};

} // namespace vellum::engine
