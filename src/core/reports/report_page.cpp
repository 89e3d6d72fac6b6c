// The report's fonts and the text form of a page.
#include "core/reports/report_page.h"

#include <cstdio>

namespace vellum::core {

namespace {

constexpr double kPointMm = 25.4 / 72; // one typographic point
constexpr double kPixelMm = 25.4 / 96; // one screen pixel at 96 per inch

const char *BandName(ReportBandKind kind)
{
    switch (kind) {
    case ReportBandKind::PageHeader:
        return "PageHeader";
    case ReportBandKind::ColumnHeader:
        return "ColumnHeader";
    case ReportBandKind::Detail:
        break;
    }
    return "Detail";
}

const char *AlignName(ReportAlign align)
{
    switch (align) {
    case ReportAlign::Right:
        return "right";
    case ReportAlign::Center:
        return "center";
    case ReportAlign::Left:
        break;
    }
    return "left";
}

std::string Mm(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

} // namespace

const ReportFont &ReportFontOf(ReportFontRole role)
{
    // The page header in 8-point Arial with an 11-point bold Tahoma title; the column header
    // in bold maroon and the records in black, both 11-pixel Arial.
    static const ReportFont kFonts[] = {
        {"Arial", 8 * kPointMm, false, 0x000000},  {"Tahoma", 11 * kPointMm, true, 0x000000},
        {"Arial", 8 * kPointMm, false, 0x000000},  {"Arial", 11 * kPixelMm, true, 0x800000},
        {"Arial", 11 * kPixelMm, false, 0x000000},
    };
    return kFonts[static_cast<int>(role)];
}

std::string DescribePage(const ReportPage &page)
{
    std::string out = "page " + std::to_string(page.number) + " " + Mm(page.widthMm) + "x" +
                      Mm(page.heightMm) + "\n";
    for (const ReportBand &band : page.bands) {
        out += "  band " + std::string(BandName(band.kind)) + " top " + Mm(band.top) + " height " +
               Mm(band.height) + "\n";
        for (const ReportText &t : band.texts)
            out += "    " + std::string(t.kind == ReportItemKind::CheckBox ? "check" : "text") +
                   " " + Mm(t.x) + "," + Mm(t.y) + " " + Mm(t.width) + "x" + Mm(t.height) + " " +
                   AlignName(t.align) + " \"" + t.text + "\"\n";
        for (const ReportLine &l : band.lines)
            out += "    line " + Mm(l.x1) + "," + Mm(l.y1) + " " + Mm(l.x2) + "," + Mm(l.y2) + "\n";
    }
    return out;
}

} // namespace vellum::core
