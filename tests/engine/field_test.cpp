// Field attributes and the conversions of reading and writing field values.
#include "engine/error.h"
#include "engine/field_type.h"
#include "engine/memory_dataset.h"

#include <gtest/gtest.h>

using namespace vellum::engine;

namespace {

// One field per type. S has width 5 so that cutting shows, and F has width 10 with 2 decimals so
// that display padding shows.
MemoryDataset MakeTypedTable()
{
    return MemoryDataset({{"S", FieldType::ftString, 5},
                          {"SI", FieldType::ftSmallint},
                          {"I", FieldType::ftInteger},
                          {"F", FieldType::ftFloat, 10, 2},
                          {"C", FieldType::ftCurrency},
                          {"D", FieldType::ftDate},
                          {"T", FieldType::ftTime},
                          {"DT", FieldType::ftDateTime},
                          {"B", FieldType::ftBoolean},
                          {"M", FieldType::ftMemo},
                          {"L", FieldType::ftLargeint}},
                         "typed");
}

} // namespace

TEST(FieldType, OrdinalsAndIdentifiers)
{
    EXPECT_EQ(FieldTypeOrdinal(FieldType::ftUnknown), 0);
    EXPECT_EQ(FieldTypeOrdinal(FieldType::ftAutoInc), 14);
    EXPECT_EQ(FieldTypeOrdinal(FieldType::ftWideString), 24);
    EXPECT_EQ(FieldTypeOrdinal(FieldType::ftFMTBcd), 37);
    EXPECT_EQ(FieldTypeIdentifier(16), "ftMemo");
    EXPECT_EQ(FieldTypeIdentifier(38), "");
    EXPECT_EQ(FieldTypeFromIdentifier("FTGUID"), FieldType::ftGuid);
    for (int i = 0; i < kFieldTypeCount; ++i)
        EXPECT_EQ(FieldTypeOrdinal(FieldTypeFromIdentifier(FieldTypeIdentifier(i))), i);
}

// Each case writes edit text into one appended record and reads it back both ways. F accepts a
// comma as the decimal point and displays two decimals, so 3.5 shows as "3.50". C keeps four
// decimals when edited (12.34567 → 12.3457) but displays two (12.35). The large L value is 2^53+1,
// which a double cannot hold exactly.
TEST(Field, SetEditTextConvertsToTheFieldType)
{
    MemoryDataset t = MakeTypedTable();
    t.Open();
    t.Append();
    struct Case {
        const char *field, *input, *editText, *displayText;
    };
    const Case cases[] = {
        {"S", "abcdefg", "abcde", "abcde"},   // cut to the size
        {"S", "árvíztűrő", "árvíz", "árvíz"}, // cut by characters, not bytes
        {"SI", " -7 ", "-7", "-7"},
        {"I", "2147483647", "2147483647", "2147483647"},
        {"F", "3,5", "3.5", "3.50"},
        {"C", "12.34567", "12.3457", "12.35"},
        {"D", "2021.03.04.", "2021-03-04", "2021-03-04"},
        {"D", "2021-03-04 13:00", "2021-03-04", "2021-03-04"}, // a date keeps no time
        {"T", "2021-03-04 13:00", "13:00:00", "13:00:00"},
        {"DT", "2021-03-04 13:00", "2021-03-04 13:00:00", "2021-03-04 13:00:00"},
        {"B", "yes", "True", "True"},
        {"M", "long text", "long text", "(MEMO)"},
        {"L", "9007199254740993", "9007199254740993", "9007199254740993"},
        {"I", "", "", ""}, // blank stores null
    };
    // All cases write into the same record. The last case blanks I, which leaves it null, as the
    // check after the loop confirms.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.input);
        Field &f = t.FieldByName(c.field);
        f.SetEditText(c.input);
        EXPECT_EQ(f.EditText(), c.editText);
        EXPECT_EQ(f.DisplayText(), c.displayText);
    }
    EXPECT_TRUE(t.FieldByName("I").IsNull());
}

TEST(Field, TypedAccessAndErrorsNameTheField)
{
    MemoryDataset t = MakeTypedTable();
    t.Open();
    t.Append();
    // Currency is held scaled by 10000 and rounded, so 1.23456 becomes 12346.
    t.FieldByName("C").SetAsFloat(1.23456);
    EXPECT_EQ(t.FieldByName("C").AsCurrency().scaled, 12346);
    // A date field drops the fractional (time) part: 44197.75 is stored as 44197.
    t.FieldByName("D").SetAsDateTime(44197.75);
    EXPECT_DOUBLE_EQ(t.FieldByName("D").AsDateTime(), 44197);
    t.FieldByName("B").SetAsBoolean(true);
    EXPECT_EQ(t.FieldByName("B").AsInteger(), 1);
    t.FieldByName("F").SetAsInteger(7);
    EXPECT_EQ(t.FieldByName("F").AsString(), "7");
    // "12a" is set so that AsInteger on S fails later in the table of bad cases.
    t.FieldByName("S").SetAsString("12a");

    struct Bad {
        const char *field;
        std::function<void()> action;
    };
    // Each action must throw kErrConversion with the field's name in single quotes. 40000 is out
    // of the smallint range, which ends at 32767, and 2021-02-30 is not a real date.
    const Bad bad[] = {
        {"SI", [&] { t.FieldByName("SI").SetAsInteger(40000); }},
        {"I", [&] { t.FieldByName("I").SetEditText("x1"); }},
        {"D", [&] { t.FieldByName("D").SetEditText("2021-02-30"); }},
        {"B", [&] { t.FieldByName("B").SetEditText("perhaps"); }},
        {"S", [&] { (void)t.FieldByName("S").AsInteger(); }},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.field);
        try {
            b.action();
            FAIL() << "no error";
        } catch (const Error &e) {
            EXPECT_EQ(e.code(), kErrConversion);
            EXPECT_NE(std::string(e.what()).find(std::string("'") + b.field + "'"),
                      std::string::npos)
                << e.what();
        }
    }
    // A failed write leaves the old value.
    EXPECT_TRUE(t.FieldByName("SI").IsNull());
}

// FieldNo counts from 1. A required string of width 20 has DataSize 21. An autoinc field is 4
// bytes, right-aligned and not modifiable. Name lookup ignores case: "id" finds ID, and FindField
// returns nullptr where FieldByName throws.
TEST(Field, AttributesAndReadOnly)
{
    MemoryDataset t({{"ID", FieldType::ftAutoInc}, {"NAME", FieldType::ftString, 20, 0, true}});
    t.Open();
    Field &id = t.FieldByName("id");
    Field &name = t.FieldAt(1);
    EXPECT_EQ(id.FieldNo(), 1);
    EXPECT_EQ(name.DataSize(), 21);
    EXPECT_EQ(id.DataSize(), 4);
    EXPECT_EQ(name.DisplayLabel(), "NAME");
    name.SetDisplayLabel("First name");
    EXPECT_EQ(name.DisplayLabel(), "First name");
    EXPECT_EQ(id.Alignment(), FieldAlignment::Right);
    EXPECT_FALSE(id.CanModify());
    EXPECT_TRUE(name.CanModify());
    t.Append();
    try {
        // Posting while the required NAME is still null must fail with kErrRequired.
        t.Post();
        FAIL();
    } catch (const Error &e) {
        EXPECT_EQ(e.code(), kErrRequired);
    }
    name.SetAsString("x");
    t.Post();
    // Making the dataset read-only turns CanModify off for every field and makes Edit throw.
    t.SetReadOnly(true);
    EXPECT_FALSE(name.CanModify());
    EXPECT_THROW(t.Edit(), Error);
    EXPECT_THROW(t.FieldByName("missing"), Error);
    EXPECT_EQ(t.FindField("MISSING"), nullptr);
}
