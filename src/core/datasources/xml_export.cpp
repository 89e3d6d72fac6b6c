// Records to an XML file: one element per record, one child per field.
#include "core/datasources/record_transfer.h"

#include "core/datasources/record_walk.h"
#include "engine/file_io.h"
#include "engine/unicode.h"

namespace vellum::core {

using namespace transfer;

// Escapes "&", "<" and ">" and drops control characters below 0x20 other than tab, LF and CR;
// every other code point is copied as its original bytes, so "a<b" becomes "a&lt;b". Quotes are
// left alone, since ExportXMLFile puts the text only into element content.
void AppendXmlText(std::string &out, const std::string &text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const char32_t cp = engine::NextCodePoint(text, pos);
        if (cp == '&')
            out += "&amp;";
        else if (cp == '<')
            out += "&lt;";
        else if (cp == '>')
            out += "&gt;";
        else if (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r')
            continue; // not allowed in XML 1.0
        else
            out.append(text, start, pos - start);
    }
}

// Keeps ASCII letters, digits, "_", "-", "." and all non-ASCII characters, and turns any other
// character into "_". A result that is empty or starts with a digit, "-" or "." gets a leading
// "_". So "Unit price" gives "Unit_price", "1st" gives "_1st" and "" gives "_". Two labels may
// yield the same tag.
std::string XmlTagName(const std::string &label)
{
    std::string tag;
    std::size_t pos = 0;
    while (pos < label.size()) {
        const std::size_t start = pos;
        const char32_t cp = engine::NextCodePoint(label, pos);
        const bool ascii = cp < 0x80;
        const bool ok = !ascii || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') ||
                        (cp >= '0' && cp <= '9') || cp == '_' || cp == '-' || cp == '.';
        if (ok)
            tag.append(label, start, pos - start);
        else
            tag += '_';
    }
    if (tag.empty() || (tag[0] >= '0' && tag[0] <= '9') || tag[0] == '-' || tag[0] == '.')
        tag.insert(tag.begin(), '_');
    return tag;
}

void ExportXMLFile(engine::Dataset &d, const std::vector<engine::Bookmark> &records,
                   const std::string &fileName, const ProgressFn &progress)
{
    if (!d.Active())
        d.Open();
    // Tags are derived once per field rather than once per record.
    std::vector<std::string> tags;
    for (int i = 0; i < d.FieldCount(); ++i)
        tags.push_back(XmlTagName(d.FieldAt(i).DisplayLabel()));
    TextOut out;
    // The text starts with a UTF-8 byte order mark before the declaration.
    out.Text() = "\xEF\xBB\xBF";
    out.Line(R"(<?xml version="1.0" encoding="utf-8" standalone="yes"?>)");
    out.Line("<datatbl>");
    std::string line;
    // The record number is not needed; every record gets the same structure, one line per field.
    WalkRecords(d, records, progress, [&](std::int64_t) {
        out.Line("\t<record>");
        for (int i = 0; i < d.FieldCount(); ++i) {
            line = "\t\t<" + tags[i] + ">";
            AppendXmlText(line, CellText(d.FieldAt(i)));
            line += "</" + tags[i] + ">";
            out.Line(line);
        }
        out.Line("\t</record>");
    });
    out.Line("</datatbl>");
    // The whole document is built in memory and written once after the walk.
    engine::WriteFileAtomically(fileName, out.Text());
}

bool ExportXML(const TransferGrid &grid, Interaction &interaction, const ProgressFn &progress)
{
    const std::vector<engine::Bookmark> records = RecordsToExport(grid, interaction);
    const std::optional<std::string> file =
        ChooseSave(interaction, "xml", "XML text file(*.xml)|*.xml|All files (*.*)|*.*");
    if (!file)
        return false;
    ExportXMLFile(grid.dataset, records, *file, progress);
    return true;
}

} // namespace vellum::core
