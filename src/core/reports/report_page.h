// One laid-out page of a report as data: bands with their texts and lines, positions in
// millimetres from the page's top left corner. The painter, the saved report file and the
// exports all read pages in this form.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vellum::core {

enum class ReportBandKind : std::uint8_t { PageHeader, ColumnHeader, Detail };
enum class ReportAlign : std::uint8_t { Left, Right, Center };
// The fonts of a report; the painter turns them into real fonts (see ReportFontOf).
enum class ReportFontRole : std::uint8_t { UserInfo, Title, PageInfo, ColumnHeader, Detail };
// A text prints its string; a check box prints a box, ticked when the text is "1".
enum class ReportItemKind : std::uint8_t { Text, CheckBox };

struct ReportFont {
    const char *family;
    double sizeMm; // the height of the font's em, in millimetres
    bool bold;
    std::uint32_t colour; // 0xRRGGBB
};
const ReportFont &ReportFontOf(ReportFontRole role);

struct ReportText {
    double x = 0, y = 0, width = 0, height = 0;
    ReportFontRole font = ReportFontRole::Detail;
    ReportAlign align = ReportAlign::Left;
    ReportItemKind kind = ReportItemKind::Text;
    std::string text;
    bool operator==(const ReportText &) const = default;
};

struct ReportLine {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const ReportLine &) const = default;
};

struct ReportBand {
    ReportBandKind kind = ReportBandKind::Detail;
    double top = 0, height = 0;
    std::vector<ReportText> texts;
    std::vector<ReportLine> lines;
    bool operator==(const ReportBand &) const = default;
};

struct ReportPage {
    int number = 1;
    double widthMm = 210, heightMm = 297;
    std::vector<ReportBand> bands;
    bool operator==(const ReportPage &) const = default;
};

// The pages of a report, laid out or read when asked for, one at a time.
class ReportDocument {
public:
    virtual ~ReportDocument() = default;
    virtual std::string Title() const = 0;
    virtual int PageCount() const = 0;
    // The page at index 0 .. PageCount() - 1.
    virtual ReportPage Page(int index) const = 0;
};

// Told before each page of a long walk (pages done, page count); may throw core::Abort.
using ReportProgressFn = std::function<void(int done, int count)>;

// The page as lines of text, one per band, text and line: for golden files and diagnostics.
std::string DescribePage(const ReportPage &page);

} // namespace vellum::core
