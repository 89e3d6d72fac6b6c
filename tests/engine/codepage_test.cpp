// Legacy code pages: known characters of each supported page both ways.
#include "engine/codepage.h"
#include "engine/error.h"

#include <gtest/gtest.h>

using vellum::engine::CodePage;

TEST(CodePage, DecodesAndEncodesKnownCharacters)
{
    const struct {
        int page;
        const char *bytes;
        const char *utf8;
    } cases[] = {
        {1250, "\xe1rv\xedzt\xfbr\xf5 t\xfck\xf6rf\xfar\xf3g\xe9p", "árvíztűrő tükörfúrógép"},
        {852, "\xa0rv\xa1zt\xfbr\x8b", "árvíztűrő"},
        {437, "\x82\x9a\xe1", "éÜß"},
        {850, "\x90\xa5", "ÉÑ"},
        {1252, "\x80\xe9", "€é"},
        {866, "\x8f\xe0\xa8", "При"},
        {1251, "\xcf\xf0\xe8", "При"}};
    for (const auto &c : cases) {
        const CodePage &cp = CodePage::Get(c.page);
        // Each case is checked both ways: the page's bytes decode to the UTF-8 text, and that text
        // encodes back to the same bytes. Pages 866 and 1251 spell one word with different bytes.
        EXPECT_EQ(cp.ToUtf8(c.bytes), c.utf8) << c.page;
        EXPECT_EQ(cp.FromUtf8(c.utf8), c.bytes) << c.page;
    }
}

TEST(CodePage, UnmappableCharactersAndUnknownPages)
{
    // A character the page has becomes its byte, and one it lacks becomes '?'. The literal is
    // split so that b is not read as part of the \x80 hex escape.
    EXPECT_EQ(CodePage::Get(1250).FromUtf8("a€b→c"), "a\x80"
                                                     "b?c");
    EXPECT_EQ(CodePage::Get(1250).ByteOf(U'ő'), 0xF5);
    // ByteOf reports a missing character as -1 rather than as '?'.
    EXPECT_EQ(CodePage::Get(1250).ByteOf(U'→'), -1);
    EXPECT_THROW(CodePage::Get(99999), vellum::engine::Error);
}

TEST(CodePage, Utf8IsValidatedOnReadingAndKeptOnWriting)
{
    const CodePage &utf8 = CodePage::Get(65001);
    EXPECT_TRUE(utf8.IsUtf8());
    // For page 65001, ToUtf8 replaces a stray byte, and a lead byte cut off at the end, each with
    // the replacement character EF BF BD. FromUtf8 passes the text through unchanged.
    EXPECT_EQ(utf8.ToUtf8("\xc3\xa1rv\xc3\xadz"), "árvíz");
    EXPECT_EQ(utf8.ToUtf8("a\xff"
                          "b\xc3"),
              "a\xef\xbf\xbd"
              "b\xef\xbf\xbd");
    EXPECT_EQ(utf8.FromUtf8("a€b→c"), "a€b→c");
    EXPECT_EQ(utf8.ByteOf(U'a'), 'a');
    // '€' takes more than one byte in UTF-8, so it has no single byte to give.
    EXPECT_EQ(utf8.ByteOf(U'€'), -1);
}

TEST(CodePage, FitBytesNeverCutsACharacter)
{
    const struct {
        int page;
        const char *text;
        std::size_t limit;
        std::size_t fit;
    } cases[] = {{65001, "ab€", 5, 5},
                 {65001, "abc€", 5, 3},
                 {65001, "€", 2, 0},
                 {65001, "ab", 5, 2},
                 {1250, "abcdef", 4, 4}};
    // FitBytes returns the longest byte prefix within the limit that does not split a character.
    // '€' is three UTF-8 bytes, so 'abc€' fits only 3 of 5 bytes and '€' alone fits 0 of 2. On
    // page 1250, 'abcdef' is simply cut at the limit.
    for (const auto &c : cases)
        EXPECT_EQ(CodePage::Get(c.page).FitBytes(c.text, c.limit), c.fit) << c.text << c.limit;
}
