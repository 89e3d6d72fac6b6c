// Field descriptions: type code texts and the field list of an SQL table with logical codes.
#include "temp_folder.h"

#include "engine/field_description.h"
#include "engine/sql/query_dataset.h"
#include "engine/sql/sqlite_connection.h"

#include <gtest/gtest.h>

using namespace vellum::engine;
using vellum::engine::test::TempFolder;

// Each code is looked up twice, once for its short letter and once for its long name. The size and
// decimals flags are checked only on the letter lookup.
TEST(FieldDescription, TypeCodeTexts)
{
    struct Case {
        int code;
        const char *letter, *name;
        bool size, decimals;
    };
    // Codes 18 and -1 fall outside the table and give "?" and "not found", with neither size nor
    // decimals applying. Codes 271 and 526 share the letter "+" but differ in whether decimals
    // apply.
    const Case cases[] = {
        {1, "C", "string", true, false},      {8, "NUM", "BCD", true, true},
        {259, "$", "money", false, false},    {271, "+", "auto increment", true, false},
        {513, "Z", "character", true, false}, {526, "+", "aut increment", true, true},
        {18, "?", "not found", false, false}, {-1, "?", "not found", false, false},
    };
    for (const Case &c : cases) {
        const FieldTypeTextInfo letter = FieldTypeText(c.code, true);
        EXPECT_EQ(letter.text, c.letter) << c.code;
        EXPECT_EQ(FieldTypeText(c.code, false).text, c.name) << c.code;
        EXPECT_EQ(letter.sizeApplies, c.size) << c.code;
        EXPECT_EQ(letter.decimalsApplies, c.decimals) << c.code;
    }
}

TEST(FieldDescription, SqlTableListsLogicalCodes)
{
    TempFolder dir;
    SqliteConnection db(Alias{"t", {{"DRIVER", "SQLITE"}, {"DATABASE", dir.Path("t.sqlite")}}});
    db.Execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(30), born DATE, "
               "price NUMERIC(9,2), pic BLOB)");
    auto t = db.OpenTable("t");
    // Each row holds the 1-based field number, the name, the type text, the size and the decimals.
    // Size and decimals are blank where they do not apply, as for the date, and the integer key
    // gives "0" for both.
    const auto rows = GetTableFieldList(*t, true, false); // no physical codes: logical
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "id", "long integer", "0", "0"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"2", "name", "string", "30", ""}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"3", "born", "date", "", ""}));
    // NUMERIC(9,2) is listed as a float whose size 9 and decimals 2 come from the declared
    // precision and scale.
    EXPECT_EQ(rows[3], (std::vector<std::string>{"4", "price", "float", "9", "2"}));
    // With the other flag values, the BLOB column (row index 4) shows "M" in the type column
    // (index 2).
    EXPECT_EQ(GetTableFieldList(*t, false, true)[4][2], "M");
}
