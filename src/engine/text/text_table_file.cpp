// Text table files: mapping, finding record starts in one pass, decoding records on demand.
#include "engine/text/text_table_file.h"

#include "engine/codepage.h"
#include "engine/error.h"
#include "engine/text/text_fields.h"
#include "engine/unicode.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// What a scan finds of a line: where it ends and what it holds.
struct TextTableFile::LineScan {
    std::size_t end = 0;   // the first LF at or after the start, or the end of the text
    bool quote = false;    // the quote character is on the line
    bool nonAscii = false; // a byte above 0x7F is on the line
};

// Finds line ends, quotes and bytes above 0x7F in one read of the text, 64 bytes at a time:
// each block is compared once and its bit masks serve every line end in it.
class TextTableFile::LineScanner {
public:
    LineScanner(std::string_view text, char quote) : m_text(text), m_quote(quote) {}

    // The line that starts at from (lines are asked for in increasing order).
    LineScan Next(std::size_t from)
    {
        if (from < m_block || from >= m_block + kBlock)
            Load(from);
        Mask keep = kAll << (from - m_block); // the bytes from `from` on
        Mask quotes = 0, high = 0;
        while (true) {
            if (const Mask lfs = m_lfs & keep) {
                const Mask before = keep & ((lfs & (0 - lfs)) - 1); // up to the first LF
                return {m_block + static_cast<std::size_t>(__builtin_ctzll(lfs)),
                        (quotes | (m_quotes & before)) != 0, (high | (m_high & before)) != 0};
            }
            quotes |= m_quotes & keep;
            high |= m_high & keep;
            if (m_block + kBlock >= m_text.size())
                return {m_text.size(), quotes != 0, high != 0};
            Load(m_block + kBlock);
            keep = kAll;
        }
    }

private:
    using Mask = unsigned long long; // bit i: byte m_block + i
    static constexpr std::size_t kBlock = 64;
    static constexpr Mask kAll = ~Mask{0};

    // The masks of the block at pos; bytes past the end of the text count as none.
    void Load(std::size_t pos)
    {
        m_block = pos;
        const std::size_t count = std::min(kBlock, m_text.size() - pos);
        const char *bytes = m_text.data() + pos;
        char copy[kBlock] = {};
        if (count < kBlock) { // the text's last bytes: never read past its end
            std::memcpy(copy, bytes, count);
            bytes = copy;
        }
#if defined(__SSE2__)
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i quote = _mm_set1_epi8(m_quote);
        m_lfs = m_quotes = m_high = 0;
        for (std::size_t i = 0; i < kBlock; i += 16) {
            const __m128i part = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
            const auto bits = [](__m128i m) {
                return static_cast<Mask>(static_cast<unsigned>(_mm_movemask_epi8(m)));
            };
            m_lfs |= bits(_mm_cmpeq_epi8(part, lf)) << i;
            m_quotes |= bits(_mm_cmpeq_epi8(part, quote)) << i;
            m_high |= bits(part) << i;
        }
#else
        m_lfs = m_quotes = m_high = 0;
        for (std::size_t i = 0; i < kBlock; ++i) {
            m_lfs |= static_cast<Mask>(bytes[i] == '\n') << i;
            m_quotes |= static_cast<Mask>(bytes[i] == m_quote) << i;
            m_high |= static_cast<Mask>(!IsAscii(bytes[i])) << i;
        }
#endif
        const Mask valid = count < kBlock ? (Mask{1} << count) - 1 : kAll;
        m_lfs &= valid;
        m_quotes &= valid;
        m_high &= valid;
    }

    std::string_view m_text;
    char m_quote;
    std::size_t m_block = ~std::size_t{0} - kBlock; // no block loaded
    Mask m_lfs = 0, m_quotes = 0, m_high = 0;
};

void TextTableFile::Reset(int codePage)
{
    m_map.Close();
    m_decoded.clear();
    m_decoded.shrink_to_fit();
    m_text = {};
    m_starts.Clear();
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
    m_starts.Clear();
    IndexRecords(path, false);
}

bool TextTableFile::IndexRecords(const std::string &path, bool validate)
{
    const char *data = m_text.data();
    const std::size_t size = m_text.size();
    // Lines end in LF or CR LF; the first line end found is kept for writing back.
    // An empty file maps to no memory at all: memchr must not see its null pointer.
    if (const void *lf = size == 0 ? nullptr : std::memchr(data, '\n', size)) {
        const auto at = static_cast<std::size_t>(static_cast<const char *>(lf) - data);
        m_lineEnd = at > 0 && data[at - 1] == '\r' ? "\r\n" : "\n";
    }
    m_starts.Reserve(size / 32 + 16);
    bool valid = true;
    LineScanner lines(m_text, m_quote);
    std::size_t pos = 0;
    while (pos < size) {
        const std::size_t start = pos;
        bool nonAscii = false;
        const std::size_t end = RecordEnd(lines, start, size, nonAscii);
        if (validate && valid && nonAscii)
            valid = IsValidUtf8(m_text.substr(start, end - start));
        const std::size_t length = end - start - (end > start && data[end - 1] == '\r' ? 1 : 0);
        if (length > 0) {
            if (m_starts.size() >= kMostRecords)
                throw Error(kErrBadFile, "Too many records in \"" + path + "\"");
            m_starts.Add(start);
        }
        pos = end < size ? end + 1 : size;
    }
    return valid;
}

// Where the record starting at start ends (the position of its LF, or the text's end), and
// whether it may hold bytes above 0x7F. The search stops at limit: a record ends before the
// next one begins, so a quoted part still open there is one left open to the end of the text,
// and the record is its first line.
std::size_t TextTableFile::RecordEnd(LineScanner &lines, std::size_t start, std::size_t limit,
                                     bool &nonAscii) const
{
    const LineScan line = lines.Next(start);
    nonAscii = line.nonAscii;
    if (!m_quoteAware || !line.quote)
        return line.end; // the fast path: no quote on the line
    nonAscii = true;     // the lines after the first were not scanned
    const std::size_t end = QuotedRecordEnd(m_text.substr(0, limit), start, m_separator, m_quote);
    if (end == std::string_view::npos || (end == limit && limit < m_text.size()))
        return line.end;
    return end;
}

std::string_view TextTableFile::RawRecord(std::size_t i) const
{
    const std::size_t start = Start(i);
    const std::size_t limit = i + 1 < RecordCount() ? Start(i + 1) : m_text.size();
    bool nonAscii = false;
    LineScanner lines(m_text.substr(0, limit), m_quote);
    std::size_t end = RecordEnd(lines, start, limit, nonAscii);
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
    const std::string_view before = m_text.substr(0, Start(i));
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
