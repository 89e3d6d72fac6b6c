// RTF memo texts: a reader that keeps character formatting and a plain writer.
#include "core/grids/rtf_runs.h"

#include "engine/codepage.h"
#include "engine/unicode.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <optional>

namespace vellum::core {

namespace {

// The reader uses this code page until an \ansicpg word names another; WriteRtf declares the same
// page in its header.
constexpr int kDefaultCodePage = 1252;

// The formatting that a group carries and that its closing brace restores.
struct GroupState {
    // Copied into each new run that AppendText starts, so a run carries the formatting in force
    // when its first character came.
    RtfRun format;
    int colorIndex = 0;
    bool skip = false;   // inside a destination that holds no text
    bool colors = false; // inside the colour table
    int unicodeSkip = 1; // characters after \uN that stand in for it (\ucN)
};

// Destinations whose text is not part of the document.
bool IsSkippedDestination(std::string_view word)
{
    // A whole control word must match; a match marks the current group skipped, and nested groups
    // inherit this through the state copied at their opening brace.
    static constexpr std::string_view kWords[] = {"fonttbl",      "stylesheet",
                                                  "info",         "pict",
                                                  "header",       "footer",
                                                  "headerl",      "headerr",
                                                  "footerl",      "footerr",
                                                  "footnote",     "filetbl",
                                                  "listtable",    "listoverridetable",
                                                  "revtbl",       "rsidtbl",
                                                  "generator",    "xmlnstbl",
                                                  "themedata",    "colorschememapping",
                                                  "latentstyles", "datastore",
                                                  "object",       "nonshppict"};
    return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

class Reader {
public:
    explicit Reader(std::string_view rtf) : m_in(rtf) { SetCodePage(kDefaultCodePage); }

    std::vector<RtfRun> Read()
    {
        while (m_pos < m_in.size()) {
            const char c = m_in[m_pos++];
            switch (c) {
            case '{':
                // The group starts with its parent's formatting, and whatever it changes is undone
                // at its closing brace.
                m_stack.push_back(m_state);
                m_pendingSkip = 0;
                break;
            case '}':
                // A closing brace too many is ignored.
                if (!m_stack.empty()) {
                    m_state = m_stack.back();
                    m_stack.pop_back();
                }
                m_pendingSkip = 0;
                break;
            case '\\':
                ControlWord();
                break;
            case '\r':
            case '\n':
                break; // line ends of the RTF source are not text
            default:
                // Inside the colour table only ';' matters: it closes the entry that \red, \green
                // and \blue have built.
                if (m_state.colors) {
                    if (c == ';')
                        EndColor();
                } else if (!Skipped()) {
                    AppendByte(static_cast<unsigned char>(c));
                }
            }
        }
        return std::move(m_runs);
    }

private:
    // True while the replacement characters of a \uN are being dropped (and counts one).
    bool Skipped()
    {
        if (m_state.skip)
            return true;
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return true;
        }
        return false;
    }

    void ControlWord()
    {
        if (m_pos >= m_in.size())
            return;
        const char c = m_in[m_pos];
        // A non-letter after the backslash is a one-character control symbol, such as \{ or \'.
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++m_pos;
            ControlSymbol(c);
            return;
        }
        const std::size_t start = m_pos;
        while (m_pos < m_in.size() && std::isalpha(static_cast<unsigned char>(m_in[m_pos])))
            ++m_pos;
        const std::string_view word = m_in.substr(start, m_pos - start);
        std::optional<long long> number;
        bool negative = false;
        // Example: "\fs24 " reads the word "fs" and the number 24 and eats the blank; "\b0" gives
        // the number 0; "\b" has no number, so Apply takes it as on.
        if (m_pos < m_in.size() && m_in[m_pos] == '-') {
            negative = true;
            ++m_pos;
        }
        int digits = 0;
        long long value = 0;
        while (m_pos < m_in.size() && std::isdigit(static_cast<unsigned char>(m_in[m_pos]))) {
            if (digits++ < 10) // longer numbers are nonsense; they are read as far as this
                value = value * 10 + (m_in[m_pos] - '0');
            ++m_pos;
        }
        if (digits > 0)
            number = negative ? -value : value;
        if (m_pos < m_in.size() && m_in[m_pos] == ' ')
            ++m_pos; // the blank that ends a control word belongs to it
        Apply(word, number);
    }

    void ControlSymbol(char c)
    {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            if (!Skipped())
                AppendByte(static_cast<unsigned char>(c));
            break;
        case '*':
            // Marks the enclosing group as an ignorable destination, so its text and nested groups
            // are dropped until its closing brace.
            m_state.skip = true;
            break;
        case '\'': {
            // Example: \'e9 gives high 14 and low 9, so the byte is 233, which the current code
            // page then maps. If either character is not a hex digit, nothing is consumed and both
            // are read as plain text.
            const int high = m_pos < m_in.size() ? engine::HexDigit(m_in[m_pos]) : -1;
            const int low = m_pos + 1 < m_in.size() ? engine::HexDigit(m_in[m_pos + 1]) : -1;
            if (high < 0 || low < 0)
                break;
            m_pos += 2;
            if (!Skipped())
                AppendCodePoint(
                    m_codePage->CodePointOf(static_cast<unsigned char>(high * 16 + low)));
            break;
        }
        case '~':
            if (!Skipped())
                AppendCodePoint(0xA0);
            break;
        case '_':
            if (!Skipped())
                AppendCodePoint('-');
            break;
        case '\r':
        case '\n': // a backslash before a line end is a paragraph
            if (!Skipped())
                AppendText("\n");
            break;
        default:
            break; // \- (optional hyphen) and unknown symbols show nothing
        }
    }

    void Apply(std::string_view word, std::optional<long long> number)
    {
        // Switches like \b take 0 to turn off and nothing or any other number to turn on.
        const bool on = !number || *number != 0;
        // Parameters are clamped to ±1000000 before the int cast; a word without a parameter gets
        // n = 0.
        const int n =
            number ? static_cast<int>(std::clamp<long long>(*number, -1000000, 1000000)) : 0;
        // The characters that stand in for a \uN are plain text or \'hh; a control word
        // after it ends them.
        if (word != "u")
            m_pendingSkip = 0;
        if (word == "b")
            m_state.format.bold = on;
        else if (word == "i")
            m_state.format.italic = on;
        else if (word == "ul")
            m_state.format.underline = on;
        else if (word == "ulnone")
            m_state.format.underline = false;
        else if (word == "plain") {
            m_state.format = RtfRun{};
            m_state.colorIndex = 0;
        } else if (word == "cf") {
            m_state.colorIndex = n;
            // The colour is looked up at once in the table read so far; index 0, a negative index
            // or one past the table gives 0, the default.
            m_state.format.color = ColorOf(n);
        } else if (word == "fs")
            m_state.format.halfPoints = std::max(0, n);
        else if (word == "par" || word == "line") {
            if (!Skipped())
                AppendText("\n");
        } else if (word == "tab") {
            if (!Skipped())
                AppendText("\t");
        } else if (word == "emdash" || word == "endash" || word == "bullet" || word == "lquote" ||
                   word == "rquote" || word == "ldblquote" || word == "rdblquote") {
            static const struct {
                std::string_view word;
                char32_t cp;
            } kSymbols[] = {{"emdash", 0x2014},   {"endash", 0x2013}, {"bullet", 0x2022},
                            {"lquote", 0x2018},   {"rquote", 0x2019}, {"ldblquote", 0x201C},
                            {"rdblquote", 0x201D}};
            if (!Skipped())
                for (const auto &s : kSymbols)
                    if (s.word == word)
                        AppendCodePoint(s.cp);
        } else if (word == "u") {
            if (!m_state.skip)
                AppendUnicode(n < 0 ? n + 65536 : n);
            m_pendingSkip = m_state.unicodeSkip;
        } else if (word == "uc")
            m_state.unicodeSkip = std::clamp(n, 0, 10);
        else if (word == "ansicpg")
            SetCodePage(n);
        else if (word == "colortbl") {
            // Starts a new table. A ';' before any colour word, as WriteRtf writes it, stores 0 as
            // entry 0, which ColorOf never returns.
            m_state.colors = true;
            m_colors.clear();
            m_color = 0;
        } else if (word == "red")
            m_color = (m_color & 0x00FFFF) | (static_cast<std::uint32_t>(n & 0xFF) << 16);
        else if (word == "green")
            m_color = (m_color & 0xFF00FF) | (static_cast<std::uint32_t>(n & 0xFF) << 8);
        else if (word == "blue")
            m_color = (m_color & 0xFFFF00) | static_cast<std::uint32_t>(n & 0xFF);
        else if (IsSkippedDestination(word))
            m_state.skip = true;
    }

    // Appends the colour built by \red, \green and \blue, each of which sets its own byte of
    // 0xRRGGBB: \red255\blue128; stores 0xFF0080 at the next index.
    void EndColor()
    {
        m_colors.push_back(m_color);
        m_color = 0;
    }

    std::uint32_t ColorOf(int index) const
    {
        return index > 0 && index < static_cast<int>(m_colors.size())
                   ? m_colors[static_cast<std::size_t>(index)]
                   : 0;
    }

    void SetCodePage(int number)
    {
        try {
            // Get reports an unknown number by throwing.
            m_codePage = &engine::CodePage::Get(number);
        } catch (const std::exception &) {
            // A code page the program does not know keeps the one in force.
        }
    }

    // \uN: UTF-16 units; a high surrogate waits for its low half.
    void AppendUnicode(int unit)
    {
        if (unit >= 0xD800 && unit < 0xDC00) {
            m_highSurrogate = unit;
            return;
        }
        if (unit >= 0xDC00 && unit < 0xE000) {
            // A low half with no waiting high half is dropped.
            if (m_highSurrogate)
                AppendCodePoint(0x10000 +
                                ((static_cast<char32_t>(m_highSurrogate) - 0xD800) << 10) +
                                (static_cast<char32_t>(unit) - 0xDC00));
            m_highSurrogate = 0;
            return;
        }
        AppendCodePoint(static_cast<char32_t>(unit));
    }

    void AppendByte(unsigned char byte)
    {
        // Bytes below 0x80 are taken as code points directly; only higher bytes go through the
        // code page.
        AppendCodePoint(byte < 0x80 ? byte : m_codePage->CodePointOf(byte));
    }

    void AppendCodePoint(char32_t cp)
    {
        // Any appended character clears a waiting high surrogate, so a high half that is not
        // followed directly by its low half is lost.
        m_highSurrogate = 0;
        if (cp == 0 || cp > 0x10FFFF)
            cp = 0xFFFD;
        std::string text;
        engine::AppendUtf8(text, cp);
        AppendText(text);
    }

    void AppendText(std::string_view text)
    {
        // Text in the same format extends the last run; a change of format starts a run copied
        // from the format, with its text cleared.
        if (m_runs.empty() || !m_runs.back().SameFormat(m_state.format)) {
            RtfRun run = m_state.format;
            run.text.clear();
            m_runs.push_back(std::move(run));
        }
        m_runs.back().text += text;
    }

    std::string_view m_in;
    std::size_t m_pos = 0;
    GroupState m_state;
    std::vector<GroupState> m_stack;
    std::vector<RtfRun> m_runs;
    std::vector<std::uint32_t> m_colors;
    std::uint32_t m_color = 0;
    int m_pendingSkip = 0;
    int m_highSurrogate = 0;
    const engine::CodePage *m_codePage = nullptr;
};

void AppendEscaped(std::string &out, std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t cp = engine::NextCodePoint(text, pos);
        switch (cp) {
        case '\\':
        case '{':
        case '}':
            out += '\\';
            out += static_cast<char>(cp);
            break;
        case '\n':
            // The line break after \par only eases reading; the reader ignores line ends in the
            // source.
            out += "\\par\n";
            break;
        case '\t':
            out += "\\tab ";
            break;
        default:
            if (cp >= 0x20 && cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp < 0x20) {
                // Other control characters have no place in a memo's text.
            } else {
                const auto unit = [&out](unsigned value) {
                    out += "\\u" +
                           std::to_string(static_cast<int>(static_cast<std::int16_t>(value))) + '?';
                };
                if (cp > 0xFFFF) {
                    unit(0xD800 + ((cp - 0x10000) >> 10));
                    unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
                } else {
                    unit(static_cast<unsigned>(cp));
                }
            }
        }
    }
}

} // namespace

bool LooksLikeRtf(std::string_view text)
{
    // Case-sensitive, and leading blanks or a byte-order mark are not skipped.
    return text.substr(0, 5) == "{\\rtf";
}

std::vector<RtfRun> ReadRtf(std::string_view rtf)
{
    return Reader(rtf).Read();
}

std::string WriteRtf(const std::vector<RtfRun> &runs)
{
    // Colours are kept in order of first use, each once; 0 never enters the table, so black is
    // written as the default colour.
    std::vector<std::uint32_t> colors; // the table's entries after the default one
    for (const RtfRun &run : runs)
        if (run.color != 0 && std::find(colors.begin(), colors.end(), run.color) == colors.end())
            colors.push_back(run.color);
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}}";
    if (!colors.empty()) {
        // The ';' right after \colortbl is the empty entry 0, so colours start at index 1, hence
        // the + 1 in \cf.
        out += "{\\colortbl ;";
        for (std::uint32_t c : colors)
            out += "\\red" + std::to_string(c >> 16) + "\\green" + std::to_string((c >> 8) & 0xFF) +
                   "\\blue" + std::to_string(c & 0xFF) + ';';
        out += '}';
    }
    out += '\n';
    for (const RtfRun &run : runs) {
        // Empty runs write nothing, not even their formatting group.
        if (run.text.empty())
            continue;
        // Each run is its own group, so its formatting ends at its closing brace and no run needs
        // words that turn anything off.
        out += "{\\f0";
        if (run.bold)
            out += "\\b";
        if (run.italic)
            out += "\\i";
        if (run.underline)
            out += "\\ul";
        if (run.color != 0)
            out += "\\cf" + std::to_string(std::find(colors.begin(), colors.end(), run.color) -
                                           colors.begin() + 1);
        if (run.halfPoints > 0)
            out += "\\fs" + std::to_string(run.halfPoints);
        out += ' ';
        AppendEscaped(out, run.text);
        out += '}';
    }
    out += "}\n";
    return out;
}

} // namespace vellum::core
