// Scanned codes: the type prefixes taken off, scans assembled from the reads of a port, codes
// checked and split for their key fields, and the key field lists.
#include "core/barcode/bar_code_assembler.h"
#include "core/barcode/bar_code_rules.h"
#include "core/barcode/key_field_order.h"
#include "core/error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vellum::core;
using namespace std::string_literals;

namespace {

// One row of the table: the raw read and the code NormaliseBarCode must return for it.
struct NormaliseCase {
    const char *raw;
    const char *code;
};

class NormaliseBarCodeTest : public testing::TestWithParam<NormaliseCase> {};

TEST_P(NormaliseBarCodeTest, TakesTheTypePrefixOff)
{
    // Streaming the raw text names the failing case in the test output.
    EXPECT_EQ(NormaliseBarCode(GetParam().raw), GetParam().code) << GetParam().raw;
}

// In the trailing notes, "N from P" means N characters starting at the 1-based position P:
// "E12345678X9" keeps "12345678", the 8 characters from position 2.
INSTANTIATE_TEST_SUITE_P(
    EveryRule, NormaliseBarCodeTest,
    testing::Values(NormaliseCase{"E12345678X9", "12345678"},   // 8 from 2
                    NormaliseCase{"C87654321", "87654321"},     // 8 from 2
                    NormaliseCase{"FF1234567890", "12345678"},  // 8 from 3, not the "F" rule
                    NormaliseCase{"B1234", "1234"},             // shorter than 8: what is there
                    NormaliseCase{"F2812345678901", "F281234"}, // 14 long: F28 + 4 from 4
                    // 15 long: the "F" rule, 13 from 2
                    NormaliseCase{"F28123456789012", "2812345678901"},
                    NormaliseCase{"A0123456789012345", "123456789012"}, // 12 from 3
                    NormaliseCase{"A123456789012345", "123456789012"},  // 12 from 2
                    NormaliseCase{"F0123456789012345", "123456789012"}, // 12 from 3
                    NormaliseCase{"F12345678901234", "1234567890123"},  // 13 from 2
                    NormaliseCase{"5901234123457", "5901234123457"},    // no prefix: kept
                    NormaliseCase{"E", ""}, NormaliseCase{"", ""},
                    // NUL, CR and LF go before the rules look at the code.
                    NormaliseCase{"\r\nE1234\r5678\n9", "12345678"},
                    NormaliseCase{"59\r\n", "59"}));

TEST(BarCodeAssembler, CollectsAScanAcrossReadsUpToTheTerminator)
{
    // '\r' ends a scan; until it arrives each read is appended to the pending text and Feed
    // returns nothing.
    BarCodeAssembler scans('\r');
    EXPECT_EQ(scans.Feed("E123"), std::nullopt);
    EXPECT_EQ(scans.Feed("4567"), std::nullopt);
    EXPECT_EQ(scans.Pending(), "E1234567");
    // The finished scan is normalised on return: "E12345678X9" loses its prefix and tail by the
    // 8-from-2 rule.
    EXPECT_EQ(scans.Feed("8X9\r"), "12345678");
    EXPECT_EQ(scans.Pending(), "");
    // The next scan starts afresh.
    EXPECT_EQ(scans.Feed("C11112222\r"), "11112222");
}

TEST(BarCodeAssembler, DropsWhatFollowsTheTerminatorInTheSameRead)
{
    // The "s" suffix makes a std::string that keeps the embedded NULs; a plain literal would end
    // at the first one.
    BarCodeAssembler scans; // NUL terminates
    // Only the first scan of a read is returned; the second scan after the terminator is dropped,
    // not kept pending.
    EXPECT_EQ(scans.Feed("E11111111\0E22222222\0"s), "11111111");
    EXPECT_EQ(scans.Pending(), "");
    EXPECT_EQ(scans.Feed("12\r\n\0"s), "12"); // CR LF before the terminator go
}

TEST(BarCodeAssembler, ClearForgetsAnUnfinishedScan)
{
    BarCodeAssembler scans('#');
    scans.Feed("E999");
    scans.Clear();
    EXPECT_EQ(scans.Feed("77#"), "77");
}

TEST(BarCodeAssembler, AScanWithoutEndIsDroppedWithAnError)
{
    BarCodeAssembler scans('#');
    // Two half-length chunks are accepted as pending text; the next character takes the scan past
    // the limit, so Feed throws and the scan is dropped.
    const std::string chunk(BarCodeAssembler::kMaxScanLength / 2, '7');
    scans.Feed(chunk);
    scans.Feed(chunk);
    EXPECT_THROW(scans.Feed("7"), Error);
    EXPECT_EQ(scans.Pending(), "");
    EXPECT_EQ(scans.Feed("12#"), "12"); // the port keeps working
}

// The name labels failures; pieces holds the expected split, one per key field, and is empty
// whenever a fault is expected.
struct SplitCase {
    const char *name;
    std::string code;
    std::vector<BarCodeKeyField> fields;
    int codePage;
    BarCodeFault fault;
    std::vector<std::string> pieces;
};

class SplitBarCodeTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitBarCodeTest, ChecksAndSplitsByTheFieldSizes)
{
    const SplitCase &c = GetParam();
    const BarCodeSplit split = SplitBarCode(c.code, c.fields, c.codePage);
    EXPECT_EQ(split.fault, c.fault) << c.name;
    EXPECT_EQ(split.pieces, c.pieces) << c.name;
}

// CODE takes 5 characters and SUB 3, so a code of at most 8 characters fits.
const std::vector<BarCodeKeyField> kCodeAndSub{{"CODE", 5}, {"SUB", 3}};

// "ABC" fills CODE partly and leaves SUB empty; "ABCDE1234" has 9 characters for 5+3 and is too
// long; a size of 0 takes the rest; tab and DEL count as control characters; the last case has a
// three-byte UTF-8 character plus "1" fitting a size of 2, so sizes count characters, not bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitBarCodeTest,
    testing::Values(
        SplitCase{
            "two fields", "ABCDE123", kCodeAndSub, 1252, BarCodeFault::None, {"ABCDE", "123"}},
        SplitCase{"short code", "ABC", kCodeAndSub, 1252, BarCodeFault::None, {"ABC", ""}},
        SplitCase{
            "one field takes all", "12345", {{"CODE", 8}}, 1252, BarCodeFault::None, {"12345"}},
        SplitCase{"too long for two", "ABCDE1234", kCodeAndSub, 1252, BarCodeFault::TooLong, {}},
        SplitCase{"too long for one", "123456789", {{"CODE", 8}}, 0, BarCodeFault::TooLong, {}},
        SplitCase{"no size takes the rest",
                  "ABCDE123456",
                  {{"CODE", 5}, {"NUM", 0}},
                  1252,
                  BarCodeFault::None,
                  {"ABCDE", "123456"}},
        SplitCase{
            "control character", "12\a45", kCodeAndSub, 1252, BarCodeFault::ControlCharacter, {}},
        SplitCase{"tab", "12\t45", kCodeAndSub, 0, BarCodeFault::ControlCharacter, {}},
        SplitCase{"DEL", "12\x7F", kCodeAndSub, 0, BarCodeFault::ControlCharacter, {}},
        SplitCase{"not UTF-8", "12\xF5\x80", kCodeAndSub, 1252, BarCodeFault::InvalidText, {}},
        SplitCase{"empty", "", kCodeAndSub, 1252, BarCodeFault::Empty, {}},
        // "ő" is in the Central European code page, not in the Western one.
        SplitCase{"outside the code page",
                  "K\xC5\x91",
                  kCodeAndSub,
                  1252,
                  BarCodeFault::NotInCodePage,
                  {}},
        SplitCase{"inside the code page",
                  "K\xC5\x91t\xC5\x91r"
                  "123",
                  kCodeAndSub,
                  1250,
                  BarCodeFault::None,
                  {"K\xC5\x91t\xC5\x91r", "123"}},
        SplitCase{"UTF-8 table",
                  "\xE2\x82\xAC"
                  "1",
                  {{"CODE", 2}},
                  65001,
                  BarCodeFault::None,
                  {"\xE2\x82\xAC"
                   "1"}}));

TEST(BarCodeText, KeyListAndLogText)
{
    EXPECT_EQ(BarCodeKeyList(kCodeAndSub), "CODE;SUB");
    // The literal is split so "5" is not read as a further hex digit of the escape before it;
    // bytes that are not valid text and control characters come out as <0xNN>, while valid
    // multi-byte text (the next check) is kept as it is.
    EXPECT_EQ(BarCodeLogText("12\a4\xF5"
                             "5"),
              "12<0x07>4<0xF5>5");
    EXPECT_EQ(BarCodeLogText("K\xC5\x91"), "K\xC5\x91");
}

TEST(KeyFieldOrder, MovesFieldsBetweenTheListsAndWithinTheKeys)
{
    KeyFieldOrder order;
    order.Reset({"CODE", "NAME", "SUB", "CITY"});
    // Add takes an index into the current field list: SUB is index 2 of the four names; once it
    // moves to the keys, CODE is index 0 of the three left, and 5 is out of range, so that Add
    // returns false.
    EXPECT_TRUE(order.Add(2)); // SUB
    EXPECT_TRUE(order.Add(0)); // CODE
    EXPECT_FALSE(order.Add(5));
    EXPECT_EQ(order.Keys(), (std::vector<std::string>{"SUB", "CODE"}));
    EXPECT_EQ(order.Fields(), (std::vector<std::string>{"NAME", "CITY"}));
    // Move returns the key's new index: moving CODE from 1 up to 0 swaps it with SUB, and a move
    // past either end returns -1 and changes nothing.
    EXPECT_EQ(order.Move(1, -1), 0);
    EXPECT_EQ(order.Move(0, -1), -1); // not past the top
    EXPECT_EQ(order.Move(1, +1), -1); // not past the bottom
    EXPECT_EQ(order.Keys(), (std::vector<std::string>{"CODE", "SUB"}));
    EXPECT_TRUE(order.Remove(1));
    // Remove sends a key back to the end of the field list.
    EXPECT_EQ(order.Fields(), (std::vector<std::string>{"NAME", "CITY", "SUB"}));
    // Reset starts a fresh field list and clears the keys.
    order.Reset({"A"});
    EXPECT_TRUE(order.Keys().empty());
}

} // namespace
