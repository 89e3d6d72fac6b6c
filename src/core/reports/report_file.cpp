// Writing and reading saved report files.
#include "core/reports/report_file.h"

#include "core/error.h"
#include "engine/file_io.h"

#include <charconv>
#include <filesystem>
#include <system_error>

namespace vellum::core {

namespace {

// The first line of every saved file; the constructor rejects a file whose first line does not
// match it exactly.
constexpr const char *kMagic = "VELLUMREPORT\t1";

// Indexed by the ReportBandKind value, so the order must stay PageHeader, ColumnHeader, Detail;
// the reader maps a name back to its position in this table.
const char *const kBandNames[] = {"PageHeader", "ColumnHeader", "Detail"};

// Makes a text fit on one tab-separated line: backslash, tab, newline and carriage return become
// two-character escapes, so a text field can never split a line or a field. Backslash itself is
// escaped so that Unescape can tell an escape from a literal backslash.
std::string Escape(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        // Any other escaped character stands for itself, so an escaped backslash gives one
        // backslash.
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

// Appends a tab and then the number, so each call adds exactly one field to the line.
void Number(std::string &line, double value)
{
    char buffer[32];
    // The shortest text that reads back as the same number.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    line += '\t';
    line.append(buffer, result.ptr);
}

// Splits on every tab and keeps empty fields: a line without tabs gives one field, and "A\t\tB"
// gives "A", "" and "B". The views point into line, which must outlive them.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        // With npos as the length, substr takes the rest of the line.
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

// Writes one PAGE line, then for each band a BAND line followed by its TEXT and LINE lines; the
// reader attaches each TEXT and LINE to the most recent BAND before it.
void WritePage(std::ostream &out, const ReportPage &page)
{
    std::string line = "PAGE\t" + std::to_string(page.number);
    Number(line, page.widthMm);
    Number(line, page.heightMm);
    out << line << '\n';
    for (const ReportBand &band : page.bands) {
        line = "BAND\t";
        line += kBandNames[static_cast<int>(band.kind)];
        Number(line, band.top);
        Number(line, band.height);
        out << line << '\n';
        for (const ReportText &t : band.texts) {
            line = "TEXT";
            for (const double v : {t.x, t.y, t.width, t.height})
                Number(line, v);
            // Font, alignment and item kind go out as their enum numbers, and the escaped text
            // comes last as the ninth field the reader expects.
            line += '\t' + std::to_string(static_cast<int>(t.font)) + '\t' +
                    std::to_string(static_cast<int>(t.align)) + '\t' +
                    std::to_string(static_cast<int>(t.kind)) + '\t' + Escape(t.text);
            out << line << '\n';
        }
        for (const ReportLine &l : band.lines) {
            line = "LINE";
            for (const double v : {l.x1, l.y1, l.x2, l.y2})
                Number(line, v);
            out << line << '\n';
        }
    }
}

// Raises core::Error naming the file; it keeps a reference to the name, so that string must
// outlive it.
class BadFile {
public:
    explicit BadFile(const std::string &fileName) : m_fileName(fileName) {}
    [[noreturn]] void operator()(const std::string &what) const
    {
        throw Error(m_fileName + ": not a saved report (" + what + ")");
    }

private:
    const std::string &m_fileName;
};

double ToNumber(std::string_view text, const BadFile &bad)
{
    double value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text with trailing characters, such as "1.5x", is rejected as well as text that is no number
    // at all.
    if (ec != std::errc() || ptr != text.data() + text.size())
        bad("bad number \"" + std::string(text) + "\"");
    return value;
}

int ToSmall(std::string_view text, int max, const BadFile &bad)
{
    const double value = ToNumber(text, bad);
    // The value must be a whole number from 0 to max; "2.5" and "-1" both fail.
    if (value < 0 || value > max || value != static_cast<int>(value))
        bad("bad code \"" + std::string(text) + "\"");
    return static_cast<int>(value);
}

} // namespace

void WriteReportOutput(const std::string &fileName,
                       const std::function<void(std::ostream &)> &write)
{
    const std::string temp = engine::CreateSiblingTempFile(fileName);
    try {
        {
            // Closed at the end of this block, so the temporary file is complete before it
            // replaces the target.
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            write(out);
            out.flush();
            // Flushing first lets a failed buffered write show in the stream state.
            if (!out)
                throw Error(fileName + ": the file could not be written");
        }
        engine::ReplaceFile(temp, fileName);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        throw;
    }
}

void SaveReportFile(const ReportDocument &report, const std::string &fileName,
                    const ReportProgressFn &progress)
{
    WriteReportOutput(fileName, [&](std::ostream &out) {
        // The file is the magic line, a TITLE line, every page's lines in order, then END.
        out << kMagic << '\n' << "TITLE\t" << Escape(report.Title()) << '\n';
        const int count = report.PageCount();
        for (int i = 0; i < count; ++i) {
            if (progress)
                progress(i, count);
            WritePage(out, report.Page(i));
        }
        out << "END\n";
    });
}

SavedReport::SavedReport(const std::string &fileName) : m_fileName(fileName)
{
    const BadFile bad(m_fileName);
    m_in.open(fileName, std::ios::binary);
    if (!m_in)
        throw Error("Unable load selected file: " + fileName);
    std::string line;
    if (!std::getline(m_in, line) || line != kMagic)
        bad("no report header");
    bool ended = false;
    // Taken before each line is read, so the offset recorded for a PAGE line points at its start.
    std::int64_t offset = m_in.tellg();
    // One pass that only indexes the file; Page parses a page later, when it is asked for.
    while (std::getline(m_in, line)) {
        if (line.rfind("PAGE\t", 0) == 0)
            m_pageOffsets.push_back(offset);
        else if (line.rfind("TITLE\t", 0) == 0)
            m_title = Unescape(std::string_view(line).substr(6));
        else if (line == "END") {
            ended = true;
            break;
        }
        offset = m_in.tellg();
    }
    // Without END the file counts as cut short, even when its pages look complete.
    if (!ended)
        bad("the file ends early");
    if (m_pageOffsets.empty())
        bad("no pages");
    if (m_title.empty())
        m_title = std::filesystem::path(fileName).filename().string();
    // Resets the stream's state flags so that later seeks in Page work.
    m_in.clear();
}

ReportPage SavedReport::Page(int index) const
{
    const BadFile bad(m_fileName);
    if (index < 0 || index >= PageCount())
        bad("no page " + std::to_string(index + 1));
    // Clears flags left by an earlier read that reached the end of the file.
    m_in.clear();
    m_in.seekg(m_pageOffsets[static_cast<std::size_t>(index)]);
    ReportPage page;
    std::string line;
    bool started = false;
    // Reads from the page's own PAGE line up to the next PAGE line or END; that next PAGE line
    // ends the page instead of being parsed.
    while (std::getline(m_in, line)) {
        const std::vector<std::string_view> f = Fields(line);
        if (f[0] == "PAGE") {
            if (started)
                break;
            if (f.size() != 4)
                bad("bad page line");
            started = true;
            // Page numbers from 0 to 2^30 are accepted.
            page.number = ToSmall(f[1], 1 << 30, bad);
            page.widthMm = ToNumber(f[2], bad);
            page.heightMm = ToNumber(f[3], bad);
        } else if (f[0] == "BAND" && f.size() == 4) {
            ReportBand band;
            int kind = -1;
            // Band names are matched against the same table the writer uses.
            for (int k = 0; k < 3; ++k)
                if (f[1] == kBandNames[k])
                    kind = k;
            if (kind < 0)
                bad("bad band kind");
            band.kind = static_cast<ReportBandKind>(kind);
            band.top = ToNumber(f[2], bad);
            band.height = ToNumber(f[3], bad);
            page.bands.push_back(std::move(band));
        } else if (f[0] == "TEXT" && f.size() == 9 && !page.bands.empty()) {
            ReportText t;
            t.x = ToNumber(f[1], bad);
            t.y = ToNumber(f[2], bad);
            t.width = ToNumber(f[3], bad);
            t.height = ToNumber(f[4], bad);
            t.font = static_cast<ReportFontRole>(ToSmall(f[5], 4, bad));
            t.align = static_cast<ReportAlign>(ToSmall(f[6], 2, bad));
            t.kind = static_cast<ReportItemKind>(ToSmall(f[7], 1, bad));
            t.text = Unescape(f[8]);
            page.bands.back().texts.push_back(std::move(t));
        } else if (f[0] == "LINE" && f.size() == 5 && !page.bands.empty()) {
            page.bands.back().lines.push_back({ToNumber(f[1], bad), ToNumber(f[2], bad),
                                               ToNumber(f[3], bad), ToNumber(f[4], bad)});
        } else if (f[0] == "END") {
            break;
        } else {
            // Only the first 40 characters of the line are quoted in the message.
            bad("unknown line \"" + line.substr(0, 40) + "\"");
        }
    }
    return page;
}

} // namespace vellum::core
