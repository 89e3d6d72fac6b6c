// RTF memo texts: what the reader keeps of real-world documents and what the writer makes.
#include "core/grids/rtf_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vellum;
using core::RtfRun;

namespace {

// Checks the RTF memo reader and writer, which turn RTF text into runs of plain text sharing bold,
// italic, underline, a colour and a size in half-points, and back again. Runs are compared through
// Describe, which renders each run as one bracketed string, so a failure shows which run differs.
// The cases take in real-world features, cut and damaged input, and a round trip from WriteRtf
// through ReadRtf.
RtfRun Piece(std::string text, bool bold = false, bool italic = false, bool underline = false,
             std::uint32_t color = 0, int halfPoints = 0)
{
    // Colour 0 and size 0 are what the reader gives text with no colour or size set.
    return {std::move(text), bold, italic, underline, color, halfPoints};
}

std::string Describe(const std::vector<RtfRun> &runs)
{
    // Flags appear as letters, so runs with the same text but other formatting still differ in the
    // output.
    std::string out;
    for (const RtfRun &r : runs)
        out += "[" + r.text + "|" + (r.bold ? "b" : "") + (r.italic ? "i" : "") +
               (r.underline ? "u" : "") + "|" + std::to_string(r.color) + "|" +
               std::to_string(r.halfPoints) + "]";
    return out;
}

} // namespace

TEST(RtfRuns, LooksLikeRtfOnlyAtTheStart)
{
    // Only text starting with '{\rtf' counts; a leading space or a cut prefix does not.
    EXPECT_TRUE(core::LooksLikeRtf("{\\rtf1\\ansi hello}"));
    EXPECT_FALSE(core::LooksLikeRtf(" {\\rtf1 hello}"));
    EXPECT_FALSE(core::LooksLikeRtf("{\\rt"));
    EXPECT_FALSE(core::LooksLikeRtf("plain text"));
}

TEST(RtfRuns, ReadsTheFormattedText)
{
    // One space after a control word only ends it, so '\b0  \i' leaves a one-space run, and
    // adjacent text with the same format merges into one run. The colour table's first entry is
    // empty, so \cf1 names the first colour listed and \cf0 gives 0.
    const struct {
        const char *name;
        std::string rtf;
        std::vector<RtfRun> runs;
    } cases[] = {
        {"plain",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Hello world\\par}",
         {Piece("Hello world\n")}},
        {"bold and italic runs, \\b0 turns off",
         "{\\rtf1 a\\b bold\\b0  \\i it\\i0\\ul u\\ulnone  z}",
         {Piece("a"), Piece("bold", true), Piece(" "), Piece("it", false, true),
          Piece("u", false, false, true), Piece(" z")}},
        {"groups restore the format",
         "{\\rtf1 {\\b x{\\i y}}z}",
         {Piece("x", true), Piece("y", true, true), Piece("z")}},
        {"colour table and sizes",
         "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}"
         "\\cf1\\fs28 red\\cf2 navy\\cf0\\fs0 plain}",
         {Piece("red", false, false, false, 0xFF0000, 28),
          Piece("navy", false, false, false, 0x80, 28), Piece("plain")}},
        {"\\' bytes in cp1252 by default",
         "{\\rtf1\\ansi caf\\'e9 \\'80}",
         {Piece("caf\xC3\xA9 \xE2\x82\xAC")}},
        {"\\' bytes in the document's code page",
         "{\\rtf1\\ansi\\ansicpg1250 \\'f5}",
         {Piece("\xC5\x91")}}, // o with double acute
        {"\\u with its replacement skipped, negative and \\uc2",
         "{\\rtf1 \\u337?x\\u-3913?{\\uc2\\u8364\\'80\\'80y}}",
         {Piece("\xC5\x91x\xEF\x82\xB7\xE2\x82\xACy")}},
        {"escapes, tabs and line breaks",
         "{\\rtf1 a\\{b\\}\\\\c\\tab d\\line e}",
         {Piece("a{b}\\c\td\ne")}},
        {"destinations are skipped, nested too",
         "{\\rtf1{\\*\\generator Writer;}{\\info{\\title T{\\x y}}}"
         "{\\stylesheet{\\s0 Normal;}}{\\pict\\pngblip 89504e47}{\\*\\unknown{x}}text}",
         {Piece("text")}},
        {"source line ends are not text", "{\\rtf1 one\r\ntwo}", {Piece("onetwo")}},
        {"unbalanced closing braces", "{\\rtf1 a}}}b", {Piece("ab")}},
        {"unclosed groups and a cut escape",
         "{\\rtf1{\\b bold{\\i x\\'",
         {Piece("bold", true), Piece("x", true, true)}},
        {"a cut control word and a huge number",
         "{\\rtf1 a\\fs99999999999999999 b\\",
         {Piece("a"), Piece("b", false, false, false, 0, 1000000)}},
        {"empty", "", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Describe(core::ReadRtf(c.rtf)), Describe(c.runs)) << c.name;
}

TEST(RtfRuns, DamagedInputNeverCrashes)
{
    const std::string sample =
        "{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}\\cf1\\b x\\u8364?{\\*\\y}"
        "\\'e9\\par}";
    // Every prefix of a real document and every byte turned into a brace or backslash.
    for (std::size_t n = 0; n <= sample.size(); ++n)
        core::ReadRtf(sample.substr(0, n));
    // The loops check only that ReadRtf returns for every prefix and every single-byte change.
    for (std::size_t i = 0; i < sample.size(); ++i)
        for (char c : {'{', '}', '\\', '\''}) {
            std::string damaged = sample;
            damaged[i] = c;
            core::ReadRtf(damaged);
        }
    EXPECT_EQ(Describe(core::ReadRtf("{\\rtf1\\cf7 x}")), Describe({Piece("x")})); // no such colour
}

TEST(RtfRuns, WrittenRunsReadBackTheSame)
{
    const std::vector<RtfRun> runs = {
        Piece("Plain {braces} and \\ backslash\n"),
        Piece("bold", true),
        Piece(" red italic", false, true, false, 0xC00000),
        Piece(" big underlined", false, false, true, 0, 32),
        Piece("\tcaf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", false, false, false, 0x0000FF),
        Piece(" red again", true, false, false, 0xC00000),
    };
    const std::string rtf = core::WriteRtf(runs);
    EXPECT_TRUE(core::LooksLikeRtf(rtf));
    // Every byte of the output must be below 0x80, so text beyond ASCII, braces and backslashes
    // all have to be escaped.
    for (char c : rtf)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << rtf;
    EXPECT_EQ(Describe(core::ReadRtf(rtf)), Describe(runs)) << rtf;
    // Two colours in the table, the repeated one written once.
    EXPECT_NE(rtf.find("{\\colortbl ;\\red192\\green0\\blue0;\\red0\\green0\\blue255;}"),
              std::string::npos)
        << rtf;
}
