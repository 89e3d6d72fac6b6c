// The property editor's rows over a component text loader's property list.
#include "core/shell/property_edit_rows.h"

#include <gtest/gtest.h>

namespace vellum::core {
namespace {

// Separator between a component's name and its value in each list entry; the tests pass it to the
// functions explicitly.
const std::string kSep = "\xC2\xA6"; // "¦"

// Builds list entries of the form name, separator, value.
std::vector<std::string> List(std::initializer_list<std::pair<const char *, const char *>> rows)
{
    std::vector<std::string> list;
    for (const auto &[name, value] : rows)
        list.push_back(std::string(name) + kSep + value);
    return list;
}

TEST(PropertyEditRows, ComponentsWithoutThePropertyGetNoRow)
{
    // The third argument "?" marks a component without the property: only a value equal to it is
    // skipped, so "N?me", which merely contains it, keeps its row.
    const auto rows = PropertyGridRows(
        List({{"TFToolDBInfo", "Database info"}, {"Splitter1", "?"}, {"LabName", "N?me"}}), kSep,
        "?");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "TFToolDBInfo");
    EXPECT_EQ(rows[0].value, "Database info");
    EXPECT_EQ(rows[1].name, "LabName");
    EXPECT_EQ(rows[1].value, "N?me");
}

// One edit case: a name for the test, the grid rows as the user left them, and the list expected
// after applying them.
struct ApplyCase {
    const char *name;
    std::vector<PropertyRow> grid;
    std::vector<std::string> expected;
};

class ApplyEdits : public testing::TestWithParam<ApplyCase> {};

// Every case starts from the same four entries, where Splitter's "?" marks a component without the
// property.
TEST_P(ApplyEdits, PutsTheNewValuesOfMatchingRows)
{
    const auto list = List({{"Form", "Old form"}, {"Splitter", "?"}, {"LabA", "A"}, {"LabB", "B"}});
    EXPECT_EQ(ApplyPropertyEdits(list, GetParam().grid, kSep), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyEdits,
    testing::Values(
        ApplyCase{"NewValuesReplace",
                  {{"Form", "New form"}, {"LabA", ""}, {"LabB", "Bee"}},
                  List({{"Form", "New form"}, {"Splitter", "?"}, {"LabA", "A"}, {"LabB", "Bee"}})},
        ApplyCase{"BlankValuesChangeNothing",
                  {{"Form", "  "}, {"LabA", ""}, {"LabB", ""}},
                  List({{"Form", "Old form"}, {"Splitter", "?"}, {"LabA", "A"}, {"LabB", "B"}})},
        // A grid of another window: its first row never matches, so nothing moves on.
        ApplyCase{"RowsOfAnotherWindowMatchNothing",
                  {{"Other", "X"}, {"LabA", "Ay"}},
                  List({{"Form", "Old form"}, {"Splitter", "?"}, {"LabA", "A"}, {"LabB", "B"}})}),
    [](const testing::TestParamInfo<ApplyCase> &i) { return std::string(i.param.name); });

} // namespace
} // namespace vellum::core
