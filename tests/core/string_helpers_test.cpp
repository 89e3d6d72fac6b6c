// Shared text helpers.
#include "core/string_helpers.h"

#include <gtest/gtest.h>

using namespace vellum::core;

// Characters up to a space count as blank, so tabs, line ends and control code 1 are all blank.
// The two bytes of a no-break space are not.
TEST(StringHelpers, IsBlankTrimsControlCharacters)
{
    EXPECT_TRUE(IsBlank(""));
    EXPECT_TRUE(IsBlank(" \t\r\n\x01 "));
    EXPECT_FALSE(IsBlank(" x "));
    EXPECT_FALSE(IsBlank("\xc2\xa0")); // a no-break space is a character of its own
}

// Field 0 is the text before the first separator. An index past the last field, or below zero,
// gives an empty string.
TEST(StringHelpers, GetTokenCountsFromZero)
{
    const struct {
        const char *text;
        int index;
        const char *expected;
    } cases[] = {{"a;b;c", 0, "a"}, {"a;b;c", 2, "c"}, {"a;b;c", 3, ""}, {"a;;c", 1, ""},
                 {"abc", 0, "abc"}, {"", 0, ""},       {"a;", 1, ""},    {"a;b", -1, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(GetToken(c.text, ';', c.index), c.expected) << c.text << " " << c.index;
}

// Only the first character decides, so "true" and " 1" are both false.
TEST(StringHelpers, StrToBoolReadsFirstCharacter)
{
    for (const char *t : {"1", "i", "I", "igen", "y", "Yes"})
        EXPECT_TRUE(StrToBool(t)) << t;
    for (const char *t : {"", "0", "n", "true", " 1"})
        EXPECT_FALSE(StrToBool(t)) << t;
}
