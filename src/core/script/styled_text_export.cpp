// HTML and RTF writers over the editor's style runs.
#include "core/script/styled_text_export.h"

#include <cstdio>

namespace vellum::core::script {

namespace {

std::string HexColour(Rgb c)
{
    char buf[8];
    // Prints the low 24 bits with bits 16–23 first, the same red position ExportRtf shifts out;
    // the 8-byte buffer holds '#', six digits and the terminator.
    std::snprintf(buf, sizeof buf, "#%06x", static_cast<unsigned>(c & 0xffffff));
    return buf;
}

std::string HtmlEscape(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        // Carriage returns are dropped, so CRLF text keeps only the LF line breaks inside <pre>.
        case '\r':
            break;
        default:
            out += c;
        }
    }
    return out;
}

const TextStyle &StyleOf(const std::map<int, TextStyle> &styles, int style)
{
    // A style number missing from the map uses one shared default-constructed style.
    static const TextStyle plain;
    const auto it = styles.find(style);
    return it == styles.end() ? plain : it->second;
}

// Decodes one UTF-8 sequence at text[i], advancing i; a broken byte stands for itself.
std::uint32_t NextCodePoint(const std::string &text, std::size_t &i)
{
    const auto b = static_cast<unsigned char>(text[i++]);
    // The lead byte sets how many continuation bytes follow. A stray continuation byte (0x80–0xBF)
    // takes none and comes back as its own value.
    int extra = b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : b >= 0xc0 ? 1 : 0;
    std::uint32_t cp = extra == 3 ? b & 0x07u : extra == 2 ? b & 0x0fu : extra == 1 ? b & 0x1fu : b;
    for (; extra > 0 && i < text.size(); --extra) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Leaves i on the byte that broke the sequence, so the next call decodes it afresh.
        if ((c & 0xc0) != 0x80)
            return b;
        cp = (cp << 6) | (c & 0x3fu);
        ++i;
    }
    return cp;
}

void AppendRtfText(std::string &out, const std::string &text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::uint32_t cp = NextCodePoint(text, i);
        if (cp == '\\' || cp == '{' || cp == '}') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp == '\n') {
            out += "\\par\n";
        } else if (cp == '\r') {
            continue;
        } else if (cp == '\t') {
            out += "\\tab ";
        } else if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x10000) {
            out += "\\u" + std::to_string(static_cast<std::int16_t>(cp)) + "?";
        } else {
            // Outside the basic plane: a surrogate pair, as RTF readers expect.
            const std::uint32_t v = cp - 0x10000;
            out += "\\u" + std::to_string(static_cast<std::int16_t>(0xd800 + (v >> 10))) + "?";
            out += "\\u" + std::to_string(static_cast<std::int16_t>(0xdc00 + (v & 0x3ff))) + "?";
        }
    }
}

} // namespace

// Skips empty runs before joining, so styles A "ab", B "", A "c" merge into one A run "abc".
std::vector<StyledRun> MergeRuns(const std::vector<StyledRun> &runs)
{
    std::vector<StyledRun> out;
    for (const StyledRun &run : runs) {
        if (run.text.empty())
            continue;
        if (!out.empty() && out.back().style == run.style)
            out.back().text += run.text;
        else
            out.push_back(run);
    }
    return out;
}

std::string ExportHtml(const std::vector<StyledRun> &runs, const std::map<int, TextStyle> &styles,
                       const ExportOptions &options)
{
    const std::vector<StyledRun> merged = MergeRuns(runs);
    std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                      HtmlEscape(options.title) + "</title>\n<style type=\"text/css\">\n";
    out += "body { background: " + HexColour(options.background) + "; }\n";
    out += "pre { font-family: '" + HtmlEscape(options.fontName) +
           "', monospace; font-size: " + std::to_string(options.fontPixels) + "px; }\n";
    // Collects each style in use once; the map's key order makes the CSS classes come out in
    // ascending style number.
    std::map<int, bool> used;
    for (const StyledRun &run : merged)
        used[run.style] = true;
    for (const auto &[style, on] : used) {
        const TextStyle &s = StyleOf(styles, style);
        out += ".s" + std::to_string(style) + " { color: " + HexColour(s.fore) +
               "; background: " + HexColour(s.back) + ";";
        if (s.bold)
            out += " font-weight: bold;";
        if (s.italic)
            out += " font-style: italic;";
        out += " }\n";
    }
    out += "</style>\n</head>\n<body>\n<pre>";
    for (const StyledRun &run : merged)
        out += "<span class=\"s" + std::to_string(run.style) + "\">" + HtmlEscape(run.text) +
               "</span>";
    out += "</pre>\n</body>\n</html>\n";
    return out;
}

std::string ExportRtf(const std::vector<StyledRun> &runs, const std::map<int, TextStyle> &styles,
                      const ExportOptions &options)
{
    const std::vector<StyledRun> merged = MergeRuns(runs);
    // The colour table: index 1 is the page's background, then each colour once.
    std::vector<Rgb> colours{options.background};
    // Returns 1-based indices, because the colour table starts with an empty default entry (the
    // lone ";" written after \colortbl). Each new colour is appended on first use.
    auto colourIndex = [&colours](Rgb c) {
        for (std::size_t i = 0; i < colours.size(); ++i)
            if (colours[i] == c)
                return static_cast<int>(i) + 1;
        colours.push_back(c);
        return static_cast<int>(colours.size());
    };
    std::string body;
    // The body is built before the header, because the colour table can only be written once every
    // run's colours have been gathered.
    for (const StyledRun &run : merged) {
        const TextStyle &s = StyleOf(styles, run.style);
        body += "{\\cf" + std::to_string(colourIndex(s.fore)) + "\\highlight" +
                std::to_string(colourIndex(s.back));
        if (s.bold)
            body += "\\b";
        if (s.italic)
            body += "\\i";
        // The space ends the last control word, so the run's text is not read as part of it.
        body += " ";
        AppendRtfText(body, run.text);
        body += "}";
    }
    std::string out =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern " + options.fontName + ";}}\n{\\colortbl;";
    for (Rgb c : colours)
        out += "\\red" + std::to_string((c >> 16) & 0xff) + "\\green" +
               std::to_string((c >> 8) & 0xff) + "\\blue" + std::to_string(c & 0xff) + ";";
    // RTF font sizes are in half points; 13 pixels at 96 dpi are about 10 points.
    const int halfPoints = options.fontPixels * 72 * 2 / 96;
    // 16 pixels give 16 * 144 / 96 = 24 half points, that is 12 points; 13 pixels give 19 after
    // integer division. \cb1 points at the background, the first colour in the table.
    out += "}\n\\f0\\fs" + std::to_string(halfPoints) + "\\cb1\n" + body + "\n}\n";
    return out;
}

} // namespace vellum::core::script
