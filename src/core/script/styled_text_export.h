// The coloured text of the script editor written out as HTML or RTF: the editor hands over
// its text as runs of one style each and the styles' colours and font flags.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vellum::core::script {

// A colour as 0xRRGGBB.
using Rgb = std::uint32_t;

struct TextStyle {
    Rgb fore = 0x000000;
    Rgb back = 0xffffff;
    bool bold = false;
    bool italic = false;
};

// A stretch of text (UTF-8) drawn in one style.
struct StyledRun {
    int style = 0;
    std::string text;
};

struct ExportOptions {
    std::string title;                    // the HTML title
    std::string fontName = "Courier New"; // the font of the whole text
    int fontPixels = 13;
    Rgb background = 0xffffff; // the page's background
};

// Joins neighbouring runs of the same style, so that each run is one span or group.
std::vector<StyledRun> MergeRuns(const std::vector<StyledRun> &runs);

// An HTML page with one <span> per style run (classes s<N> defined in the page's style
// sheet); special characters are escaped and the text keeps its lines in a <pre> block.
std::string ExportHtml(const std::vector<StyledRun> &runs, const std::map<int, TextStyle> &styles,
                       const ExportOptions &options);

// An RTF document with a colour table of the styles' colours and one group per style run;
// characters beyond ASCII are written as \uN escapes.
std::string ExportRtf(const std::vector<StyledRun> &runs, const std::map<int, TextStyle> &styles,
                      const ExportOptions &options);

} // namespace vellum::core::script
