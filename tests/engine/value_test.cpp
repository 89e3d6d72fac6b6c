// Value conversions, the total order of values, and date-time arithmetic and texts.
#include "engine/date_time.h"
#include "engine/error.h"
#include "engine/value.h"

#include <gtest/gtest.h>

using namespace vellum::engine;

TEST(Value, ConversionsBetweenKinds)
{
    // Each row holds one Value with its expected text, integer, float, currency scaled by 10000,
    // and truth value.
    struct Case {
        Value v;
        const char *text;
        std::int64_t i;
        double f;
        std::int64_t currencyScaled;
        bool b;
    };
    // Currency is kept as an integer with four decimal places, so Int(-42) gives -420000 and
    // FromScaled(123450) prints as 12.345; the null Value converts to empty text, zeros and false.
    const Case cases[] = {
        {Value(), "", 0, 0, 0, false},
        {Value::Bool(true), "True", 1, 1, 10000, true},
        {Value::Int(-42), "-42", -42, -42, -420000, true},
        {Value::Float(2.5), "2.5", 2, 2.5, 25000, true}, // halves round to even
        {Value::Float(3.5), "3.5", 4, 3.5, 35000, true},
        {Value::Money(Currency::FromScaled(123450)), "12.345", 12, 12.345, 123450, true},
        {Value::Str(" 17 "), " 17 ", 17, 17, 170000, false},
        {Value::Str("1,25"), "1,25", 0, 1.25, 12500, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.v.ToText(), c.text);
        // ToFloat and ToCurrency read the comma text as 1.25, but this row does not check its
        // integer conversion.
        if (std::string_view(c.text) != "1,25") {
            EXPECT_EQ(c.v.ToInt(), c.i);
        }
        EXPECT_DOUBLE_EQ(c.v.ToFloat(), c.f);
        EXPECT_EQ(c.v.ToCurrency().scaled, c.currencyScaled);
        // Text rows skip the truth column, because words decide the truth of a text, as the next
        // test shows.
        if (c.v.kind() != ValueKind::Text) {
            EXPECT_EQ(c.v.ToBool(), c.b);
        }
    }
}

TEST(Value, BadConversionsThrowConversionErrors)
{
    for (const char *text : {"12a", "1.5.2", "--3", "e"}) {
        SCOPED_TRACE(text);
        try {
            Value::Str(text).ToFloat();
            FAIL();
        } catch (const Error &e) {
            EXPECT_EQ(e.code(), kErrConversion);
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos);
        }
    }
    // Unlike Float(2.5), a fractional text is rejected by ToInt rather than rounded.
    EXPECT_THROW(Value::Str("1.5").ToInt(), Error);
    EXPECT_THROW(Value::Str("maybe").ToBool(), Error);
    EXPECT_THROW(Value::Str("2021-02-30").ToDateTime(), Error);
    // 1e300 lies far beyond the scaled integer range, so the currency conversion throws.
    EXPECT_THROW(Value::Float(1e300).ToCurrency(), Error);
    EXPECT_TRUE(Value::Str("Igen").ToBool());
    EXPECT_FALSE(Value::Str("N").ToBool());
}

TEST(Value, CompareOrdersNullFirstAndMixesKinds)
{
    // Null sorts before every value, even a negative number, and equals another null.
    EXPECT_LT(CompareValues(Value(), Value::Int(-5)), 0);
    EXPECT_EQ(CompareValues(Value(), Value()), 0);
    EXPECT_EQ(CompareValues(Value::Int(2), Value::Float(2.0)), 0);
    EXPECT_GT(CompareValues(Value::Money(Currency::FromScaled(25000)), Value::Int(2)), 0);
    EXPECT_LT(CompareValues(Value::Str("9"), Value::Int(10)), 0);   // text read as a number
    EXPECT_GT(CompareValues(Value::Str("abc"), Value::Int(10)), 0); // else compared as text
    // Without the third argument the comparison is case-sensitive and puts 'B' before 'a'; with
    // true it folds case, for non-ASCII letters as well.
    EXPECT_LT(CompareValues(Value::Str("B"), Value::Str("a")), 0);
    EXPECT_GT(CompareValues(Value::Str("B"), Value::Str("a"), true), 0);
    EXPECT_EQ(CompareValues(Value::Str("ÁRVÍZ"), Value::Str("árvíz"), true), 0);
    // Text that parses as a date compares with a date by its serial number.
    EXPECT_EQ(CompareValues(Value::Date(44197), Value::Str("2021-01-01")), 0);
}

TEST(DateTime, EncodeDecodeAndTexts)
{
    // A date is a day count from 1899-12-30 and the fraction is the time of day, so noon on
    // 2021-01-01 is 44197.5.
    EXPECT_DOUBLE_EQ(EncodeDateTime({1899, 12, 30}), 0);
    EXPECT_DOUBLE_EQ(EncodeDateTime({1900, 1, 1}), 2);
    EXPECT_DOUBLE_EQ(EncodeDateTime({2021, 1, 1, 12, 0, 0}), 44197.5);
    // Before the base date the time is still a positive fraction of the day: day -1 at 06:00 is
    // written -1.25, not -0.75.
    EXPECT_DOUBLE_EQ(EncodeDateTime({1899, 12, 29, 6, 0, 0}), -1.25);
    const DateParts back = DecodeDateTime(-1.25);
    EXPECT_EQ(back.day, 29);
    EXPECT_EQ(back.hour, 6);
    EXPECT_EQ(DateTimeToText(44197.5), "2021-01-01 12:00:00");
    EXPECT_EQ(DateTimeToText(44197), "2021-01-01");
    // 1/86400000 of a day is one millisecond, so 250 of them print as .250.
    EXPECT_EQ(TimeToText(0.5 + 1.0 / 86400000 * 250), "12:00:00.250");
    // 2021 is not a leap year, so February 29 throws.
    EXPECT_THROW(EncodeDateTime({2021, 2, 29}), Error);

    struct Case {
        const char *text;
        double value;
    };
    // The accepted forms include several date separators, a compact date, day-first order,
    // surrounding spaces, a T before the time, and a time alone as a fraction of day zero.
    for (const Case &c :
         {Case{"2021-01-01", 44197}, Case{"2021.01.01.", 44197}, Case{"20210101", 44197},
          Case{"01.01.2021", 44197}, Case{" 2021/01/01 12:00 ", 44197.5},
          Case{"2021-01-01T12:00:00", 44197.5}, Case{"18:00", 0.75}}) {
        SCOPED_TRACE(c.text);
        const auto v = ParseDateTime(c.text);
        ASSERT_TRUE(v.has_value());
        EXPECT_DOUBLE_EQ(*v, c.value);
    }
    for (const char *bad : {"", "2021-13-01", "2021-01", "1/2/3", "12:61", "2021-01-01 x"})
        EXPECT_FALSE(ParseDateTime(bad).has_value()) << bad;
}
