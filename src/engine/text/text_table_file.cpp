// Loading text table files: decoding by code page and finding record boundaries fast.
#include "engine/text/text_table_file.h"

#include "engine/codepage.h"
#include "engine/error.h"
#include "engine/file_io.h"
#include "engine/unicode.h"

#include <algorithm>
#include <cstring>

namespace vellum::engine {

namespace {

// UTF-8 with every invalid byte replaced by U+FFFD.
std::string RepairUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[pos]);
        if (b < 0x80) {
            out += bytes[pos++];
            continue;
        }
        AppendUtf8(out, NextCodePoint(bytes, pos));
    }
    return out;
}

} // namespace

void TextTableFile::Reset(int codePage)
{
    m_text.clear();
    m_starts.clear();
    m_lengths.clear();
    m_codePage = codePage == kCodePageAuto ? kCodePageUtf8 : codePage;
    m_bom = false;
    m_lineEnd = "\r\n";
}

void TextTableFile::Load(const std::string &path, int codePage, bool quoteAware, char separator,
                         char quote)
{
    Reset(codePage);
    std::string bytes = ReadWholeFile(path);
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        m_bom = true;
        bytes.erase(0, 3);
        if (codePage == kCodePageAuto)
            codePage = kCodePageUtf8;
    }
    if (codePage == kCodePageAuto)
        codePage = IsValidUtf8(bytes) ? kCodePageUtf8 : kDefaultAnsiCodePage;
    m_codePage = codePage;
    if (codePage == kCodePageUtf8) {
        if (IsValidUtf8(bytes))
            m_text = std::move(bytes);
        else
            m_text = RepairUtf8(bytes);
    } else {
        m_text = CodePage::Get(codePage).ToUtf8(bytes);
        bytes.clear();
        bytes.shrink_to_fit();
    }

    const char *data = m_text.data();
    const std::size_t size = m_text.size();
    // Lines end in LF or CR LF; the first line end found is kept for writing back.
    if (const void *lf = std::memchr(data, '\n', size)) {
        const auto at = static_cast<std::size_t>(static_cast<const char *>(lf) - data);
        m_lineEnd = at > 0 && data[at - 1] == '\r' ? "\r\n" : "\n";
    }
    m_starts.reserve(size / 32 + 1);
    m_lengths.reserve(size / 32 + 1);
    std::size_t pos = 0;
    while (pos < size) {
        const std::size_t start = pos;
        const void *lf = std::memchr(data + pos, '\n', size - pos);
        std::size_t end =
            lf ? static_cast<std::size_t>(static_cast<const char *>(lf) - data) : size;
        if (quoteAware && std::memchr(data + start, quote, end - start)) {
            // Walk the record as CSV: a quote character that starts a field opens a quoted part in
            // which separators and line ends are data.
            bool fieldStart = true, inQuote = false;
            std::size_t i = start;
            for (; i < size; ++i) {
                const char c = data[i];
                if (inQuote) {
                    if (c == quote) {
                        if (i + 1 < size && data[i + 1] == quote)
                            ++i;
                        else
                            inQuote = false;
                    }
                    continue;
                }
                if (c == '\n')
                    break;
                if (c == separator) {
                    fieldStart = true;
                    continue;
                }
                if (c == quote && fieldStart)
                    inQuote = true;
                fieldStart = false;
            }
            if (!inQuote)
                end = i; // otherwise the quote stays open to the end: read as one line
        }
        std::size_t len = end - start;
        if (len > 0 && data[start + len - 1] == '\r')
            --len;
        if (len > 0xFFFFFFFFu)
            throw Error(kErrBadFile, "Record too long in \"" + path + "\"");
        if (len > 0) {
            if (m_lengths.size() >= 0xFFFFFFF0u)
                throw Error(kErrBadFile, "Too many records in \"" + path + "\"");
            m_starts.push_back(start);
            m_lengths.push_back(static_cast<std::uint32_t>(len));
        }
        pos = end < size ? end + 1 : size;
    }
}

std::size_t TextTableFile::LineNumber(std::size_t i) const
{
    const auto end = m_text.begin() + static_cast<std::ptrdiff_t>(m_starts[i]);
    return static_cast<std::size_t>(std::count(m_text.begin(), end, '\n')) + 1;
}

std::string TextTableFile::Encode(std::string_view utf8, bool atFileStart) const
{
    std::string out;
    if (atFileStart && m_bom)
        out = "\xEF\xBB\xBF";
    if (m_codePage == kCodePageUtf8)
        out.append(utf8);
    else
        out += CodePage::Get(m_codePage).FromUtf8(utf8);
    return out;
}

std::size_t TextTableFile::MemoryBytes() const
{
    return m_text.capacity() + m_starts.capacity() * sizeof(std::uint64_t) +
           m_lengths.capacity() * sizeof(std::uint32_t);
}

} // namespace vellum::engine
