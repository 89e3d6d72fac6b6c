/*
 * BuildPageGroups turns rows of "panel|heading|text|image" into groups by heading, skipping empty
 * rows. Rows with the same heading and text merge into one item whose image comes from the later
 * row, and an image that is not a number gives -1. PanelOfPageItem returns the panel of the first
 * row with the given text, or an empty string.
 */
#include "core/shell/page_rows.h"

#include <gtest/gtest.h>

using namespace vellum::core;

TEST(PageRows, RowsWithTheSameHeadingFormOneGroup)
{
    TStringHolder rows;
    rows.Strings() = {"PView|Settings|View|3", "PDirs|Settings|Directory & user opt|4",
                      "PSys|System|System|x", "", "PView2|Settings|View|5"};
    const auto groups = BuildPageGroups(rows);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].heading, "Settings");
    ASSERT_EQ(groups[0].items.size(), 2u);
    EXPECT_EQ(groups[0].items[0].text, "View");
    EXPECT_EQ(groups[0].items[0].image, 5); // the later row gives the image
    EXPECT_EQ(groups[1].items[0].image, -1);

    EXPECT_EQ(PanelOfPageItem(rows, "View"), "PView"); // the first row counts
    EXPECT_EQ(PanelOfPageItem(rows, "System"), "PSys");
    EXPECT_EQ(PanelOfPageItem(rows, "Nothing"), "");
}
