// Text table files: mapping, finding record starts in one pass, decoding records on demand.
#include "engine/text/text_table_file.h"

#include "engine/codepage.h"
#include "engine/error.h"
#include "engine/text/text_fields.h"
#include "engine/unicode.h"

#include <algorithm>
#include <cstring>

namespace vellum::engine {

namespace {

using Page = vellum::engine::CodePage; // the member CodePage() hides the class inside methods

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::size_t kMostRecords = 0xFFFFFFF0u; // record ids of the datasets are 32 bits

bool IsAscii(char c)
{
    return static_cast<unsigned char>(c) < 0x80;
}

// Whether the code page keeps ASCII: every byte below 0x80 is itself and no other byte reads
// as an ASCII character, so line ends, separators and quotes are found in the bytes as they
// are, and records of ASCII bytes only need no decoding.
bool KeepsAscii(const Page &page)
{
    for (int b = 0; b < 256; ++b) {
        const char32_t cp = page.CodePointOf(static_cast<unsigned char>(b));
        if (b < 0x80 ? cp != static_cast<char32_t>(b) : cp < 0x80)
            return false;
    }
    return true;
}

} // namespace

void TextTableFile::Reset(int codePage)
{
    m_map.Close();
    m_decoded.clear();
    m_decoded.shrink_to_fit();
    m_text = {};
    m_starts.clear();
    m_starts.shrink_to_fit();
    m_form = Form::Utf8;
    m_page = nullptr;
    m_codePage = codePage == kCodePageAuto ? kCodePageUtf8 : codePage;
    m_bom = false;
    m_lineEnd = "\r\n";
}

void TextTableFile::Load(const std::string &path, int codePage, bool quoteAware, char separator,
                         char quote)
{
    Reset(codePage);
    m_quoteAware = quoteAware;
    m_separator = separator;
    m_quote = quote;
    m_map.Open(path);
    std::string_view bytes = m_map.Bytes();
    if (bytes.substr(0, kBom.size()) == kBom) {
        m_bom = true;
        bytes.remove_prefix(kBom.size());
        if (codePage == kCodePageAuto)
            codePage = kCodePageUtf8;
    }
    m_text = bytes;
    const Page *page = codePage == kCodePageAuto || codePage == kCodePageUtf8
                           ? nullptr
                           : &Page::Get(codePage); // an unknown code page fails here
    const bool valid = IndexRecords(path, page == nullptr);
    if (codePage == kCodePageAuto) {
        codePage = valid ? kCodePageUtf8 : kDefaultAnsiCodePage;
        if (!valid)
            page = &Page::Get(codePage);
    }
    m_codePage = codePage;

    // Records were cut in the bytes as they stand. That is where the decoded text would be cut
    // too unless a separator or quote outside ASCII is looked for in bytes that change, or the
    // code page moves ASCII: then the whole text is decoded and cut again (rare).
    const bool specialsAscii = !quoteAware || (IsAscii(separator) && IsAscii(quote));
    if (!page) {
        m_form = valid ? Form::Utf8 : Form::RepairedUtf8;
        if (valid || specialsAscii)
            return;
        AppendRepairedUtf8(m_decoded, bytes);
    } else {
        m_form = Form::SingleByte;
        m_page = page;
        if (specialsAscii && KeepsAscii(*page))
            return;
        m_decoded = page->ToUtf8(bytes);
    }
    m_map.Close();
    m_text = m_decoded;
    m_form = Form::Utf8;
    m_starts.clear();
    IndexRecords(path, false);
}

bool TextTableFile::IndexRecords(const std::string &path, bool validate)
{
    const char *data = m_text.data();
    const std::size_t size = m_text.size();
    // Lines end in LF or CR LF; the first line end found is kept for writing back.
    if (const void *lf = std::memchr(data, '\n', size)) {
        const auto at = static_cast<std::size_t>(static_cast<const char *>(lf) - data);
        m_lineEnd = at > 0 && data[at - 1] == '\r' ? "\r\n" : "\n";
    }
    // Untouched capacity costs address space only, no memory.
    m_starts.reserve(size / 32 + 16);
    bool valid = true;
    std::size_t pos = 0;
    while (pos < size) {
        const std::size_t start = pos;
        const std::size_t end = RecordEnd(start, size);
        if (validate && valid)
            valid = IsValidUtf8(m_text.substr(start, end - start));
        const std::size_t length = end - start - (end > start && data[end - 1] == '\r' ? 1 : 0);
        if (length > 0) {
            if (m_starts.size() >= kMostRecords)
                throw Error(kErrBadFile, "Too many records in \"" + path + "\"");
            m_starts.push_back(start);
        }
        pos = end < size ? end + 1 : size;
    }
    return valid;
}

// Where the record starting at start ends (the position of its LF, or the text's end). The
// search stops at limit: a record ends before the next one begins, so a quoted part still open
// there is one left open to the end of the text, and the record is its first line.
std::size_t TextTableFile::RecordEnd(std::size_t start, std::size_t limit) const
{
    const char *data = m_text.data();
    const void *lf = std::memchr(data + start, '\n', limit - start);
    const std::size_t lineEnd =
        lf ? static_cast<std::size_t>(static_cast<const char *>(lf) - data) : limit;
    if (!m_quoteAware || !std::memchr(data + start, m_quote, lineEnd - start))
        return lineEnd; // the fast path: no quote on the line
    const std::size_t end = QuotedRecordEnd(m_text.substr(0, limit), start, m_separator, m_quote);
    if (end == std::string_view::npos || (end == limit && limit < m_text.size()))
        return lineEnd;
    return end;
}

std::string_view TextTableFile::RawRecord(std::size_t i) const
{
    const auto start = static_cast<std::size_t>(m_starts[i]);
    const std::size_t limit =
        i + 1 < m_starts.size() ? static_cast<std::size_t>(m_starts[i + 1]) : m_text.size();
    std::size_t end = RecordEnd(start, limit);
    if (m_text[end - 1] == '\r')
        --end;
    return m_text.substr(start, end - start);
}

std::string_view TextTableFile::Record(std::size_t i, std::string &scratch) const
{
    const std::string_view raw = RawRecord(i);
    switch (m_form) {
    case Form::Utf8:
        return raw;
    case Form::RepairedUtf8:
        if (IsValidUtf8(raw))
            return raw;
        scratch.clear();
        AppendRepairedUtf8(scratch, raw);
        return scratch;
    case Form::SingleByte:
        if (AsciiPrefixLength(raw) == raw.size())
            return raw;
        scratch.clear();
        m_page->AppendDecoded(scratch, raw);
        return scratch;
    }
    return raw;
}

std::size_t TextTableFile::LineNumber(std::size_t i) const
{
    const std::string_view before = m_text.substr(0, static_cast<std::size_t>(m_starts[i]));
    return static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
}

std::string TextTableFile::Encode(std::string_view utf8, bool atFileStart) const
{
    std::string out;
    if (atFileStart && m_bom)
        out = kBom;
    if (m_codePage == kCodePageUtf8)
        out.append(utf8);
    else
        out += Page::Get(m_codePage).FromUtf8(utf8);
    return out;
}

void TextTableFile::AppendFileRecord(std::string &out, std::size_t i) const
{
    if (m_decoded.empty())        // m_text is the file's bytes
        out.append(RawRecord(i)); // the bytes as they stand, invalid ones too
    else
        out += Encode(RawRecord(i), false);
}

} // namespace vellum::engine
