// Index tags of .cdx, .mdx and .ndx files, orders by their key expressions, and the key
// expression language itself.
#include "dbf_test_util.h"

#include "engine/date_time.h"
#include "engine/dbf/dbf_bytes.h"
#include "engine/dbf/dbf_index.h"
#include "engine/dbf/dbf_key_expression.h"
#include "engine/dbf/dbf_maintenance.h"
#include "engine/dbf/dbf_table.h"
#include "engine/error.h"

#include <cstring>

namespace vellum::engine::test {
namespace {

// One expected tag: the fixture file, the tag's position in that file, and the name, key
// expression, candidate flag and FOR clause the tag must have.
struct TagCase {
    const char *file;
    std::size_t index;
    const char *name;
    const char *expression;
    bool candidate;
    const char *forExpression;
};

// An empty forExpression means the tag has no FOR clause. None of these fixture tags is
// descending.
TEST(DbfIndexTest, ReadsTagsOfCompoundIndexes)
{
    const TagCase cases[] = {
        {"contacts.CDX", 0, "CONTACT_ID", "contact_id", true, ""},
        {"contacts.CDX", 1, "TYPE_ID", "contact_type_id", false, ""},
        {"employees.cdx", 3, "PRIMARYKEY", "employeeid", true, ""},
        {"issue115.cdx", 0, "COD", "cod", true, ".NOT.DELETED()"},
        {"setup.CDX", 0, "KEY_NAME", "key_name", true, ""},
    };
    for (const TagCase &c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<DbfIndexTag> tags = ReadCdxTags(DbfFixture(c.file));
        // Asserting first keeps tags[c.index] from reading past the end when a file has fewer
        // tags.
        ASSERT_GT(tags.size(), c.index);
        const DbfIndexTag &tag = tags[c.index];
        EXPECT_EQ(tag.name, c.name);
        EXPECT_EQ(tag.expression, c.expression);
        EXPECT_EQ(tag.candidate, c.candidate);
        EXPECT_FALSE(tag.descending);
        EXPECT_EQ(tag.forExpression, c.forExpression);
    }
}

TEST(DbfIndexTest, OrdersByATagsKeyExpression)
{
    DbfDataset ds;
    ds.SetFileName(DbfFixture("contacts.dbf"));
    ds.SetReadOnly(true);
    ds.Open();
    // TYPE_ID's key names the field by the long name of a database container.
    ds.SetIndexName("TYPE_ID");
    // Ordered by TYPE_ID, the records come out as 2, 4, 5, 1, 3. An empty index name then returns
    // the physical order 1 to 5.
    EXPECT_EQ(Column(ds, "CONTACT_ID"), (std::vector<std::string>{"2", "4", "5", "1", "3"}));
    ds.SetIndexName("");
    EXPECT_EQ(Column(ds, "CONTACT_ID"), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    // The dataset lists both tags as index definitions. The first, keyed on contact_id, is
    // reported as primary.
    const std::vector<IndexDef> defs = ds.IndexDefs();
    ASSERT_EQ(defs.size(), 2u);
    EXPECT_TRUE(defs[0].primary);
    EXPECT_EQ(defs[0].FieldsText(), "CONTACT_ID");
}

TEST(DbfIndexTest, ADamagedIndexFileNamesItselfAndLeavesTheTableReadable)
{
    TempFolder dir;
    const std::string path = dir.Copy("setup.dbf");
    // Keeping only the first 1100 bytes of the fixture damages the index file.
    WriteBytes(dir.File("setup.CDX"), ReadBytes(DbfFixture("setup.CDX")).substr(0, 1100));
    try {
        ReadCdxTags(dir.File("setup.CDX"));
        ADD_FAILURE() << "no error";
    } catch (const Error &e) {
        EXPECT_NE(std::string(e.what()).find("setup.CDX"), std::string::npos) << e.what();
    }
    // Opening the table still works after the failure. It gives its 3 records with no index
    // definitions, and the damage is reported as a warning instead of an error.
    DbfDataset ds;
    ds.SetFileName(path);
    ds.SetReadOnly(true);
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_TRUE(ds.IndexDefs().empty());
    EXPECT_FALSE(ds.Warnings().empty());
}

TEST(DbfIndexTest, ReadsTheTagTableOfAMultipleIndex)
{
    // A production index as dBASE IV lays it out: header, tag table at 544, tag headers on
    // 512-byte pages.
    std::string mdx(2048, '\0');
    mdx[0] = 2;
    mdx[25] = 48; // tag table entries
    mdx[26] = 32; // entry length
    PutLE16(mdx, 28, 2);
    const char *names[] = {"NAME", "CITYNAME"};
    const char *expressions[] = {"UPPER(NAME)", "CITY+NAME"};
    // The first tag gets 0x08 | 0x40 and the second 0x10. The checks below read the first as
    // descending and unique and the second as neither.
    const std::uint8_t formats[] = {0x08 | 0x40, 0x10};
    for (int i = 0; i < 2; ++i) {
        // Entry i of the tag table starts at 544 + i * 32, for example 576 for the second tag. Its
        // first four bytes give the page of the tag header, the name starts at byte 4, and the key
        // type 'C' sits at byte 20.
        const std::size_t entry = 544 + static_cast<std::size_t>(i) * 32;
        PutLE32(mdx, entry, static_cast<std::uint32_t>(2 + i)); // header page
        mdx.replace(entry + 4, std::strlen(names[i]), names[i]);
        mdx[entry + 20] = 'C';
        // Header page 2 + i lies at (2 + i) * 512, which is 1024 or 1536, inside the 2048-byte
        // buffer. The format byte is at +8 and the key expression at +24.
        const std::size_t header = static_cast<std::size_t>(2 + i) * 512;
        mdx[header + 8] = static_cast<char>(formats[i]);
        mdx.replace(header + 24, std::strlen(expressions[i]), expressions[i]);
    }
    TempFolder dir;
    WriteBytes(dir.File("t.mdx"), mdx);
    const std::vector<DbfIndexTag> tags = ReadMdxTags(dir.File("t.mdx"));
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].name, "NAME");
    EXPECT_EQ(tags[0].expression, "UPPER(NAME)");
    EXPECT_TRUE(tags[0].descending);
    EXPECT_TRUE(tags[0].unique);
    EXPECT_EQ(tags[1].expression, "CITY+NAME");
    EXPECT_FALSE(tags[1].descending || tags[1].unique);

    // 60 is more than the 48 entries set at byte 25. 544 + 60 * 32 = 2464 also runs past the 2048
    // bytes of the file.
    PutLE16(mdx, 28, 60); // more tags than the table holds
    WriteBytes(dir.File("bad.mdx"), mdx);
    EXPECT_THROW(ReadMdxTags(dir.File("bad.mdx")), Error);

    std::string ndx(512, '\0');
    ndx.replace(24, 9, "name+city");
    ndx[22] = 1;
    WriteBytes(dir.File("single.ndx"), ndx);
    // A .ndx holds one tag, named after the file without its extension. The expression is read
    // from byte 24, and byte 22 set to 1 is read as unique.
    const DbfIndexTag single = ReadNdxTag(dir.File("single.ndx"));
    EXPECT_EQ(single.name, "single");
    EXPECT_EQ(single.expression, "name+city");
    EXPECT_TRUE(single.unique);

    // A single index orders the table it belongs to by its key.
    const std::string people = dir.Copy("people.dbf");
    // Writing 20 bytes covers the old 9-byte expression and pads the rest with zeros, so no tail
    // of name+city survives after the new key.
    ndx.replace(24, 20, std::string("dtos(birthdate)") + std::string(5, '\0'));
    WriteBytes(dir.File("byborn.ndx"), ndx);
    DbfDataset ds;
    ds.SetFileName(people);
    ds.SetReadOnly(true);
    ds.Open();
    // OpenIndexFile attaches the extra index, and SetIndexName then selects it by the name taken
    // from its file.
    ds.OpenIndexFile(dir.File("byborn.ndx"));
    ds.SetIndexName("byborn");
    EXPECT_EQ(Column(ds, "NAME"), (std::vector<std::string>{"Bob", "Alice"}));
}

// An expression and the exact key text it must produce for the one record below.
struct KeyCase {
    const char *expression;
    const char *key;
};

TEST(DbfKeyExpressionTest, EvaluatesTheCommonFunctions)
{
    TempFolder dir;
    const std::string path = dir.File("k.dbf");
    DbfTable::Create(path, DbfFlavor::DBase4,
                     {{"NAME", 'C', 10}, {"CITY", 'C', 8}, {"BORN", 'D'}, {"SALARY", 'N', 8, 2}},
                     1250);
    DbfTable table;
    DbfOpenOptions writable;
    writable.readOnly = false;
    table.Open(path, writable);
    table.AppendRecord({DbfValue::Text("Smith"), DbfValue::Text("Paris"),
                        DbfValue::Date(static_cast<double>(DbfDaysFromCivil(1980, 5, 17))),
                        DbfValue::Float(1234.75)});
    // NAME is C(10) and CITY is C(8). NAME-CITY moves NAME's trailing spaces to the end, giving 5
    // + 5 + 8 = 18 characters. STR with no width gives 10 characters and no decimals, so 1234.75
    // rounds to 1235, and a width of 3 is too small, giving stars. SUBSTR(NAME,4) runs to the end
    // of the padded field. The people-> prefix evaluates like NAME alone.
    const KeyCase cases[] = {
        {"NAME", "Smith     "},
        {"upper(name)", "SMITH     "},
        {"LOWER(CITY)", "paris   "},
        {"NAME+CITY", "Smith     Paris   "},
        {"NAME-CITY", "SmithParis        "},
        {"TRIM(NAME)+'/'+CITY", "Smith/Paris   "},
        {"DTOS(BORN)", "19800517"},
        {"STR(SALARY,10,2)", "   1234.75"},
        {"STR(SALARY)", "      1235"},
        {"STR(SALARY,3)", "***"},
        {"SUBSTR(NAME,2,3)", "mit"},
        {"SUBSTR(NAME,4)", "th     "},
        {"LEFT(CITY,2)", "Pa"},
        {"RIGHT(TRIM(NAME),2)", "th"},
        {"ALLTRIM(\"  x  \")", "x"},
        {"LTRIM(\"  x \")", "x "},
        {"people->NAME", "Smith     "},
        {"DTOS(BORN)+UPPER(NAME)", "19800517SMITH     "},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.expression);
        const DbfKeyExpression key(c.expression, table);
        // Evaluate returns a value whose text member s holds the key.
        EXPECT_EQ(key.Evaluate(table.RecordBytes(0)).s, c.key);
    }
    // An unknown function, an unknown field, a missing parenthesis, a missing argument, a dangling
    // operator and an unclosed string must each throw at construction, with the expression quoted
    // in the message.
    for (const char *bad : {"FOO(NAME)", "NOSUCH", "UPPER(NAME", "LEFT(NAME)", "NAME+", "'x"}) {
        SCOPED_TRACE(bad);
        try {
            DbfKeyExpression key(bad, table);
            ADD_FAILURE() << "no error";
        } catch (const Error &e) {
            EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
        }
    }
}

// A FOR clause and whether it must hold for the one record.
struct ForCase {
    const char *expression;
    bool result;
};

TEST(DbfKeyExpressionTest, EvaluatesForClauses)
{
    TempFolder dir;
    const std::string path = dir.File("f.dbf");
    DbfTable::Create(path, DbfFlavor::DBase4,
                     {{"NAME", 'C', 10}, {"CITY", 'C', 8}, {"BORN", 'D'}, {"SALARY", 'N', 8, 2}},
                     1250);
    DbfTable table;
    DbfOpenOptions writable;
    writable.readOnly = false;
    table.Open(path, writable);
    table.AppendRecord({DbfValue::Text("Smith"), DbfValue::Text("Paris"),
                        DbfValue::Date(static_cast<double>(DbfDaysFromCivil(1980, 5, 17))),
                        DbfValue::Float(1234.75)});
    // = compares only as far as the right side, so 'Smi' matches. == needs the whole value, yet
    // still accepts 'Smith' against the padded field. <>, # and != all mean not equal, and $ tests
    // whether the left text occurs in the right. Operators work in any case and without spaces. A
    // value that is not logical counts as false.
    const ForCase cases[] = {
        {"SALARY > 1000", true},
        {"SALARY >= 1234.75 .AND. SALARY <= 1234.75", true},
        {"SALARY < 1000 .OR. SALARY = 1", false},
        {"NAME = 'Smi'", true}, // a prefix is equal unless compared with ==
        {"NAME == 'Smi'", false},
        {"NAME == 'Smith'", true},
        {"NAME <> 'Smith' .OR. CITY # 'Paris'", false},
        {"NAME != 'Jones'", true},
        {"'mit' $ NAME", true},
        {".NOT. DELETED()", true},
        {"!DELETED() .and. .t.", true},
        {".NOT.(CITY = 'Lon') .AND. UPPER(NAME) = 'SMITH'", true},
        {"NAME='Smith'.AND.CITY='Paris'", true},
        {"people.NAME = 'Smith'", true},
        {"DTOS(BORN) > '1979'", true},
        {"EMPTY(CITY)", false},
        {"IIF(SALARY > 0, .T., .F.)", true},
        {"SALARY", false}, // not a logical value
    };
    for (const ForCase &c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(DbfKeyExpression(c.expression, table).IsTrueFor(table.RecordBytes(0)), c.result);
    }
    table.SetDeleted(0, true);
    // Once the record is marked deleted, DELETED() sees the flag in the record bytes and the
    // clause turns false.
    EXPECT_FALSE(DbfKeyExpression(".NOT.DELETED()", table).IsTrueFor(table.RecordBytes(0)));
    // Incomplete or doubled operators must be rejected when the expression is built, not when it
    // is evaluated.
    for (const char *bad : {"NAME >", "NAME = 'a' .AND.", ".NOT.", "NAME = = 'a'"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(DbfKeyExpression(bad, table), Error);
    }
}

TEST(DbfKeyExpressionTest, OrdersNumbersAndDatesByValueAndNullsFirst)
{
    TempFolder dir;
    const std::string path = dir.File("n.dbf");
    DbfTable::Create(path, DbfFlavor::DBase3, {{"N", 'N', 6, 1}, {"D", 'D'}}, 1250);
    DbfTable table;
    DbfOpenOptions writable;
    writable.readOnly = false;
    table.Open(path, writable);
    for (const double n : {10.5, -2.0, 3.0})
        table.AppendRecord({DbfValue::Float(n), DbfValue::Date(n * 1000)});
    table.AppendRecord({DbfValue::Null(), DbfValue::Null()});
    for (const char *expression : {"N", "D"}) {
        SCOPED_TRACE(expression);
        const DbfKeyExpression key(expression, table);
        // N holds 10.5, -2, 3 and null in records 0 to 3, and D holds the same values times 1000.
        // With the third argument false, the null comes first and the values follow by size, not
        // by text: 3, 1 (-2), 2 (3), 0 (10.5). With it true, the whole order reverses and the null
        // comes last.
        EXPECT_EQ(DbfOrderByKey(table, key, false, true), (std::vector<std::uint32_t>{3, 1, 2, 0}));
        EXPECT_EQ(DbfOrderByKey(table, key, true, true), (std::vector<std::uint32_t>{0, 2, 1, 3}));
    }
}

} // namespace
} // namespace vellum::engine::test
