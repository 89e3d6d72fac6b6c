// What a fast report prints: its title, the header texts and the chosen columns with their
// widths. Widths are millimetres; grids give pixels at 96 per inch.
#pragma once

#include <string>
#include <vector>

namespace vellum::core {

struct ReportColumn {
    std::string fieldName; // matched to the dataset's fields exactly (case-sensitive)
    double widthMm = 0;
};

struct ReportDefinition {
    std::string title = "Report";
    std::vector<ReportColumn> columns;
    std::string userName;    // the preferences' user name, top left of every page
    std::string userAddress; // and the user address under it
    std::string made;        // the creation date and time as shown
};

// A grid width in pixels as printed millimetres: pixels / 96 * 25.4.
double PixelsToMillimetres(int pixels);

} // namespace vellum::core
