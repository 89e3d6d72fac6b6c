// Reading look schemes and colour texts.
#include "core/settings/look_scheme.h"

#include "core/string_helpers.h"
#include "engine/unicode.h"

#include <algorithm>
#include <charconv>

namespace vellum::core {

namespace {

// Pairs a colour name with its value in the settings files' byte order, which FromBgr turns into
// red, green and blue.
struct NamedColor {
    const char *name;
    std::uint32_t bgr; // 0x00BBGGRR
};

// ColorFromText searches these names before it tries any number, so a matching name always decides
// the colour. The first match in this order returns, and several names share one value.
constexpr NamedColor kNamedColors[] = {
    {"clBlack", 0x000000},      {"clMaroon", 0x000080},  {"clGreen", 0x008000},
    {"clOlive", 0x008080},      {"clNavy", 0x800000},    {"clPurple", 0x800080},
    {"clTeal", 0x808000},       {"clGray", 0x808080},    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},        {"clLime", 0x00FF00},    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},      {"clLtGray", 0xC0C0C0},  {"clDkGray", 0x808080},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
};

// The low byte is red, the next is green and the third is blue; the top byte is dropped. For
// example, 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
Rgb FromBgr(std::uint32_t bgr)
{
    return {static_cast<std::uint8_t>(bgr & 0xFF), static_cast<std::uint8_t>((bgr >> 8) & 0xFF),
            static_cast<std::uint8_t>((bgr >> 16) & 0xFF)};
}

// The whole trimmed text must be one decimal int. "12", "-3" and " 7 " pass; "+3", "12px", "" and
// values outside int give nothing.
std::optional<int> ToInt(const std::string &text)
{
    const std::string_view t = Trim(text);
    int value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The end check rejects a valid number that is followed by other characters.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<Rgb> ColorFromText(const std::string &text)
{
    // Trimming first lets padded names and padded numbers pass the name comparison and the
    // exact-end check below.
    const std::string_view t = Trim(text);
    for (const NamedColor &named : kNamedColors)
        if (engine::EqualsAsciiNoCase(t, named.name))
            return FromBgr(named.bgr);
    std::uint32_t value = 0;
    const char *first = t.data();
    const char *last = t.data() + t.size();
    int base = 10;
    // A leading "$" switches to base 16. More than eight digits after it are refused even when
    // they are leading zeros, so "$000000001" gives nothing.
    if (!t.empty() && t.front() == '$') {
        ++first;
        base = 16;
        if (last - first > 8)
            return std::nullopt;
    }
    // An empty text or a lone "$" has no digits to parse.
    if (first == last)
        return std::nullopt;
    // Digits that do not fit 32 bits fail with an error code, and a minus sign is not accepted for
    // the unsigned value. In decimal, 16777215 is the largest value whose high byte is 0.
    auto [end, ec] = std::from_chars(first, last, value, base);
    // The high byte marks system colours ($80000005) and palette forms; they have no fixed RGB.
    if (ec != std::errc() || end != last || (value >> 24) != 0)
        return std::nullopt;
    return FromBgr(value);
}

// The result always has nine characters: "$00" and then blue, green and red as two uppercase hex
// digits each. Red 0x99, green 0x66 and blue 0x33 give "$00336699", which ColorFromText reads back
// to the same colour.
std::string ColorToText(Rgb colour)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string text = "$00";
    for (const std::uint8_t part : {colour.blue, colour.green, colour.red}) {
        text += kHex[part >> 4];
        text += kHex[part & 0xF];
    }
    return text;
}

// c + n is computed as an int, so it cannot wrap before the clamp. 250 with n = 10 gives 255, and
// a negative n darkens down to 0 at least (5 with n = -10 gives 0).
Rgb Lighten(Rgb colour, int n)
{
    auto up = [n](std::uint8_t c) { return static_cast<std::uint8_t>(std::clamp(c + n, 0, 255)); };
    return {up(colour.red), up(colour.green), up(colour.blue)};
}

// Each part becomes 255 minus itself, so 0x10 becomes 0xEF.
Rgb Invert(Rgb colour)
{
    return {static_cast<std::uint8_t>(255 - colour.red),
            static_cast<std::uint8_t>(255 - colour.green),
            static_cast<std::uint8_t>(255 - colour.blue)};
}

// An empty name is refused before any lookup. Each helper below writes its target only when the
// key holds a usable value, so the LookScheme member defaults remain otherwise.
std::optional<LookScheme> ReadLookScheme(const TStringHolder &schemes, const std::string &name)
{
    if (name.empty() || !schemes.SectionExists(name))
        return std::nullopt;
    LookScheme scheme;
    scheme.name = name;
    // A blank value keeps the default font name; any other value is stored trimmed.
    auto text = [&](const char *key, std::string &target) {
        const std::string value = schemes.ReadString(name, key, "");
        if (!IsBlank(value))
            target = std::string(Trim(value));
    };
    auto number = [&](const char *key, int &target) {
        if (auto value = ToInt(schemes.ReadString(name, key, "")))
            target = *value;
    };
    auto colour = [&](const char *key, Rgb &target) {
        if (auto value = ColorFromText(schemes.ReadString(name, key, "")))
            target = *value;
    };
    text("SHM_NORMFONTNAME", scheme.normFontName);
    number("SHM_NORMFONTSIZE", scheme.normFontSize);
    text("SHM_TL_NORMFONTNAME", scheme.toolFontName);
    number("SHM_TL_NORMFONTSIZE", scheme.toolFontSize);
    colour("SHM_NORMFONTCOLOR", scheme.fontColor);
    colour("SHM_APPBGCOLOR", scheme.appBgColor);
    colour("SHM_NORMCOLOR", scheme.normColor);
    colour("SHM_GRIDCOLOR", scheme.gridColor);
    colour("SHM_GRIDROWCOLOR", scheme.gridRowColor);
    number("SHM_SCRSIZE", scheme.scrSize);
    number("SHM_TL_SCRSIZE", scheme.toolScrSize);
    // With the fallback text "NORMAL", a scheme without the key gets Normal. Any text other than
    // NORMAL or FLAT (trimmed, case ignored) gives Unchanged.
    const std::string style = schemes.ReadString(name, "SHM_SCRSTYLE", "NORMAL");
    if (engine::EqualsAsciiNoCase(Trim(style), "NORMAL"))
        scheme.scrStyle = ScrollBarStyle::Normal;
    else if (engine::EqualsAsciiNoCase(Trim(style), "FLAT"))
        scheme.scrStyle = ScrollBarStyle::Flat;
    else
        scheme.scrStyle = ScrollBarStyle::Unchanged;
    return scheme;
}

std::optional<LookScheme> LoadLookScheme(const std::string &fileName, int index)
{
    TStringHolder schemes;
    // The separator is set before loading so that the lines are read the way the schemes file
    // writes them.
    schemes.SeparateChar = '|';
    // A negative index is refused before the file is read. Index 0 is the first section in file
    // order.
    if (index < 0 || !schemes.LoadFromFile(fileName, false))
        return std::nullopt;
    TStringHolder::Lines sections;
    schemes.GetSections(sections);
    if (index >= static_cast<int>(sections.size()))
        return std::nullopt;
    return ReadLookScheme(schemes, sections[static_cast<std::size_t>(index)]);
}

} // namespace vellum::core
