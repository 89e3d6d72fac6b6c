// The sort window's lists and the include/exclude filters of the listing.
#include "core/error.h"
#include "core/grids/field_filter.h"
#include "core/grids/sort_order_list.h"
#include "engine/memory_dataset.h"

#include <gtest/gtest.h>

namespace vellum::core {
namespace {

// Checks the sort window's SortOrderList and the listing's field filters. SortOrderList moves
// names between the available fields and at most five sort entries shown with '+' or '-', and
// hands the entries out as sort fields. AddFieldCondition appends a quoted condition to a filter
// text, and FilterByField and DropFilter set and clear a dataset's filter from the current
// record's value.
TEST(SortOrderList, AddToggleMoveRemoveAndTheLimit)
{
    SortOrderList list;
    list.Reset({"NAME", "CITY", "A", "B", "C", "D"});
    ASSERT_TRUE(list.Add(0)); // NAME
    ASSERT_TRUE(list.Add(0)); // CITY
    // Add(0) takes whatever is first in the available list, so the second call takes CITY;
    // Toggle(1) then turns that second entry descending.
    EXPECT_TRUE(list.Toggle(1));
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"+ NAME", "- CITY"}));
    EXPECT_EQ(list.Fields(), (std::vector<std::string>{"A", "B", "C", "D"}));
    const auto fields = list.SortFields(false);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].name, "NAME");
    EXPECT_FALSE(fields[0].descending);
    EXPECT_TRUE(fields[1].descending);
    EXPECT_TRUE(fields[1].caseInsensitive);
    // With false CITY comes out case-insensitive, with true NAME does not, so the argument asks
    // for case-sensitive sorting.
    EXPECT_FALSE(list.SortFields(true)[0].caseInsensitive);

    // Move returns the entry's new index, or -1 when it cannot move, as for the first entry going
    // up.
    EXPECT_EQ(list.Move(1, -1), 0);
    EXPECT_EQ(list.Entries()[0], "- CITY");
    EXPECT_EQ(list.Move(0, -1), -1);

    // Three more entries take A, B and C and make five; the sixth Add throws and leaves the lists
    // as they were.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(list.Add(0));
    EXPECT_THROW(list.Add(0), Error); // a sixth field
    EXPECT_EQ(list.Entries().size(), 5u);
    EXPECT_EQ(list.Fields(), std::vector<std::string>{"D"});

    EXPECT_TRUE(list.Remove(0));
    // A removed entry goes back at the end of the available fields, not at its old place; an index
    // past the end returns false.
    EXPECT_EQ(list.Fields(), (std::vector<std::string>{"D", "CITY"}));
    EXPECT_FALSE(list.Remove(9));
    EXPECT_TRUE(list.CanSort());
}

TEST(FieldFilter, ConditionsAreQuotedAndJoined)
{
    struct Case {
        const char *filter, *field, *value;
        bool exclude;
        const char *expected;
    };
    // Values are single-quoted with inner quotes doubled and a name with a space goes in square
    // brackets, so the last value stays one literal; a blank filter counts as empty.
    const Case cases[] = {
        {"", "CITY", "Paris", false, "(CITY = 'Paris')"},
        {"(CITY = 'Paris')", "NAME", "Smith", true, "(CITY = 'Paris') and (NAME <> 'Smith')"},
        {"  ", "NAME", "O'Brien", false, "(NAME = 'O''Brien')"},
        {"", "FIRST NAME", "x') or (1 = 1", false, "([FIRST NAME] = 'x'') or (1 = 1')"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AddFieldCondition(c.filter, c.field, c.value, c.exclude), c.expected);
}

TEST(FieldFilter, IncludeThenExcludeFiltersTheRecords)
{
    engine::MemoryDataset ds(std::vector<engine::FieldDef>{
        {"NAME", engine::FieldType::ftString, 20}, {"CITY", engine::FieldType::ftString, 20}});
    ds.Open();
    for (const auto &[name, city] : {std::pair{"Smith", "Paris"},
                                     {"O'Brien", "Paris"},
                                     {"Jones", "Rome"},
                                     {"Smith", "Rome"}}) {
        ds.Append();
        ds.FieldByName("NAME").SetAsString(name);
        ds.FieldByName("CITY").SetAsString(city);
        ds.Post();
    }
    ds.First();
    // The value comes from the current record: Paris on the first one keeps 2 of 4 rows, and the
    // NAME condition after it is joined on with 'and'.
    FilterByField(ds, "CITY", false); // Paris
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.First();
    ds.Next(); // O'Brien: a quote in the value
    FilterByField(ds, "NAME", false);
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "O'Brien");
    DropFilter(ds);
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_FALSE(ds.Filtered());
    ds.First();
    // After DropFilter the first record is Smith again, so excluding it leaves O'Brien and Jones.
    FilterByField(ds, "NAME", true); // not Smith
    EXPECT_EQ(ds.RecordCount(), 2);
}

} // namespace
} // namespace vellum::core
