// ASCII table schemas: the usual forms of the file, CHARSET names, and damaged schemas that
// must fail with the file's name.
#include "engine/ascii/ascii_charset.h"
#include "engine/ascii/ascii_schema.h"
#include "engine/error.h"

#include <gtest/gtest.h>

using namespace vellum::engine;

// Only the section named by the third argument is read: "ORDERS" picks [ Orders ] regardless of
// case and of the spaces inside the brackets, and tableName keeps the header's spelling. The
// [other] section's field is not taken. Keys and type words may be in any case, values may be
// padded with spaces, and lines may end in CRLF.
TEST(AsciiSchema, ReadsKeysInAnyCaseAndSpacing)
{
    const AsciiSchema s = ParseAsciiSchema("[other]\nfield1=X,char,1\n"
                                           "[ Orders ]\r\n"
                                           "  filetype =  Fixed \r\n"
                                           "CharSet = ANSIINTL\r\n"
                                           "DELIMITER = '\r\n"
                                           "Field2 = Amount , FLOAT , 10 , 02 , 08\r\n"
                                           "FIELD1=Id,Long,8,00,00\r\n",
                                           "orders.sch", "ORDERS");
    EXPECT_EQ(s.tableName, "Orders");
    EXPECT_TRUE(s.fixed);
    EXPECT_EQ(s.codePage, 1252);
    EXPECT_EQ(s.delimiter, '\'');
    // FIELD lines are placed by their number, not by the order they appear in, so FIELD1 (Id)
    // comes first even though it is the last line.
    ASSERT_EQ(s.fields.size(), 2u);
    EXPECT_EQ(s.fields[0].name, "Id");
    EXPECT_EQ(s.fields[0].type, AsciiFieldType::Long);
    EXPECT_EQ(s.fields[1].name, "Amount");
    EXPECT_EQ(s.fields[1].decimals, 2);
    EXPECT_EQ(s.fields[1].offset, 8);
    // 18 is Amount's offset 8 plus its width 10; Id fills bytes 0 to 7 before it.
    EXPECT_EQ(s.RecordWidth(), 18);

    // Written and read again, a schema keeps everything.
    const AsciiSchema again = ParseAsciiSchema(FormatAsciiSchema(s), "x.sch", "Orders");
    // Comparing formatted texts checks that formatting and parsing round-trip. The expected FIELD2
    // line shows the written form: an upper-case key, no spaces around the commas, and decimals
    // and offset kept as two digits.
    EXPECT_EQ(FormatAsciiSchema(again), FormatAsciiSchema(s));
    EXPECT_NE(FormatAsciiSchema(s).find("FIELD2 = Amount,FLOAT,10,02,08"), std::string::npos);
}

TEST(AsciiSchema, VaryingDefaultsAndSeparatorWords)
{
    // With no FILETYPE the file is varying. The delimiter defaults to a double quote, codePage
    // stays 0 without a CHARSET line, and the word tab in SEPARATOR gives the tab character.
    const AsciiSchema s =
        ParseAsciiSchema("[t]\nSEPARATOR = tab\nfield1 = A,char,5\nfield2 = B,short,3\n", "t.sch");
    EXPECT_FALSE(s.fixed);
    EXPECT_EQ(s.separator, '\t');
    EXPECT_EQ(s.delimiter, '"');
    EXPECT_EQ(s.codePage, 0);
    // A starts at 0 with width 5, so B gets 0 + 5 = 5.
    EXPECT_EQ(s.fields[1].offset, 5); // missing offsets follow the previous field
}

TEST(AsciiSchema, DamagedSchemasFailNamingTheFile)
{
    // The arithmetic behind some of these cases: A covers bytes 0 to 9, so B starting at 8
    // overlaps it. Offset 1048570 plus width 10 ends at 1048580, which is past the largest record.
    // A and a clash because field names match without regard to case. 4 decimals leave no room in
    // a width of 4.
    const struct {
        const char *text;
        const char *message;
    } cases[] = {
        {"[t]\nFILETYPE=VARYING\n", "no field lines"},
        {"[t]\nFIELD1=A,CHAR,5,0,0\nFIELD3=B,CHAR,5,0,5\n", "FIELD2 is missing"},
        {"[t]\nFIELD1=A,CHAR,5\nFIELD1=B,CHAR,5\n", "given twice"},
        {"[t]\nFIELD1=A,MONEY,5\n", "unknown type 'MONEY'"},
        {"[t]\nFIELD1=A,CHAR\n", "is not 'name,type,width"},
        {"[t]\nFIELD1=A,CHAR,x5\n", "width 'x5'"},
        {"[t]\nFIELD1=A,CHAR,0\n", "width 0"},
        {"[t]\nFIELD1=A,FLOAT,4,4\n", "decimals do not fit"},
        {"[t]\nFILETYPE=CSV\nFIELD1=A,CHAR,4\n", "unknown FILETYPE"},
        {"[t]\nCHARSET=klingon\nFIELD1=A,CHAR,4\n", "unknown CHARSET"},
        {"[t]\nFILETYPE=FIXED\nFIELD1=A,CHAR,10,0,0\nFIELD2=B,CHAR,5,0,8\n", "overlaps field A"},
        {"[t]\nFILETYPE=FIXED\nFIELD1=A,CHAR,10,0,1048570\n", "past the largest record"},
        {"[t]\nFIELD1=A,CHAR,5\nFIELD2=a,CHAR,5\n", "field name a is given twice"},
        {"[t]\nFIELD0=A,CHAR,5\n", "start at 1"},
        {"[t]\nFIELDX=A,CHAR,5\n", "field number"},
        {"[t]\nSEPARATOR=\xA7\nFIELD1=A,CHAR,5\n", "must be ASCII"},
        {"[t]\nSEPARATOR=;\nDELIMITER=;\nFIELD1=A,CHAR,5\n", "are the same"},
    };
    // Each case must throw Error with code kErrBadFile, and the message must hold both the path
    // and the listed words. ADD_FAILURE is not fatal, so one case that parses does not stop the
    // rest.
    for (const auto &c : cases) {
        try {
            ParseAsciiSchema(c.text, "/data/bad.sch");
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const Error &e) {
            const std::string what = e.what();
            EXPECT_EQ(e.code(), kErrBadFile);
            EXPECT_NE(what.find("/data/bad.sch"), std::string::npos) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
    }
}

TEST(AsciiSchema, CharsetNames)
{
    const struct {
        const char *name;
        int codePage;
    } cases[] = {{"ascii", 437},    {"ANSIINTL", 1252}, {"ansi intl", 1252}, {"intl850", 850},
                 {"DB852HU0", 852}, {"cp1250", 1250},   {"1251", 1251},      {"DBWINUS0", 1252},
                 {"UTF-8", 65001},  {"hun852dc", 852}};
    for (const auto &c : cases) {
        // Each name must give its page. The name AsciiCharsetName returns for that page must also
        // give the same page back, even where several names share one page, as ANSIINTL, ansi intl
        // and DBWINUS0 share 1252.
        EXPECT_EQ(AsciiCodePageFromCharset(c.name).value_or(-1), c.codePage) << c.name;
        EXPECT_EQ(AsciiCodePageFromCharset(AsciiCharsetName(c.codePage)).value_or(-1), c.codePage);
    }
    // Unknown or empty names give an empty optional instead of throwing.
    EXPECT_FALSE(AsciiCodePageFromCharset("klingon"));
    EXPECT_FALSE(AsciiCodePageFromCharset(""));
}

TEST(AsciiSchema, FieldTypesOfDatasetFields)
{
    FieldDef memo;
    memo.name = "NOTE";
    memo.type = FieldType::ftMemo;
    // AsciiFieldSpecOf throws for a memo field. A currency field becomes Float with 4 decimals and
    // comes back as ftFloat, so its currency type is not kept.
    EXPECT_THROW(AsciiFieldSpecOf(memo), Error);
    FieldDef money;
    money.name = "PRICE";
    money.type = FieldType::ftCurrency;
    const AsciiFieldSpec fieldSpec = AsciiFieldSpecOf(money);
    EXPECT_EQ(fieldSpec.type, AsciiFieldType::Float);
    EXPECT_EQ(fieldSpec.decimals, 4);
    EXPECT_EQ(AsciiFieldDef(fieldSpec).type, FieldType::ftFloat);

    // A table cloned from an ASCII table keeps the types, widths and decimals of its fields.
    const AsciiFieldSpec specs[] = {{"A", AsciiFieldType::Char, 7},
                                    {"B", AsciiFieldType::Float, 12, 3},
                                    {"C", AsciiFieldType::Long, 9},
                                    {"D", AsciiFieldType::Number, 4},
                                    {"E", AsciiFieldType::TimeStamp, 19}};
    // For each of these types the trip through AsciiFieldDef and back keeps type, width and
    // decimals, including B's 3 decimals.
    for (const AsciiFieldSpec &s : specs) {
        const AsciiFieldSpec back = AsciiFieldSpecOf(AsciiFieldDef(s));
        EXPECT_EQ(back.type, s.type) << s.name;
        EXPECT_EQ(back.width, s.width) << s.name;
        EXPECT_EQ(back.decimals, s.decimals) << s.name;
    }
}
