// The rich text format that memo fields of old desktop tables hold, read into runs of equally
// formatted text and written back. Only what a memo cell shows is kept: bold, italic,
// underline, colour and size; paragraphs become line breaks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::core {

struct RtfRun {
    std::string text; // UTF-8; "\n" for a paragraph or line break, "\t" for a tab
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::uint32_t color = 0; // 0xRRGGBB; 0 is the default colour
    int halfPoints = 0;      // font size in half points; 0 is the default size

    bool SameFormat(const RtfRun &other) const
    {
        return bold == other.bold && italic == other.italic && underline == other.underline &&
               color == other.color && halfPoints == other.halfPoints;
    }
    friend bool operator==(const RtfRun &, const RtfRun &) = default;
};

// The text begins with "{\rtf".
bool LooksLikeRtf(std::string_view text);

// The runs of an RTF text, neighbours of equal format merged, empty runs left out. Bytes
// written as \'hh are decoded by the document's \ansicpg code page (1252 when it names none
// or one the program does not know). Destinations that hold no text (font and style tables,
// document info, pictures, \* groups) are skipped. Damaged input gives what could be read:
// unbalanced braces and unknown control words are tolerated.
std::vector<RtfRun> ReadRtf(std::string_view rtf);

// A complete RTF document of the runs, ASCII only: characters beyond ASCII are written as
// \uN? and colours go to a colour table.
std::string WriteRtf(const std::vector<RtfRun> &runs);

} // namespace vellum::core
