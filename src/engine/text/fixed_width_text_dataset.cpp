// The fixed-width text table: schema parsing and cutting lines into fields by code points.
#include "engine/text/fixed_width_text_dataset.h"

#include "engine/error.h"
#include "engine/text/text_fields.h"

namespace vellum::engine {

TFixedFormatDataSet::TFixedFormatDataSet() = default;

TFixedFormatDataSet::~TFixedFormatDataSet()
{
    // Close() may throw, and an exception leaving a destructor ends the program, so every
    // exception is swallowed here.
    try {
        Close();
    } catch (...) {
    }
}

void TFixedFormatDataSet::CheckClosed() const
{
    // Each setter calls this first, so file name, schema, trimming and code page can change only
    // while the dataset is closed.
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
    for (WidthLayoutLine &l : ParseWidthLayout(m_schema)) {
        // A line with no "=", or nothing after it, is skipped silently; only a width that is not a
        // whole number fails, naming the schema line counted from 1.
        if (!l.hasWidth)
            continue;
        if (!l.widthValid)
            throw Error(kErrConversion, "Schema line " + std::to_string(l.line + 1) + " of \"" +
                                            m_fileName + "\": '" + l.widthText +
                                            "' is not a valid width");
        // Zero and negative widths are skipped, so a schema of only "a=0" ends in the empty-layout
        // error.
        if (l.width <= 0)
            continue;
        FieldDef d;
        // Unnamed fields are numbered by the fields kept so far: "=3", "x=0", "=5" give Field1 and
        // Field2.
        d.name = l.name.empty() ? "Field" + std::to_string(defs.size() + 1) : std::move(l.name);
        d.type = FieldType::ftString;
        d.size = l.width;
        d.readOnly = true;
        defs.push_back(std::move(d));
        // m_widths stays parallel to defs; ReadRecord cuts lines by it.
        m_widths.push_back(l.width);
    }
    if (defs.empty())
        throw Error(kErrGeneral, "\"" + m_fileName + "\": the field layout is empty");
    // The file is loaded only after the schema passed, and without quote handling, so each line is
    // one record.
    m_file.Load(m_fileName, m_codePage, false, '\0');
}

void TFixedFormatDataSet::CloseTable()
{
    m_file.Reset(m_codePage);
}

void TFixedFormatDataSet::ReadRecord(RecordId id, RecordBuffer &buf) const
{
    // The view may point into m_decodeScratch, so it is valid only until the next read.
    const std::string_view line = m_file.Record(id, m_decodeScratch);
    std::size_t pos = 0;
    for (std::size_t i = 0; i < m_widths.size() && i < buf.values.size(); ++i) {
        // Widths count code points, not bytes: with widths 2 and 3, "äbcde" gives "äb" (3 bytes)
        // and "cde". Past a short line's end pos stays put, so later pieces are empty.
        const std::size_t end = AdvanceCodePoints(line, pos, m_widths[i]);
        std::string_view piece = line.substr(pos, end - pos);
        pos = end;
        if (m_trimSpace)
            piece = TrimBlanks(piece);
        // An empty piece, past the line's end or all blanks when trimming, reads as null rather
        // than an empty string.
        if (piece.empty())
            buf.values[i].SetNull();
        else
            buf.values[i].SetText(piece);
    }
    buf.MarkAllDecoded();
}

} // namespace vellum::engine
