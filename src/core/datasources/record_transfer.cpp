// Imports and exports of records: clipboard text, separated text, Excel sheets and XML.
#include "core/datasources/record_transfer.h"

#include "core/datasources/biff_writer.h"
#include "core/error.h"
#include "core/string_helpers.h"
#include "engine/codepage.h"
#include "engine/file_io.h"
#include "engine/unicode.h"

#include <xlsxwriter.h>

#include <cmath>

namespace vellum::core {

namespace {

const char *const kCsvFilter =
    "Comma separated text file(*.csv)|*.csv|Text file (*.txt)|*.txt|All files (*.*)|*.*";

// Keeps the status panel's text and empties it at the end, also after an error.
class Progress {
public:
    Progress(const ProgressFn &fn, std::int64_t total) : m_fn(fn), m_total(total) {}
    ~Progress()
    {
        if (m_fn) {
            try {
                m_fn(std::string());
            } catch (...) {
            }
        }
    }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    void Step(std::int64_t number, int every = 10)
    {
        if (m_fn && number % every == 0)
            m_fn("Records: " + std::to_string(m_total) + " \\ " + std::to_string(number));
    }

private:
    const ProgressFn &m_fn;
    std::int64_t m_total;
};

// Grid updates are suspended during a walk and the current record is restored after it.
class WalkGuard {
public:
    explicit WalkGuard(engine::Dataset &d) : m_d(d), m_place(d.GetBookmark())
    {
        m_d.DisableControls();
    }
    ~WalkGuard()
    {
        try {
            if (m_place.IsValid() && m_d.Active() && m_d.BookmarkValid(m_place))
                m_d.GotoBookmark(m_place);
        } catch (...) {
        }
        m_d.EnableControls();
    }
    WalkGuard(const WalkGuard &) = delete;
    WalkGuard &operator=(const WalkGuard &) = delete;

private:
    engine::Dataset &m_d;
    engine::Bookmark m_place;
};

// Calls fn for each record to export: the given ones, or all from the first.
template <class Fn>
void WalkRecords(engine::Dataset &d, const std::vector<engine::Bookmark> &records,
                 const ProgressFn &progressFn, Fn fn)
{
    if (!d.Active())
        d.Open();
    WalkGuard guard(d);
    Progress progress(progressFn, records.empty() ? d.RecordCount()
                                                  : static_cast<std::int64_t>(records.size()));
    std::int64_t number = 0;
    if (records.empty()) {
        for (d.First(); !d.Eof(); d.Next()) {
            progress.Step(++number);
            fn(number);
        }
    } else {
        for (const engine::Bookmark b : records) {
            d.GotoBookmark(b);
            progress.Step(++number);
            fn(number);
        }
    }
}

std::string CellText(const engine::Field &f)
{
    return f.IsBlob() && engine::IsMemoType(f.DataType()) ? f.AsString() : f.DisplayText();
}

std::vector<std::string> SplitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

std::optional<std::string> ChooseSave(Interaction &interaction, const char *ext, const char *filter)
{
    FileChoice choice;
    choice.defaultExt = ext;
    choice.filter = filter;
    return interaction.ChooseSaveFile(choice);
}

void PostIfEditing(engine::Dataset &d)
{
    if (d.State() == engine::DatasetState::Edit || d.State() == engine::DatasetState::Insert)
        d.Post();
}

// Rows of a line-by-line text (the CSV separator or XML) written atomically at the end.
class TextOut {
public:
    void Line(const std::string &line)
    {
        m_text += line;
        m_text += "\r\n";
    }
    std::string &Text() { return m_text; }

private:
    std::string m_text;
};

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

} // namespace

std::string CsvField(const std::string &text, char separator)
{
    if (text.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string::npos)
        return text;
    std::string out = "\"";
    for (const char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

std::vector<std::string> SplitCsvLine(const std::string &line, char separator)
{
    std::vector<std::string> pieces;
    std::string piece;
    bool quoted = false;
    bool atStart = true;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                piece += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                piece += c;
            }
        } else if (c == '"' && atStart) {
            quoted = true;
            atStart = false;
        } else if (c == separator) {
            pieces.push_back(std::move(piece));
            piece.clear();
            atStart = true;
        } else {
            piece += c;
            atStart = false;
        }
    }
    pieces.push_back(std::move(piece));
    return pieces;
}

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

std::vector<engine::Bookmark> RecordsToExport(const TransferGrid &grid, Interaction &interaction)
{
    if (grid.selected.empty())
        return {};
    if (interaction.Confirm("The dataset includes selected records.\r\nCsak ezeket mozgatja át?"))
        return grid.selected;
    return {};
}

void ImportClipboard(engine::Dataset &d, const std::optional<std::string> &clipboard,
                     Interaction &interaction, const ProgressFn &progressFn)
{
    if (!clipboard) {
        interaction.ShowMessage("Not a valid format!");
        return;
    }
    const std::vector<std::string> lines = SplitLines(*clipboard);
    if (lines.size() <= 1)
        return;
    const std::vector<std::string> header = SplitText(lines[0], '\t');
    Progress progress(progressFn, static_cast<std::int64_t>(lines.size()) - 1);
    d.DisableControls();
    try {
        for (std::size_t l = 1; l < lines.size(); ++l) {
            progress.Step(static_cast<std::int64_t>(l));
            const std::vector<std::string> pieces = SplitText(lines[l], '\t');
            for (std::size_t i = 0; i < pieces.size() && !IsBlank(pieces[i]); ++i) {
                engine::Field *f = i < header.size() ? d.FindField(header[i]) : nullptr;
                if (!f)
                    continue;
                if (d.State() != engine::DatasetState::Edit &&
                    d.State() != engine::DatasetState::Insert)
                    d.Append();
                f->SetText(pieces[i]);
            }
            PostIfEditing(d);
        }
    } catch (...) {
        if (d.State() == engine::DatasetState::Insert)
            d.Cancel();
        d.EnableControls();
        throw;
    }
    d.EnableControls();
}

bool ImportCSV(engine::Dataset &d, Interaction &interaction, const ProgressFn &progress)
{
    if (!d.Active())
        throw Error("The dataset is not open");
    FileChoice choice;
    choice.defaultExt = "csv";
    choice.filter = kCsvFilter;
    const std::optional<std::string> file = interaction.ChooseOpenFile(choice);
    if (!file)
        return false;
    ImportCSVFile(d, *file, progress);
    return true;
}

void ImportCSVFile(engine::Dataset &d, const std::string &fileName, const ProgressFn &progressFn)
{
    if (!d.Active())
        throw Error("The dataset is not open");
    std::string text = engine::ReadWholeFile(fileName);
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    if (!engine::IsValidUtf8(text))
        text = engine::AnsiToUtf8(text);
    const std::vector<std::string> lines = SplitLines(text);
    Progress progress(progressFn, static_cast<std::int64_t>(lines.size()) - 1);
    d.DisableControls();
    d.BeginBatch();
    try {
        for (std::size_t l = 1; l < lines.size(); ++l) {
            progress.Step(static_cast<std::int64_t>(l), 50);
            if (IsBlank(lines[l]))
                continue;
            const std::vector<std::string> pieces = SplitCsvLine(lines[l], ';');
            d.Append();
            for (std::size_t i = 0; i < pieces.size() && static_cast<int>(i) < d.FieldCount(); ++i)
                d.FieldAt(static_cast<int>(i)).SetText(pieces[i]);
            d.Post();
        }
    } catch (...) {
        if (d.State() == engine::DatasetState::Insert)
            d.Cancel();
        d.EndBatch();
        d.EnableControls();
        throw;
    }
    d.EndBatch();
    d.EnableControls();
}

std::string ExportClipboard(const TransferGrid &grid, Interaction &interaction,
                            const ProgressFn &progress)
{
    engine::Dataset &d = grid.dataset;
    const std::vector<engine::Bookmark> records = RecordsToExport(grid, interaction);
    std::string text;
    for (int i = 0; i < d.FieldCount(); ++i)
        text += d.FieldAt(i).DisplayLabel() + "\t";
    text += "\r\n";
    WalkRecords(d, records, progress, [&](std::int64_t) {
        for (int i = 0; i < d.FieldCount(); ++i)
            text += d.FieldAt(i).DisplayText() + "\t";
        text += "\r\n";
    });
    return text;
}

void ExportCSVFile(engine::Dataset &d, const std::vector<engine::Bookmark> &records,
                   const std::string &fileName, const ProgressFn &progress)
{
    if (!d.Active())
        d.Open();
    TextOut out;
    std::string line;
    for (int i = 0; i < d.FieldCount(); ++i)
        line += (i ? ";" : "") + CsvField(d.FieldAt(i).DisplayLabel(), ';');
    out.Line(line);
    WalkRecords(d, records, progress, [&](std::int64_t) {
        line.clear();
        for (int i = 0; i < d.FieldCount(); ++i)
            line += (i ? ";" : "") + CsvField(d.FieldAt(i).DisplayText(), ';');
        out.Line(line);
    });
    engine::WriteFileAtomically(fileName, out.Text());
}

void ExportExcelFile(engine::Dataset &d, const std::vector<engine::Bookmark> &records,
                     const std::string &fileName, const ProgressFn &progress)
{
    if (!d.Active())
        d.Open();
    if (d.FieldCount() > 256)
        throw Error("An Excel sheet holds at most 256 columns; " + fileName + " needs " +
                    std::to_string(d.FieldCount()));
    BiffWriter w;
    w.Bof();
    for (int i = 0; i < d.FieldCount(); ++i)
        w.Label(0, static_cast<std::uint16_t>(i), engine::Utf8ToAnsi(d.FieldAt(i).DisplayLabel()));
    WalkRecords(d, records, progress, [&](std::int64_t number) {
        if (number > 65535)
            throw Error("An Excel sheet holds at most 65535 records: " + fileName);
        const auto row = static_cast<std::uint16_t>(number);
        for (int i = 0; i < d.FieldCount(); ++i) {
            const engine::Field &f = d.FieldAt(i);
            const auto col = static_cast<std::uint16_t>(i);
            const engine::FieldType t = f.DataType();
            const bool integerLike = engine::IsIntegerType(t) || t == engine::FieldType::ftBCD;
            const bool floatLike = t == engine::FieldType::ftFloat ||
                                   t == engine::FieldType::ftCurrency ||
                                   t == engine::FieldType::ftFMTBcd;
            if ((integerLike || floatLike) && f.IsNull())
                continue; // an empty cell, not a zero
            if (integerLike) {
                const double v = f.AsFloat();
                if (std::trunc(v) == v && std::fabs(v) < 9.0e15)
                    w.Integer(row, col, static_cast<std::int64_t>(v));
                else
                    w.Number(row, col, v);
            } else if (floatLike) {
                w.Number(row, col, f.AsFloat());
            } else {
                w.Label(row, col, engine::Utf8ToAnsi(CellText(f)));
            }
        }
    });
    w.Eof();
    engine::WriteFileAtomically(fileName, w.Bytes());
}

void ExportXMLFile(engine::Dataset &d, const std::vector<engine::Bookmark> &records,
                   const std::string &fileName, const ProgressFn &progress)
{
    if (!d.Active())
        d.Open();
    std::vector<std::string> tags;
    for (int i = 0; i < d.FieldCount(); ++i)
        tags.push_back(XmlTagName(d.FieldAt(i).DisplayLabel()));
    TextOut out;
    out.Text() = "\xEF\xBB\xBF";
    out.Line(R"(<?xml version="1.0" encoding="utf-8" standalone="yes"?>)");
    out.Line("<datatbl>");
    std::string line;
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
    engine::WriteFileAtomically(fileName, out.Text());
}

void ExportXLSXFile(engine::Dataset &d, const std::vector<engine::Bookmark> &records,
                    const std::string &fileName, const ProgressFn &progress)
{
    if (!d.Active())
        d.Open();
    const std::string temp = engine::CreateSiblingTempFile(fileName);
    lxw_workbook *book = workbook_new(temp.c_str());
    if (!book)
        throw Error("Cannot create file " + fileName);
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    try {
        for (int i = 0; i < d.FieldCount(); ++i)
            worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(i),
                                   d.FieldAt(i).DisplayLabel().c_str(), bold);
        WalkRecords(d, records, progress, [&](std::int64_t number) {
            const auto row = static_cast<lxw_row_t>(number);
            for (int i = 0; i < d.FieldCount(); ++i) {
                const engine::Field &f = d.FieldAt(i);
                const auto col = static_cast<lxw_col_t>(i);
                if (f.IsNull())
                    continue;
                if (engine::IsNumericType(f.DataType()))
                    worksheet_write_number(sheet, row, col, f.AsFloat(), nullptr);
                else if (f.DataType() == engine::FieldType::ftBoolean)
                    worksheet_write_boolean(sheet, row, col, f.AsBoolean(), nullptr);
                else
                    worksheet_write_string(sheet, row, col, CellText(f).c_str(), nullptr);
            }
        });
    } catch (...) {
        workbook_close(book);
        std::remove(temp.c_str());
        throw;
    }
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR) {
        std::remove(temp.c_str());
        throw Error("Cannot write file " + fileName + ": " + lxw_strerror(result));
    }
    engine::ReplaceFile(temp, fileName);
}

bool ExportCSV(const TransferGrid &grid, Interaction &interaction, const ProgressFn &progress)
{
    const std::vector<engine::Bookmark> records = RecordsToExport(grid, interaction);
    const std::optional<std::string> file = ChooseSave(interaction, "csv", kCsvFilter);
    if (!file)
        return false;
    ExportCSVFile(grid.dataset, records, *file, progress);
    return true;
}

bool ExportExcel(const TransferGrid &grid, Interaction &interaction, const ProgressFn &progress)
{
    const std::vector<engine::Bookmark> records = RecordsToExport(grid, interaction);
    const std::optional<std::string> file =
        ChooseSave(interaction, "xls", "Excel állomány (*.xls)|*.xls|Minden állomány (*.*)|*.*");
    if (!file)
        return false;
    ExportExcelFile(grid.dataset, records, *file, progress);
    return true;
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

bool ExportXLSX(const TransferGrid &grid, Interaction &interaction, const ProgressFn &progress)
{
    const std::vector<engine::Bookmark> records = RecordsToExport(grid, interaction);
    const std::optional<std::string> file =
        ChooseSave(interaction, "xlsx", "Excel workbook (*.xlsx)|*.xlsx|All files (*.*)|*.*");
    if (!file)
        return false;
    ExportXLSXFile(grid.dataset, records, *file, progress);
    return true;
}

} // namespace vellum::core
