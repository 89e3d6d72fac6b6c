// Look schemes of "schemes.shf" (fonts, colours and scroll bars of the windows) and the colour
// texts that settings files store ("clWhite" or "$" and eight hexadecimal digits).
#pragma once

#include "core/string_holder.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vellum::core {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb &, const Rgb &) = default;
};

// A colour name ("clWhite", case ignored), "$" with up to eight hexadecimal digits ("$00BBGGRR")
// or a decimal number in the same byte order. System colours and other texts give nothing.
std::optional<Rgb> ColorFromText(const std::string &text);
// "$00BBGGRR".
std::string ColorToText(Rgb colour);

// Each of red, green and blue plus n, capped at 255.
Rgb Lighten(Rgb colour, int n);
// All 24 colour bits inverted.
Rgb Invert(Rgb colour);

enum class ScrollBarStyle { Normal, Flat, Unchanged };

struct LookScheme {
    std::string name;
    std::string normFontName = "Arial";               // SHM_NORMFONTNAME
    int normFontSize = 8;                             // SHM_NORMFONTSIZE
    std::string toolFontName = "Arial";               // SHM_TL_NORMFONTNAME
    int toolFontSize = 6;                             // SHM_TL_NORMFONTSIZE
    Rgb fontColor{255, 255, 255};                     // SHM_NORMFONTCOLOR
    Rgb appBgColor;                                   // SHM_APPBGCOLOR
    Rgb normColor;                                    // SHM_NORMCOLOR
    Rgb gridColor;                                    // SHM_GRIDCOLOR
    Rgb gridRowColor;                                 // SHM_GRIDROWCOLOR
    int scrSize = 0;                                  // SHM_SCRSIZE
    int toolScrSize = 0;                              // SHM_TL_SCRSIZE
    ScrollBarStyle scrStyle = ScrollBarStyle::Normal; // SHM_SCRSTYLE
};

// The scheme of that section of a loaded "schemes.shf" (separator "|"); keys that are missing
// or unreadable keep their defaults. Nothing when the section does not exist.
std::optional<LookScheme> ReadLookScheme(const TStringHolder &schemes, const std::string &name);
// The scheme at index of the file's sections; nothing when the file or the section is missing.
std::optional<LookScheme> LoadLookScheme(const std::string &fileName, int index);

} // namespace vellum::core
