// The shared view cases of the SQL push-down tests.
#include "push_down_cases.h"

#include "engine/sql/sql_text.h"

#include <gtest/gtest.h>

namespace vellum::engine::test {

namespace {

// Splits the text at each comma; a leading '-' marks that field descending and is cut off, and the
// case flag goes to every field. For example, "-name,amount" gives name descending, then amount
// ascending. Empty text gives no fields.
std::vector<OrderField> ParseOrder(const std::string &text, bool ci)
{
    std::vector<OrderField> order;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string name = text.substr(start, end - start);
        const bool desc = name.front() == '-';
        order.push_back(OrderField{desc ? name.substr(1) : name, desc, ci});
        start = end + 1;
    }
    return order;
}

// Reads a row by its 0-based index through ValueAt, without moving the cursor. It writes each
// field followed by "|", the same form as CurrentRow, so random reads and cursor reads compare as
// plain strings.
std::string RowAt(const Dataset &d, std::int64_t row)
{
    std::string text;
    for (int i = 0; i < d.FieldCount(); ++i)
        text += d.ValueAt(row, i).ToText() + "|";
    return text;
}

// Rows read out of order: far ones first, then back and across window edges.
constexpr std::int64_t kFarRows[] = {1400, 3, 1499, 700, 256, 255, 1023, 1024, 511};

// The six order-only cases that open ViewCases: no filter and no range, with nulls and duplicates
// in name.
const ViewCase kOrderedViews[] = {
    {"name", "", false, {}, {}},         {"-name", "", false, {}, {}},
    {"name", "", true, {}, {}},          {"-name,amount", "", true, {}, {}},
    {"-amount,name", "", false, {}, {}}, {"flag,-id", "", false, {}, {}},
};

} // namespace

// Built once on first use. Each case is order, filter, case flag, low and high. The names hold '_'
// and '%', which SQL LIKE treats as wildcards, and letters outside ASCII, so the filters on them
// check that a view done in the database matches the client's. The last five cases have range
// bounds, one value for each leading field of their order.
const std::vector<ViewCase> &ViewCases()
{
    static const std::vector<ViewCase> cases = {
        {"name", "", false, {}, {}},
        {"-name", "", false, {}, {}},
        {"name", "", true, {}, {}},
        {"-name,amount", "", true, {}, {}},
        {"-amount,name", "", false, {}, {}},
        {"flag,-id", "", false, {}, {}},
        {"part,name", "", false, {}, {}},
        {"", "name = 'Smith1'", false, {}, {}},
        {"", "name = 'smith1'", true, {}, {}},
        {"", "name <> 'Baker2'", false, {}, {}},
        {"", "name < 'B'", false, {}, {}},
        {"", "name = 'Sm*'", false, {}, {}},
        {"", "name = '_u*'", false, {}, {}},
        {"", "name = '5%*'", false, {}, {}},
        {"", "name = '50%_off3'", false, {}, {}},
        {"", "name <> 'Sm*' and amount > 10", false, {}, {}},
        {"", "name >= 'É*' or name <= 'Ad*'", false, {}, {}},
        {"", "name = 'élan2'", false, {}, {}},
        {"", "name = 'élan2'", true, {}, {}},
        {"", "name = 'ÉLAN2'", true, {}, {}},
        {"", "name > 'ωmega'", true, {}, {}},
        {"", "name >= 'E' and name < 'F'", true, {}, {}},
        {"", "name is null or not (amount >= 5.5)", false, {}, {}},
        {"", "amount <> 12", false, {}, {}},
        {"", "amount >= -3 and amount < 7.25", false, {}, {}},
        {"", "flag = true and id < 900", false, {}, {}},
        {"", "amount * 2 > 30 and name = 'Adams*'", false, {}, {}},
        {"", "name > 'b*'", true, {}, {}},
        {"name", "", false, {Value::Str("Baker")}, {Value::Str("Smith2")}},
        {"-name", "", false, {Value::Str("smith")}, {Value()}},
        {"amount,name", "flag = false", false, {Value::Float(5)}, {Value::Float(20)}},
        {"name", "", true, {Value::Str("ADAMS")}, {Value::Str("BAKER9")}},
        {"name", "", true, {Value::Str("élan")}, {Value::Str("ΩMEGA")}},
    };
    return cases;
}

// Tables with a single key, a composite key and no key. The key text is pasted as it stands into
// CREATE TABLE, and an empty text adds no PRIMARY KEY clause.
const std::vector<CaseTable> &CaseTables()
{
    static const std::vector<CaseTable> tables = {
        {"people", "id"}, {"parts", "part, id"}, {"loose", ""}};
    return tables;
}

// Drops the table first, so each call starts from an empty table of the same shape.
void CreateCaseTable(SqlConnection &db, const CaseTable &table)
{
    const std::string name = QuoteIdentifier(table.name);
    db.Execute("DROP TABLE IF EXISTS " + name);
    db.Execute("CREATE TABLE " + name +
               " (id INTEGER NOT NULL, part INTEGER NOT NULL, name TEXT, "
               "amount DOUBLE PRECISION, flag BOOLEAN" +
               (*table.primaryKey ? std::string(", PRIMARY KEY (") + table.primaryKey + ")" : "") +
               ")");
    const char *names[] = {"Smith", "smith", "Baker",   "_under", "Élan",  "élan",
                           "Adams", "",      "50%_off", "ωmega",  "ΩMEGA", "eLaN"};
    // The count of entries in names, which is 12.
    constexpr int kNames = sizeof names / sizeof names[0];
    // The columns match the order of each Add. Row i gets id i*3, plus 1 when i%7 is 0 (i=7 gives
    // 22, i=8 gives 24); part i%3; a null name when i%11 is 0, else names[i%12] and the digit i%5
    // (i=13 gives "smith3"); a null amount when i%13 is 0, else (i*37%101)/4.0-5 (i=1 gives 4.25);
    // and flag true for even i.
    auto bulk = db.BeginBulkInsert(table.name, {"id", "part", "name", "amount", "flag"});
    // Ids with gaps, so that paging cannot count on dense keys; ids unique in every table.
    for (int i = 0; i < 1500; ++i)
        bulk->Add({Value::Int(i * 3 + (i % 7 == 0 ? 1 : 0)), Value::Int(i % 3),
                   i % 11 == 0 ? Value()
                               : Value::Str(std::string(names[i % kNames]) + std::to_string(i % 5)),
                   i % 13 == 0 ? Value() : Value::Float((i * 37 % 101) / 4.0 - 5),
                   Value::Bool(i % 2 == 0)});
    // Without Finish, the rows of a bulk insert are dropped when it is destroyed, as the SQLite
    // tests show.
    bulk->Finish();
}

// The table is closed, push-down is set and the table is reopened, so the setting is in place
// before the order, range and filter are applied. The order is set before the range, whose bounds
// follow the order's leading fields. The filter options are set before the filter text, and
// filtering is turned on last.
std::unique_ptr<QueryDataset> OpenView(SqlConnection &db, const std::string &table,
                                       const ViewCase &c, bool pushDown)
{
    auto d = db.OpenTable(table);
    d->Close();
    d->SetPushDown(pushDown);
    d->Open();
    if (*c.order)
        d->SetOrder(ParseOrder(c.order, c.caseInsensitive));
    // A range is set only when either bound holds values.
    if (!c.low.empty() || !c.high.empty())
        d->SetRange(c.low, c.high);
    if (*c.filter) {
        d->SetFilterOptions({c.caseInsensitive, false});
        d->SetFilter(c.filter);
        d->SetFiltered(true);
    }
    return d;
}

// Reads the record under the cursor, in the "|" form of RowAt.
std::string CurrentRow(const Dataset &d)
{
    std::string row;
    for (int i = 0; i < d.FieldCount(); ++i)
        row += d.FieldValue(i).ToText() + "|";
    return row;
}

// Leaves the cursor at Eof.
std::vector<std::string> Walk(Dataset &d)
{
    std::vector<std::string> rows;
    for (d.First(); !d.Eof(); d.Next())
        rows.push_back(CurrentRow(d));
    return rows;
}

// The view with push-down off is the reference. The pushed view must give the same walk, count and
// random reads.
void ExpectViewsAgree(SqlConnection &db, const std::string &table)
{
    for (const ViewCase &c : ViewCases()) {
        SCOPED_TRACE(table + ": order '" + c.order + "' filter '" + c.filter + "'" +
                     (c.caseInsensitive ? " ci" : ""));
        auto pushed = OpenView(db, table, c, true);
        auto client = OpenView(db, table, c, false);
        const std::vector<std::string> expected = Walk(*client);
        EXPECT_EQ(Walk(*pushed), expected);
        // An assert, because the loop below indexes expected by the pushed view's row count, and a
        // mismatch would read past its end.
        ASSERT_EQ(pushed->RecordCount(), static_cast<std::int64_t>(expected.size()));
        // Rows read without the cursor, backwards, are the rows of the walk.
        for (std::int64_t row = pushed->RecordCount() - 1; row >= 0; --row)
            ASSERT_EQ(RowAt(*pushed, row), expected[static_cast<std::size_t>(row)])
                << "row " << row;
    }
}

// The reference is a plain query ordered by the table's key, read record by record.
void ExpectFarRows(SqlConnection &db, const CaseTable &table)
{
    const std::string name = QuoteIdentifier(table.name);
    // The order of a table without a key is the order its rows were added in: by id.
    const std::string keyOrder = *table.primaryKey ? table.primaryKey : "id";
    for (const bool dense : {false, true}) {
        SCOPED_TRACE(dense ? "dense ids" : "sparse ids");
        // The second pass replaces every row with ids 10 to 3009, which is 3000 rows, all in part
        // 0, so the composite key also orders them by id and row 1499 still exists.
        if (dense) {
            db.Execute("DELETE FROM " + name);
            db.Execute("WITH RECURSIVE s(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM s "
                       "WHERE i < 3009) INSERT INTO " +
                       name + " (id, part, name) SELECT i, 0, 'n' || i FROM s");
        }
        auto d = db.OpenTable(table.name);
        auto reference = db.NewQuery("SELECT * FROM " + name + " ORDER BY " + keyOrder);
        reference->Open();
        ASSERT_EQ(d->RecordCount(), reference->RecordCount());
        for (const std::int64_t row : kFarRows) {
            // RecNo counts from 1 and ValueAt from 0, so row 1400 is record 1401.
            d->SetRecNo(row + 1);
            reference->SetRecNo(row + 1);
            // Field 0 is id and field 2 is name. The id comes from the cursor, and the name is
            // read at random through ValueAt.
            EXPECT_EQ(d->FieldValue(0), reference->FieldValue(0)) << "row " << row;
            EXPECT_EQ(d->ValueAt(row, 2), reference->FieldValue(2)) << "row " << row;
        }
        // Ordered views (nulls and duplicates in name, ties broken by the key): far rows read
        // first, before any row near them, equal the rows of the view done on the client.
        for (const ViewCase &c : kOrderedViews) {
            // No walk comes first, so the far rows are the first reads of each view.
            SCOPED_TRACE(std::string("order '") + c.order + "'" + (c.caseInsensitive ? " ci" : ""));
            auto pushed = OpenView(db, table.name, c, true);
            auto client = OpenView(db, table.name, c, false);
            for (const std::int64_t row : kFarRows)
                EXPECT_EQ(RowAt(*pushed, row), RowAt(*client, row)) << "row " << row;
            // The count is compared after the reads, so counting cannot have loaded the rows near
            // them.
            EXPECT_EQ(pushed->RecordCount(), client->RecordCount());
        }
    }
}

// Positions at record 600, then inserts two rows with ids -1 and -2, part -1, names '' and NULL,
// and amounts 1e9 and 2e9. These sort first by key, by name and by -amount, so the record moves to
// 602.
void ExpectBookmarksSurviveRefresh(SqlConnection &db, const std::string &table)
{
    const std::string name = QuoteIdentifier(table);
    for (const char *order : {"", "name", "-amount,name"}) {
        SCOPED_TRACE(table + " ordered by '" + order + "'");
        auto d = OpenView(db, table, ViewCase{order, "", false, {}, {}}, true);
        d->SetRecNo(600);
        const Bookmark mark = d->GetBookmark();
        const std::string row = CurrentRow(*d);
        // Rows added behind the dataset's back, before the record in every order. (Through
        // the same connection: a result read part way holds SQLite's read lock.)
        db.Execute("INSERT INTO " + name +
                   " (id, part, name, amount) VALUES (-1, -1, '', 1e9), (-2, -1, NULL, 2e9)");
        // Refresh keeps the cursor on the same record, even though its number has changed.
        d->Refresh();
        EXPECT_EQ(CurrentRow(*d), row);
        // The cursor moves away first, so GotoBookmark has to find the record again.
        d->First();
        d->GotoBookmark(mark);
        EXPECT_EQ(CurrentRow(*d), row);
        EXPECT_EQ(d->RecNo(), 602);
        // The dataset is dropped before the delete. Removing the negative ids gives the next order
        // the same rows as before.
        d.reset();
        db.Execute("DELETE FROM " + name + " WHERE id < 0");
    }
}

} // namespace vellum::engine::test
