// Look schemes: colour texts in both directions, Lighten and Invert, scheme keys with their
// defaults, and the delivered "schemes.shf".
#include "core/settings/look_scheme.h"

#include <gtest/gtest.h>

using namespace vellum::core;

namespace {

TEST(ColorText, ReadsNamesHexAndDecimalAndRejectsTheRest)
{
    struct Case {
        const char *text;
        std::optional<Rgb> expected;
    };
    // A "$" text of eight hex digits is read as 00, blue, green, red, so "$00FF8000" is blue FF,
    // green 80, red 00. Shorter texts such as "$FF", and decimal 255, give red alone. Names match
    // regardless of case and surrounding spaces are ignored. A nonzero top byte or more than eight
    // digits is refused.
    const Case cases[] = {
        {"clWhite", Rgb{255, 255, 255}}, {"CLRED", Rgb{255, 0, 0}},
        {"$00FF8000", Rgb{0, 128, 255}}, // 00, blue, green, red
        {" $000000FF ", Rgb{255, 0, 0}}, {"$FF", Rgb{255, 0, 0}},
        {"255", Rgb{255, 0, 0}},         {"$80000005", std::nullopt}, // a system colour
        {"$0000000000", std::nullopt},   {"$", std::nullopt},
        {"clNoSuch", std::nullopt},      {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ColorFromText(c.text), c.expected) << c.text;
    // ColorToText writes the same form, blue first, so Rgb 12, 34, 56 becomes "$00563412".
    EXPECT_EQ(ColorToText(Rgb{0x12, 0x34, 0x56}), "$00563412");
    EXPECT_EQ(ColorFromText(ColorToText(Rgb{1, 2, 3})), (Rgb{1, 2, 3}));
}

TEST(ColorText, LightenCapsEachPartAndInvertFlipsAllBits)
{
    // The amount is added to each part, capped at 255: 10+64 = 74, and 200+64 = 264 becomes 255.
    EXPECT_EQ(Lighten(Rgb{10, 200, 255}, 64), (Rgb{74, 255, 255}));
    EXPECT_EQ(Lighten(Rgb{0, 0, 0}, 128), (Rgb{128, 128, 128}));
    // Each part becomes 255 minus itself, so 128 gives 127.
    EXPECT_EQ(Invert(Rgb{0, 128, 255}), (Rgb{255, 127, 0}));
}

TEST(LookSchemes, KeysOverrideDefaultsAndBadValuesKeepThem)
{
    TStringHolder h;
    h.SeparateChar = '|';
    h.Strings() = {"[Plain]",
                   "[Mine]",
                   "SHM_NORMFONTNAME=DejaVu Sans",
                   "SHM_NORMFONTSIZE=11",
                   "SHM_NORMCOLOR=$00102030",
                   "SHM_GRIDCOLOR=clBtnFace",
                   "SHM_TL_SCRSIZE=x",
                   "SHM_SCRSTYLE=flat"};
    // Plain has no keys, so every value is a default.
    const auto plain = ReadLookScheme(h, "Plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->normFontName, "Arial");
    EXPECT_EQ(plain->normFontSize, 8);
    EXPECT_EQ(plain->toolFontSize, 6);
    EXPECT_EQ(plain->fontColor, (Rgb{255, 255, 255}));
    EXPECT_EQ(plain->normColor, (Rgb{0, 0, 0}));
    EXPECT_EQ(plain->scrStyle, ScrollBarStyle::Normal);

    const auto mine = ReadLookScheme(h, "Mine");
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->normFontName, "DejaVu Sans");
    EXPECT_EQ(mine->normFontSize, 11);
    EXPECT_EQ(mine->normColor, (Rgb{0x30, 0x20, 0x10}));
    // clBtnFace is not read as a colour, so the grid colour keeps its default of black. "x" for
    // the scroll size likewise leaves 0.
    EXPECT_EQ(mine->gridColor, (Rgb{0, 0, 0}));
    EXPECT_EQ(mine->toolScrSize, 0);
    // Style names match regardless of case. An unknown name such as "ROUND" gives Unchanged, and a
    // missing section gives no scheme at all.
    EXPECT_EQ(mine->scrStyle, ScrollBarStyle::Flat);

    h.Strings().push_back("[Odd]");
    h.Strings().push_back("SHM_SCRSTYLE=ROUND");
    EXPECT_EQ(ReadLookScheme(h, "Odd")->scrStyle, ScrollBarStyle::Unchanged);
    EXPECT_FALSE(ReadLookScheme(h, "Missing"));
}

TEST(LookSchemes, DeliveredFileHoldsLightDarkAndHighContrast)
{
    const std::string file = std::string(VELLUM_SOURCE_RESOURCES) + "/schemes.shf";
    // The second argument picks a scheme by index. Index 3 and a missing file both give no scheme.
    const auto light = LoadLookScheme(file, 0);
    const auto dark = LoadLookScheme(file, 1);
    const auto contrast = LoadLookScheme(file, 2);
    ASSERT_TRUE(light && dark && contrast);
    EXPECT_EQ(light->name, "Light");
    EXPECT_EQ(dark->name, "Dark");
    EXPECT_EQ(contrast->name, "High contrast");
    // The sum of the three parts runs from 0 to 765, so a gap over 300 demands a clear difference.
    auto brightness = [](Rgb c) { return c.red + c.green + c.blue; };
    // Text stands out from the background in every scheme.
    for (const auto &s : {*light, *dark, *contrast})
        EXPECT_GT(std::abs(brightness(s.fontColor) - brightness(s.normColor)), 300) << s.name;
    EXPECT_FALSE(LoadLookScheme(file, 3));
    EXPECT_FALSE(LoadLookScheme(file + ".missing", 0));
}

} // namespace
