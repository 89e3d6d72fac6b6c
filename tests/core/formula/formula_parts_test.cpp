// The pieces under the evaluator: argument wrapping, number texts, mask matching, dates.
#include "core/formula/argument_wrapping.h"
#include "core/formula/formula_date.h"
#include "core/formula/formula_number.h"
#include "core/formula/mask_match.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vellum::core::formula;

// Checks the text helpers beneath the formula evaluator, each through a table of inputs and
// expected results walked by one loop: argument wrapping, number formatting and strict reading,
// wildcard mask matching, and reading and writing date texts. The number cases tie three functions
// together, because the rounded value FormatNumber reports, what ParseNumber reads from its text
// and what RoundNumber gives must all be the same value. Date cases are read, decoded into parts
// and written again, so each expected text shows how the reader rolls overflowing parts over.
TEST(ArgumentWrapping, EncloseEveryArgumentAtEveryDepth)
{
    // A comma outside quotes and sets becomes '),(' and the brackets around its list each get one
    // more pair, so '(1,2)' gives '((1),(2))', while a bare '1,2' comes out unbalanced; a call
    // with no comma, like upper(s), is left as it is.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"copy(s,1+1,2)", "copy((s),(1+1),(2))"},
        {"iff(a>1,copy(s,1,2),\"x\")", "iff((a>1),(copy((s),(1),(2))),(\"x\"))"},
        {"copy(upper(s),1,2)", "copy((upper(s)),(1),(2))"},
        {"abs(1)+2", "abs(1)+2"},                       // no comma: unchanged
        {"pos(\",\",s)", "pos((\",\"),(s))"},           // commas in quotes do not count
        {"f(1 in [1,2] ,3)", "f((1 in [1,2] ),(3))"},   // nor in a set
        {"pos(\"a\"\"b\",s)", "pos((\"a\"\"b\"),(s))"}, // a doubled quote keeps the state
        {"1,2", "1),(2"},                               // outside a call: unbalanced
        {"(1,2)", "((1),(2))"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WrapArguments(c.in), c.out) << c.in;
}

TEST(NumberText, TwelveDecimalsWithoutTrailingZeros)
{
    const struct {
        Number value;
        const char *text;
    } cases[] = {
        {3, "3"},
        {2.5L, "2.5"},
        {1.0L / 3, "0.333333333333"},
        {-2.0L / 3, "-0.666666666667"},
        {1e-13L, "0"},
        {-1e-13L, "0"},
        {0.0000005L, "0.0000005"},
        {1e20L, "100000000000000000000"},
        {123456789.125L, "123456789.125"}, // beyond the fast path
        {0.5e-12L, "0.000000000001"},      // a tie, decided exactly
    };
    // Values below half of the twelfth decimal print as a plain '0', and negative ones lose their
    // minus sign too.
    for (const auto &c : cases) {
        // The two outputs start at different values, -1 and -2, so the equality check cannot pass
        // if neither call writes its output.
        Number rounded = -1;
        EXPECT_EQ(FormatNumber(c.value, &rounded), c.text);
        Number back = -2;
        ASSERT_TRUE(ParseNumber(c.text, back));
        EXPECT_EQ(rounded, back) << c.text;
        Number viaRound = 0;
        // RoundNumber may return false; only on success is its value compared and formatted again,
        // which must give the same text.
        if (RoundNumber(c.value, viaRound)) {
            EXPECT_EQ(viaRound, back) << c.text;
            EXPECT_EQ(FormatNumber(viaRound), c.text);
        }
    }
}

TEST(NumberText, StrictReading)
{
    Number x = 0;
    for (const char *good : {"1", "-1.5", "+2", "1e5", "1.5E-3", "007"})
        EXPECT_TRUE(ParseNumber(good, x)) << good;
    // Refused: an empty or sign-only text, a point without digits on both sides, an exponent
    // without digits or out of range, any space, hex, inf, nan and a comma as decimal point.
    for (const char *bad :
         {"", "-", ".5", "1.", "1e", "1e+", "1 ", " 1", "0x10", "inf", "nan", "1,5", "1e99999"})
        EXPECT_FALSE(ParseNumber(bad, x)) << bad;
    ASSERT_TRUE(ParseNumber("0.1", x));
    // The read value must equal the long double literal exactly, not merely come close to it.
    EXPECT_EQ(x, 0.1L);
}

TEST(MaskMatch, StarQuestionSetsAndCase)
{
    // A ']' right after '[' is a member of the set, so '[]]' matches a single ']' and nothing
    // longer; an unclosed '[' matches itself, and letters match in any case, accented ones too.
    const struct {
        const char *text, *mask;
        bool match;
    } cases[] = {
        {"abc", "a*", true},
        {"ABC", "a*c", true},
        {"abc", "a?c", true},
        {"abc", "a?", false},
        {"", "*", true},
        {"", "?", false},
        {"b7", "[a-c]7", true},
        {"d7", "[a-c]7", false},
        {"d7", "[!a-c]7", true},
        {"x]", "[]]", false},
        {"]", "[]]", true},
        {"a[", "a[", true},
        {"Árvíz", "árv*", true},
        {"aaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*c", false},
        {"mississippi", "*sip*", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchesMask(c.text, c.mask), c.match) << c.text << " " << c.mask;
}

TEST(DateText, ReadAndWrite)
{
    // The reader rolls overflowing parts forward: February 30 becomes March 1, month 14 lands in
    // the next year, day 0 is the last day of the month before, and 23:59:60 spills into the next
    // day. A time alone falls on day 0, surrounding double quotes are dropped, and the fraction
    // after the seconds point is read as milliseconds, so '.5' is 5 ms.
    const struct {
        const char *text;
        const char *written; // DateTimeText of what was read
    } cases[] = {
        {"2024/02/29", "2024/02/29 00:00:00.000"},
        {"2024/02/30", "2024/03/01 00:00:00.000"},
        {"2024/14/01", "2025/02/01 00:00:00.000"},
        {"2024/01/00", "2023/12/31 00:00:00.000"},
        {"2024/01/01 10:20:30.5", "2024/01/01 10:20:30.005"},
        {"2024/01/01 23:59:60", "2024/01/02 00:00:00.000"},
        {"\"2024/1/2\"", "2024/01/02 00:00:00.000"},
        {"12:00", "1899/12/30 12:00:00.000"},
        {"0001/01/01", "0001/01/01 00:00:00.000"},
        {"0/06/15", "0001/01/01 00:00:00.000"},
        {"-5/01/01", "1899/12/30 00:00:00.000"}, // not a digit first: day 0
    };
    for (const auto &c : cases) {
        Number day = 0;
        ASSERT_TRUE(ReadDateTime(c.text, day)) << c.text;
        DateParts parts;
        ASSERT_TRUE(DecodeDateTime(day, parts)) << c.text;
        EXPECT_EQ(DateTimeText(parts), c.written) << c.text;
    }
    Number day = 0;
    EXPECT_FALSE(ReadDateTime("10000/01/01", day));
    EXPECT_FALSE(ReadDateTime("2024/ab/01", day));
    DateParts parts;
    EXPECT_FALSE(DecodeDateTime(static_cast<Number>(kLastDay) + 1, parts));
    EXPECT_FALSE(DecodeDateTime(NAN, parts));
    EXPECT_EQ(WeekDay(0), 6); // 1899-12-30 was a Saturday
    // 1900 is not a leap year though it divides by four; 2000 is.
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
}
