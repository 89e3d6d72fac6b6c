// UTF-8 walking and case folding.
#include "engine/unicode.h"

#include <gtest/gtest.h>

using namespace vellum::engine;

TEST(Unicode, ValidatesUtf8)
{
    EXPECT_TRUE(IsValidUtf8("plain ascii"));
    EXPECT_TRUE(IsValidUtf8("árvíztűrő 𝄞"));
    // Each of these byte strings must be rejected; streaming it into the failure message shows
    // which one passed.
    for (const char *bad : {"\xe1rv", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82"})
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
}

TEST(Unicode, LengthCountsCharacters)
{
    EXPECT_EQ(Utf8Length("árvíz"), 5u);
    // The literal is split so that b is not read as part of the hex escape; the expected 3 shows
    // that a byte outside valid UTF-8 still counts as one character.
    EXPECT_EQ(Utf8Length("a\xff"
                         "b"),
              3u);
}

TEST(Unicode, CaseFoldingCoversCentralEuropeanAndCyrillic)
{
    EXPECT_EQ(Utf8Upper("árvíztűrő tükörfúrógép"), "ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP");
    EXPECT_EQ(Utf8Lower("ŁÓDŹ ŽLUŤOUČKÝ ПРИВЕТ"), "łódź žluťoučký привет");
    EXPECT_EQ(Utf8Upper("ÿ"), "Ÿ");
    EXPECT_EQ(Utf8Upper("a\xff"), "A\xff");
    EXPECT_TRUE(EqualsNoCase("[Árvíz]", "[áRVÍZ]"));
    EXPECT_FALSE(EqualsNoCase("abc", "abcd"));
    // The comparison ignores case, so "apple" sorts before "BANANA" even though 'B' comes before
    // 'a' as a byte.
    EXPECT_LT(CompareTextNoCase("apple", "BANANA"), 0);
    EXPECT_TRUE(EqualsAsciiNoCase("Name", "NAME"));
    // Only ASCII letters are folded here, so accented letters that differ in case stay unequal.
    EXPECT_FALSE(EqualsAsciiNoCase("név", "NÉV"));
}
