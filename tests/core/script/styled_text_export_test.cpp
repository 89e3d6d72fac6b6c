// The script editor's HTML and RTF export over style runs, and its search history.
#include "core/script/search_history.h"
#include "core/script/styled_text_export.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vellum::core::script {
namespace {

// Maps a style number to its TextStyle: text colour and background as 0xRRGGBB, then bold, then
// italic. Style 0, used by the plain runs, is not in the map.
const std::map<int, TextStyle> kStyles = {
    {1, {0x808080, 0xffffff, false, true}}, // comment
    {3, {0x000080, 0xffffff, true, false}}, // keyword
    {7, {0xff00ff, 0xffffff, false, false}} // string
};

// Three style-0 runs stand next to each other, and the string run holds every character that HTML
// escapes.
const std::vector<StyledRun> kRuns = {
    {3, "begin"}, {0, "\n  "}, {0, "x"}, {0, " := "}, {7, "'a<b>&\"'"}, {0, ";"}, {1, "{ é }"},
};

TEST(StyledTextExport, HtmlHasOneColouredSpanPerStyleRun)
{
    ExportOptions options;
    options.title = "Source file exported to file";
    const std::string html = ExportHtml(kRuns, kStyles, options);
    const char *expected[] = {
        "<title>Source file exported to file</title>",
        ".s3 { color: #000080; background: #ffffff; font-weight: bold; }",
        ".s7 { color: #ff00ff;",
        ".s1 { color: #808080; background: #ffffff; font-style: italic; }",
        "font-family: 'Courier New', monospace; font-size: 13px;",
        // the three plain runs become one span; special characters are escaped
        "<pre><span class=\"s3\">begin</span><span class=\"s0\">\n  x := </span>"
        "<span class=\"s7\">'a&lt;b&gt;&amp;&quot;'</span><span class=\"s0\">;</span>"
        "<span class=\"s1\">{ é }</span></pre>",
    };
    // Each piece is searched for on its own, so the order of the CSS rules is not checked.
    for (const char *piece : expected)
        EXPECT_NE(html.find(piece), std::string::npos) << piece << "\nin:\n" << html;
}

TEST(StyledTextExport, RtfHasAColourTableAndOneGroupPerRun)
{
    const std::string rtf = ExportRtf(kRuns, kStyles, ExportOptions{});
    const char *expected[] = {
        "{\\rtf1\\ansi",
        "{\\fonttbl{\\f0\\fmodern Courier New;}}",
        // background first, then the colours in the order the runs use them
        "{\\colortbl;\\red255\\green255\\blue255;\\red0\\green0\\blue128;\\red0\\green0\\blue0;"
        "\\red255\\green0\\blue255;\\red128\\green128\\blue128;}",
        "{\\cf2\\highlight1\\b begin}",
        "{\\cf3\\highlight1 \\par\n  x := }",
        "{\\cf4\\highlight1 'a<b>&\"'}",
        "{\\cf5\\highlight1\\i \\{ \\u233? \\}}",
    };
    for (const char *piece : expected)
        EXPECT_NE(rtf.find(piece), std::string::npos) << piece << "\nin:\n" << rtf;
}

TEST(SearchHistory, NewestFirstEachOnceAtMostTen)
{
    std::vector<std::string> history;
    // Twelve pushes of t0 to t11 keep only the newest ten, t11 down to t2.
    for (int i = 0; i < 12; ++i)
        PushSearchText(history, "t" + std::to_string(i));
    ASSERT_EQ(history.size(), kSearchHistorySize);
    EXPECT_EQ(history.front(), "t11");
    EXPECT_EQ(history.back(), "t2");
    PushSearchText(history, "t5"); // present: moves to the top, no copy
    PushSearchText(history, "");   // empty: ignored
    EXPECT_EQ(history.size(), kSearchHistorySize);
    EXPECT_EQ(history[0], "t5");
    EXPECT_EQ(history[1], "t11");
    EXPECT_EQ(std::count(history.begin(), history.end(), "t5"), 1);
}

} // namespace
} // namespace vellum::core::script
