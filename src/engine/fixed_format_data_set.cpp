// The fixed-width text table: schema parsing and cutting lines into fields by code points.
#include "engine/fixed_format_data_set.h"

#include "engine/error.h"
#include "engine/unicode.h"

#include <charconv>

namespace vellum::engine {

namespace {

// Strips every byte up to and including space (tabs, CR, other control bytes) from both ends; the
// cast keeps bytes of 0x80 and above, so UTF-8 text is never cut. Schema lines and their parts go
// through this.
std::string_view TrimText(std::string_view t)
{
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ')
        t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ')
        t.remove_suffix(1);
    return t;
}

// Strips only the space character, so tabs and other control bytes inside a field's width stay
// part of the value.
std::string_view TrimBlanks(std::string_view t)
{
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    return t;
}

// Advances pos by n code points (or to the end); ASCII runs take the fast path.
std::size_t Advance(std::string_view text, std::size_t pos, int n)
{
    // Stops early at the end of the text, so a line shorter than the requested width returns
    // text.size() rather than a position past it.
    while (n > 0 && pos < text.size()) {
        if (static_cast<unsigned char>(text[pos]) < 0x80)
            ++pos;
        else
            NextCodePoint(text, pos);
        --n;
    }
    return pos;
}

} // namespace

TFixedFormatDataSet::TFixedFormatDataSet() = default;

TFixedFormatDataSet::~TFixedFormatDataSet()
{
    // Close may throw, and a throwing destructor would terminate the program, so any error during
    // close is dropped here.
    try {
        Close();
    } catch (...) {
    }
}

void TFixedFormatDataSet::CheckClosed() const
{
    // Every setter calls this first, because m_widths and the loaded file are built from these
    // properties at open and would no longer match them.
    if (Active())
        Fail(kErrState, "Cannot change this property of an open dataset");
}

void TFixedFormatDataSet::SetFileName(std::string fileName)
{
    CheckClosed();
    m_fileName = std::move(fileName);
}

void TFixedFormatDataSet::SetSchema(std::vector<std::string> lines)
{
    CheckClosed();
    m_schema = std::move(lines);
}

void TFixedFormatDataSet::SetTrimSpace(bool on)
{
    CheckClosed();
    m_trimSpace = on;
}

void TFixedFormatDataSet::SetCodePage(int codePage)
{
    CheckClosed();
    m_codePage = codePage;
}

void TFixedFormatDataSet::OpenTable(std::vector<FieldDef> &defs)
{
    if (m_fileName.empty())
        throw Error(kErrGeneral, "No file name given for the fixed-width text table");
    defs.clear();
    m_widths.clear();
    std::vector<std::string> names;
    // Each kept schema line is "name=width". For example, " Code = 5 " gives the field Code with
    // width 5. Lines without '=' or with nothing after it are skipped.
    for (std::size_t i = 0; i < m_schema.size(); ++i) {
        const std::string_view line = TrimText(m_schema[i]);
        const std::size_t eq = line.find('=');
        if (line.empty() || eq == std::string_view::npos)
            continue;
        const std::string_view num = TrimText(line.substr(eq + 1));
        if (num.empty())
            continue;
        int width = 0;
        // from_chars accepts an optional '-' but no '+' and no trailing text. "5x" throws with the
        // 1-based schema line number; "-3" parses and is then skipped by the width check below.
        const auto r = std::from_chars(num.data(), num.data() + num.size(), width);
        if (r.ec != std::errc() || r.ptr != num.data() + num.size())
            throw Error(kErrConversion, "Schema line " + std::to_string(i + 1) + " of \"" +
                                            m_fileName + "\": '" + std::string(num) +
                                            "' is not a valid width");
        if (width <= 0)
            continue;
        FieldDef d;
        d.name = std::string(TrimText(line.substr(0, eq)));
        if (d.name.empty())
            d.name = "Field" + std::to_string(defs.size() + 1);
        d.type = FieldType::ftString;
        d.size = width;
        d.readOnly = true;
        defs.push_back(std::move(d));
        // m_widths runs parallel to defs, so entry i is the width of field i in ReadRecord.
        m_widths.push_back(width);
    }
    if (defs.empty())
        throw Error(kErrGeneral, "\"" + m_fileName + "\": the field layout is empty");
    // The file is loaded only after the schema produced at least one field, so a bad schema fails
    // before any file is read.
    m_file.Load(m_fileName, m_codePage, false, '\0');
}

void TFixedFormatDataSet::CloseTable()
{
    m_file.Reset(m_codePage);
}

void TFixedFormatDataSet::ReadRecord(RecordId id, RecordBuffer &buf) const
{
    const std::string_view line = m_file.Record(id);
    std::size_t pos = 0;
    // Fields take consecutive code points. With widths 3 and 2, "abcde" gives "abc" and "de". On a
    // short line the later fields get empty pieces, and text past the total width is ignored.
    for (std::size_t i = 0; i < m_widths.size() && i < buf.values.size(); ++i) {
        const std::size_t end = Advance(line, pos, m_widths[i]);
        std::string_view piece = line.substr(pos, end - pos);
        pos = end;
        if (m_trimSpace)
            piece = TrimBlanks(piece);
        // An empty piece is stored as null. With trimming on, a field of only spaces also becomes
        // null.
        if (piece.empty())
            buf.values[i].SetNull();
        else
            buf.values[i].SetText(piece);
    }
    buf.MarkAllDecoded();
}

} // namespace vellum::engine
