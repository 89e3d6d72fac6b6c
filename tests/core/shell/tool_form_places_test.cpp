/*
 * LoadToolFormPlace reads a tool window's left, top, width and height from the section named after
 * the window, and SaveToolFormPlace writes that section while leaving the other windows' sections
 * in place. The last argument true is the mode the tests call encrypted, whose file plain loading
 * cannot read. A missing file gives nullopt, so the window keeps its designed place. Once the file
 * exists, a missing section or a value that is not a number gives defaults instead.
 */
#include "core/shell/tool_form_places.h"

#include "core/string_holder.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

using namespace vellum::core;

TEST(ToolFormPlaces, MissingFileKeepsTheDesignedPlace)
{
    test::TempFolder dir;
    EXPECT_FALSE(LoadToolFormPlace(dir.Path(kToolFormsFile), "TFToolSQLManager", true));
}

TEST(ToolFormPlaces, SavesOfTwoWindowsBothSurviveEncrypted)
{
    test::TempFolder dir;
    const std::string file = dir.Path(kToolFormsFile);
    SaveToolFormPlace(file, "TFToolSQLManager", {10, 20, 300, 400}, true);
    SaveToolFormPlace(file, "TFToolDBInfo", {5, 6, 7, 8}, true);
    // Saving the same window a second time replaces its earlier values instead of adding a second
    // section.
    SaveToolFormPlace(file, "TFToolSQLManager", {11, 21, 301, 401}, true);

    auto a = LoadToolFormPlace(file, "TFToolSQLManager", true);
    auto b = LoadToolFormPlace(file, "TFToolDBInfo", true);
    ASSERT_TRUE(a && b);
    EXPECT_EQ((std::array{a->left, a->top, a->width, a->height}), (std::array{11, 21, 301, 401}));
    EXPECT_EQ((std::array{b->left, b->top, b->width, b->height}), (std::array{5, 6, 7, 8}));

    TStringHolder plain; // the file is not readable as plain text
    // Plain loading still succeeds but finds no section header in the encrypted text.
    ASSERT_TRUE(plain.LoadFromFile(file, false));
    EXPECT_FALSE(plain.SectionExists("TFToolDBInfo"));
}

TEST(ToolFormPlaces, AbsentSectionAndBadValuesGiveDefaults)
{
    test::TempFolder dir;
    const std::string file = dir.Path(kToolFormsFile);
    TStringHolder h;
    h.Strings() = {"[TFToolDBInfo]", "Left = abc", "Top = 7"};
    h.SaveToFile(file, true);
    auto info = LoadToolFormPlace(file, "TFToolDBInfo", true);
    auto other = LoadToolFormPlace(file, "TFToolOther", true);
    ASSERT_TRUE(info && other);
    // "abc" is not a number, so Left gets 1; width and height default to 100. A window with no
    // section gets all defaults rather than nullopt, because the file exists.
    EXPECT_EQ((std::array{info->left, info->top, info->width, info->height}),
              (std::array{1, 7, 100, 100}));
    EXPECT_EQ((std::array{other->left, other->top, other->width, other->height}),
              (std::array{1, 1, 100, 100}));
}
