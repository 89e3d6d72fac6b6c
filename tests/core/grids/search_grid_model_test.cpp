// The search grid's state machine on real tables: a dBASE table, a CSV file and SQLite
// tables and queries made in a temporary folder.
#include "common/temp_folder.h"
#include "core/grids/search_grid_model.h"
#include "engine/dbf/dbf_dataset.h"
#include "engine/dbf/dbf_table.h"
#include "engine/memory_dataset.h"
#include "engine/sql/query_dataset.h"
#include "engine/sql/sqlite_connection.h"
#include "engine/text/delimited_text_dataset.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

using namespace vellum;
using core::SearchGridModel;
using core::TLxGridState;
using engine::Value;

namespace {

// Drives SearchGridModel, the read-only grid's search and filter state machine, over the same
// seven people held as a dBASE file, a CSV file and a SQLite table, and as SQLite queries whose
// SQL text the model rewrites. Grid wires the model up as a grid frame would, records state
// changes and errors, and feeds keys with explicit millisecond times, so pauses in typing and Tick
// calls decide when a search runs. A table is narrowed through its filter text and a query by
// WHERE and ORDER BY lines added to its SQL; each step leaves a past state to return to, and
// Escape brings back the origin.
struct Person {
    const char *name;
    double amount;
};
// Mixed-case names, a quote in O'Brien and a name made of a quote, a semicolon, comment dashes and
// a double quote test that search and filter texts stay literals; amounts 12, 15 and 18 make the
// range 12-18 pick Abbot, Smith and O'Brien.
const Person kPeople[] = {{"Smith", 15},   {"baker", 25},  {"Abbot", 12},  {"abbey", 30},
                          {"O'Brien", 18}, {"Smythe", 40}, {"x'; --\"", 5}};

void MakeDbf(const std::string &path)
{
    engine::DbfTable::Create(path, engine::DbfFlavor::DBase3,
                             {{"NAME", 'C', 20}, {"AMOUNT", 'N', 10, 2}}, 1252);
    engine::DbfDataset ds;
    ds.SetFileName(path);
    ds.Open();
    for (const Person &p : kPeople) {
        ds.Append();
        ds.FieldByName("NAME").SetAsString(p.name);
        ds.FieldByName("AMOUNT").SetAsFloat(p.amount);
        ds.Post();
    }
}

std::unique_ptr<engine::SqliteConnection> MakeSqlite(const std::string &path)
{
    auto db = std::make_unique<engine::SqliteConnection>(
        engine::Alias{"t", {{"DRIVER", "SQLITE"}, {"DATABASE", path}}});
    db->Connect();
    db->Execute("CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(20), amount NUMERIC)");
    // Rows go in through bound parameters, so the hostile name is stored just as it is.
    for (const Person &p : kPeople)
        db->Execute("INSERT INTO people (name, amount) VALUES (?, ?)",
                    {Value::Str(p.name), Value::Float(p.amount)});
    return db;
}

// The search model over a dataset, switched on as a read-only grid's frame does.
struct Grid {
    SearchGridModel model;
    std::vector<TLxGridState> states;
    std::vector<std::string> errors;

    explicit Grid(engine::Dataset &ds)
    {
        model.OnGridStateChange = [this](TLxGridState s) { states.push_back(s); };
        model.OnError = [this](const std::string &e) { errors.push_back(e); };
        model.SetDataset(&ds);
        model.SetGridReadOnly(true);
        model.SetSearchMode(true);
    }
    void Column(const char *name)
    {
        engine::Field &field = model.Dataset()->FieldByName(name);
        model.SelectSearchColumn(field.Index(), field);
    }
    // Each key is stamped step ms after the one before; with the default 100 ms all keys count as
    // one burst of typing.
    void Type(const std::string &text, std::int64_t &now, std::int64_t step = 100)
    {
        for (const char c : text) {
            model.KeyPress(static_cast<unsigned char>(c), now);
            now += step;
        }
    }
    // Ctrl+S opens the filter state, the typed text becomes the filter and a second Ctrl+S applies
    // it; both presses must report being handled.
    void Filter(const std::string &text)
    {
        std::int64_t now = 0;
        EXPECT_TRUE(model.CtrlS());
        EXPECT_EQ(model.GridState(), TLxGridState::AgsFilter);
        Type(text, now);
        EXPECT_TRUE(model.CtrlS());
    }
    std::vector<std::string> Captions() const
    {
        std::vector<std::string> out;
        for (const auto &item : model.PastStates())
            out.push_back(item.caption);
        return out;
    }
};

std::vector<std::string> Names(engine::Dataset &ds)
{
    std::vector<std::string> out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out.push_back(ds.FieldByName("NAME").AsString());
    return out;
}

// One fixture for three sources; the SQLite table names its columns in lower case, hence NameField
// and AmountField.
class SearchGridTable : public ::testing::TestWithParam<const char *> {
protected:
    test::TempFolder dir;
    std::unique_ptr<engine::SqliteConnection> db;
    std::unique_ptr<engine::Dataset> ds;

    void SetUp() override
    {
        const std::string kind = GetParam();
        if (kind == "dbf") {
            MakeDbf(dir.Path("people.dbf"));
            auto dbf = std::make_unique<engine::DbfDataset>();
            dbf->SetFileName(dir.Path("people.dbf"));
            ds = std::move(dbf);
        } else if (kind == "csv") {
            std::ofstream out(dir.Path("people.csv"));
            out << "NAME,AMOUNT\n";
            for (const Person &p : kPeople) {
                std::string name = p.name;
                // A name holding a comma or double quote is put in double quotes with inner quotes
                // doubled, so the CSV reader gets it back whole.
                if (name.find_first_of(",\"") != std::string::npos) {
                    std::string quoted = "\"";
                    for (const char c : name)
                        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
                    name = quoted + "\"";
                }
                out << name << ',' << p.amount << '\n';
            }
            out.close();
            auto csv = std::make_unique<engine::TSdfDataSet>();
            csv->SetFileName(dir.Path("people.csv"));
            csv->SetDelimiter(',');
            csv->SetFirstLineAsSchema(true);
            ds = std::move(csv);
        } else {
            db = MakeSqlite(dir.Path("people.db"));
            ds = db->OpenTable("people");
        }
        // Open is called only on a dataset that is not already active.
        if (!ds->Active())
            ds->Open();
    }
    const char *NameField() const { return std::string(GetParam()) == "sqlite" ? "name" : "NAME"; }
    const char *AmountField() const
    {
        return std::string(GetParam()) == "sqlite" ? "amount" : "AMOUNT";
    }
};

} // namespace

TEST_P(SearchGridTable, TypingSearchesAfterAPauseOnTheFirstRecordBeginningWithTheText)
{
    Grid grid(*ds);
    grid.Column(NameField());
    std::int64_t now = 10'000;
    grid.Type("AB", now);
    EXPECT_EQ(grid.model.GridState(), TLxGridState::AgsSearch);
    EXPECT_EQ(grid.model.SearchText(), "AB");
    EXPECT_EQ(ds->RecNo(), 1); // nothing yet: the typing has not paused
    // The last key came 100 ms before now: a Tick 600 ms after it does nothing, one 1100 ms after
    // it runs the pending search.
    grid.model.Tick(now + 500);
    EXPECT_EQ(ds->RecNo(), 1);
    grid.model.Tick(now + 1000);
    EXPECT_FALSE(grid.model.SearchPending());
    // Ordered by the name (Abbot, O'Brien, Smith, Smythe, abbey, baker, ...), on the first
    // name that begins with the text in any case.
    EXPECT_EQ(ds->FieldByName(NameField()).AsString(), "Abbot");
    EXPECT_EQ(ds->RecNo(), 1);

    // A key after a pause of more than a second searches at once; Backspace only edits.
    grid.model.KeyPress('b', now + 2000);
    EXPECT_EQ(ds->FieldByName(NameField()).AsString(), "Abbot");
    // 'E' comes 1100 ms after 'b', so it searches at once for ABbE, and abbey is the first name
    // beginning with it in any case.
    grid.model.KeyPress('E', now + 3100);
    EXPECT_EQ(ds->FieldByName(NameField()).AsString(), "abbey");
    grid.model.KeyPress(8, now + 3200);
    EXPECT_EQ(grid.model.SearchText(), "ABb");

    // 32 characters or more are not searched: the record stays.
    grid.model.KeyPress(27, now + 2200);
    EXPECT_EQ(grid.model.GridState(), TLxGridState::AgsNotOrigin); // ordered now
    std::int64_t later = now + 5000;
    // 32 keys 1 ms apart make one burst, and the Tick 2000 ms later finds a text too long to
    // search.
    grid.Type(std::string(32, 'S'), later, 1);
    grid.model.Tick(later + 2000);
    EXPECT_EQ(ds->FieldByName(NameField()).AsString(), "abbey");
    EXPECT_TRUE(grid.errors.empty());
}

TEST_P(SearchGridTable, FiltersAccumulateAndEscapeRestoresTheOrigin)
{
    Grid grid(*ds);
    const std::string amount = AmountField(), name = NameField();
    grid.Column(AmountField());
    grid.Filter("12-18");
    // On a table the range becomes two comparisons joined by 'and', each bound ending in '*';
    // amounts 15, 12 and 18 fall inside.
    EXPECT_EQ(ds->Filter(), "(" + amount + ">='12*' and " + amount + "<='18*')");
    EXPECT_EQ(Names(*ds), (std::vector<std::string>{"Smith", "Abbot", "O'Brien"}));
    EXPECT_EQ(grid.model.GridState(), TLxGridState::AgsNotOrigin);
    EXPECT_EQ(grid.model.SearchText(), "12-18"); // stays shown

    grid.Column(NameField());
    grid.Filter("O'B");
    // The second filter is joined to the first by 'and', and the quote in O'B is doubled.
    EXPECT_EQ(ds->Filter(),
              "(" + amount + ">='12*' and " + amount + "<='18*') and (" + name + "='O''B*')");
    EXPECT_EQ(Names(*ds), (std::vector<std::string>{"O'Brien"}));
    // Each past state has a caption with a leading space: the origin, then one per filter with its
    // column and text.
    EXPECT_EQ(grid.Captions(),
              (std::vector<std::string>{" Origin", " Filter: " + amount + " (12-18)",
                                        " Filter: " + name + " (O'B)"}));
    // Back to the first filter through its past state, then to the origin by Escape.
    grid.model.ChoosePastState(1);
    EXPECT_EQ(Names(*ds).size(), 3U);
    // Escape from there returns to browsing: the filter is gone and only the origin state remains.
    grid.model.KeyPress(27, 0);
    EXPECT_EQ(grid.model.GridState(), TLxGridState::AgsBrowse);
    EXPECT_FALSE(ds->Filtered());
    EXPECT_EQ(Names(*ds).size(), std::size(kPeople));
    EXPECT_EQ(grid.Captions(), (std::vector<std::string>{" Origin"}));
    EXPECT_TRUE(grid.errors.empty());
}

TEST_P(SearchGridTable, CtrlClicksOrderByColumnsAscendingAndDescending)
{
    Grid grid(*ds);
    engine::Field &amount = ds->FieldByName(AmountField());
    engine::Field &nameField = ds->FieldByName(NameField());
    // Each Ctrl+click moves a column on from None to Ascending to Descending; nothing is applied
    // until CtrlReleased, which also clears the pending columns.
    EXPECT_EQ(grid.model.ToggleOrderColumn(0, nameField), core::OrderMark::Ascending);
    EXPECT_EQ(grid.model.ToggleOrderColumn(0, nameField), core::OrderMark::Descending);
    EXPECT_EQ(grid.model.ToggleOrderColumn(1, amount), core::OrderMark::Ascending);
    grid.model.CtrlReleased();
    EXPECT_FALSE(grid.model.HasOrderColumns());
    EXPECT_EQ(Names(*ds).front(), "x'; --\""); // the greatest name, byte by byte
    EXPECT_EQ(Names(*ds).back(), "Abbot");
    // The caption lists the columns in click order, each with its direction.
    EXPECT_EQ(grid.Captions().back(),
              " Search: " + nameField.DisplayLabel() + "(-), " + amount.DisplayLabel() + "(+)");
    // A third click takes a column out again.
    grid.model.ToggleOrderColumn(0, nameField);
    grid.model.ToggleOrderColumn(0, nameField);
    // After CtrlReleased the marks start again from None, so this third click, not a fourth, takes
    // name out.
    EXPECT_EQ(grid.model.ToggleOrderColumn(0, nameField), core::OrderMark::None);
    // Switching the search off restores the origin and empties the past states.
    grid.model.SetSearchMode(false);
    EXPECT_TRUE(grid.model.PastStates().empty());
    // Smith comes first again, as in the order the rows were stored.
    EXPECT_EQ(Names(*ds).front(), "Smith");
}

INSTANTIATE_TEST_SUITE_P(Kinds, SearchGridTable, ::testing::Values("dbf", "csv", "sqlite"));

namespace {

class SearchGridQuery : public ::testing::Test {
protected:
    test::TempFolder dir;
    // Members are built in declaration order, so the connection exists before the query that is
    // given it.
    std::unique_ptr<engine::SqliteConnection> db = MakeSqlite(dir.Path("people.db"));
    engine::QueryDataset query{*db};

    void Open(std::vector<std::string> sql)
    {
        query.SetSQL(std::move(sql));
        query.Open();
    }
};

} // namespace

TEST_F(SearchGridQuery, FiltersRewriteTheWhereClauseWithQuotedLiterals)
{
    Open({"SELECT name, amount", "FROM people"});
    Grid grid(query);
    grid.Column("amount");
    grid.Filter("12-18");
    // On a query the filter becomes a new WHERE line, with the column in double quotes and the
    // bounds without '*'.
    EXPECT_EQ(query.SQL(),
              (std::vector<std::string>{"SELECT name, amount", "FROM people",
                                        "WHERE (\"amount\">='12' and \"amount\"<='18')"}));
    EXPECT_EQ(Names(query), (std::vector<std::string>{"Smith", "Abbot", "O'Brien"}));
    EXPECT_EQ(grid.model.GridState(), TLxGridState::AgsNotOrigin);

    // Hostile text stays a literal: no error, no match, the table intact.
    grid.Column("name");
    grid.Filter("x'; \"");
    // A text filter on a query becomes LIKE with '%' appended and '\' as escape character; the
    // quote is doubled, the double quote stays a plain character, and a second condition starts
    // its line with '   and'.
    EXPECT_EQ(query.SQL().back(), "   and (\"name\" LIKE 'x''; \"%' ESCAPE '\\')");
    EXPECT_TRUE(Names(query).empty());
    grid.Filter("x';\"--"); // a range from x';"- to nothing
    // The split is at the last '-', so the lower bound keeps the other dash and the upper bound is
    // empty.
    EXPECT_EQ(query.SQL().back(), "   and (\"name\">='x'';\"-' and \"name\"<='')");
    EXPECT_TRUE(Names(query).empty());
    // All 7 rows are still in the table.
    EXPECT_EQ(engine::QueryScalar(*db, "SELECT count(*) FROM people").ToText(), "7");
    EXPECT_TRUE(grid.errors.empty());

    grid.model.KeyPress(27, 0); // Escape: the origin SQL and only " Origin"
    // Escape brings back the SQL lines just as they were opened.
    EXPECT_EQ(query.SQL(), (std::vector<std::string>{"SELECT name, amount", "FROM people"}));
    EXPECT_EQ(grid.Captions(), (std::vector<std::string>{" Origin"}));
    EXPECT_EQ(Names(query).size(), std::size(kPeople));
}

TEST_F(SearchGridQuery, OneLineQueriesAndRenamedColumnsAreFilteredThroughASubSelect)
{
    Open({"select name as who, amount from people where amount > 10 order by amount"});
    Grid grid(query);
    grid.Column("who");
    grid.Filter("Sm");
    // A one-line query with an alias is wrapped as a sub-select, so the outer WHERE can name the
    // alias who; of the rows above 10, Smith and Smythe begin with Sm.
    EXPECT_EQ(query.SQL().front(), "SELECT *");
    EXPECT_EQ(query.SQL().back(), "WHERE (\"who\" LIKE 'Sm%' ESCAPE '\\')");
    std::vector<std::string> who;
    for (query.First(); !query.Eof(); query.Next())
        who.push_back(query.FieldByName("who").AsString());
    EXPECT_EQ(who, (std::vector<std::string>{"Smith", "Smythe"}));
    // A second filter goes on the same sub-select, on a number column cast to text.
    grid.Column("amount");
    grid.Filter("4");
    // A number column is cast to text for LIKE; of Smith at 15 and Smythe at 40, only 40 begins
    // with 4.
    EXPECT_EQ(query.SQL().back(), "   and (CAST(\"amount\" AS TEXT) LIKE '4%' ESCAPE '\\')");
    EXPECT_EQ(query.RecordCount(), 1);
    EXPECT_TRUE(grid.errors.empty());
}

TEST_F(SearchGridQuery, SearchOrdersByTheColumnAndCtrlClicksBuildTheOrderBy)
{
    Open({"SELECT *", "FROM people", "WHERE amount > 10"});
    Grid grid(query);
    grid.Column("name");
    std::int64_t now = 0;
    grid.Type("sm", now);
    grid.model.Tick(now + 2000);
    // A search on a query orders by its column through a new ORDER BY line; among amounts above
    // 10, Smith is the first name beginning with sm in that order.
    EXPECT_EQ(query.SQL().back(), "ORDER BY \"name\"");
    EXPECT_EQ(query.FieldByName("name").AsString(), "Smith");
    EXPECT_EQ(grid.Captions().back(), " Search: name");

    grid.model.ToggleOrderColumn(2, query.FieldByName("amount"));
    grid.model.ToggleOrderColumn(1, query.FieldByName("name"));
    grid.model.ToggleOrderColumn(1, query.FieldByName("name"));
    grid.model.CtrlReleased();
    // amount was clicked once and name twice, and ORDER BY lists them in click order; the smallest
    // amount above 10 is Abbot's 12.
    EXPECT_EQ(query.SQL().back(), "ORDER BY \"amount\" ASC,\"name\" DESC");
    EXPECT_EQ(grid.Captions().back(), " Search: amount(+), name(-)");
    query.First();
    EXPECT_EQ(query.FieldByName("name").AsString(), "Abbot");
}

TEST(SearchGridColumns, MenuItemNamesArePlainIdentifiers)
{
    engine::MemoryDataset ds({{"Ár_1 x", engine::FieldType::ftString, 5},
                              {std::string(40, 'A'), engine::FieldType::ftString, 5}});
    ds.Open();
    const core::ColumnMenuItem item = SearchGridModel::ColumnMenuItemOf(ds.FieldAt(0));
    // Each character that is not a plain ASCII letter becomes '_', here the accented letter, the
    // digit and the space, letters are lowered, and at most 30 follow the prefix; the caption is
    // the field name with ' visible'.
    EXPECT_EQ(item.name, "LxDBGrModM_r___x");
    EXPECT_EQ(item.caption, "Ár_1 x visible");
    EXPECT_EQ(SearchGridModel::ColumnMenuItemOf(ds.FieldAt(1)).name,
              "LxDBGrModM" + std::string(30, 'a'));
}

// The search grid's edge cases as steps and what they leave: a query's SQL (last line) or a
// table's filter text. Steps: "f:COLUMN:TEXT" filters, "o:COLUMN,COLUMN,..." Ctrl+clicks the
// titles in turn and releases Ctrl, "s:COLUMN:TEXT" types a search and lets it run, "esc"
// presses Escape.
TEST(SearchGridEdgeCases, StepsAndWhatTheyLeave)
{
    // With a WHERE already there, a query's filter line starts with '   and'; LIMIT 3 stays inside
    // the sub-select, so only Smith of the first three rows begins with S. A search on a query
    // leaves ORDER BY even for a 40-character text, and on a table it leaves no filter at all.
    const struct {
        bool query;
        std::vector<std::string> sql; // the query's SQL (queries only)
        std::vector<std::string> steps;
        std::string left;    // the last SQL line, or the table's filter
        std::size_t records; // visible records after the steps
    } cases[] = {
        {true,
         {"SELECT *", "FROM people"},
         {"f:amount:10-20"},
         "WHERE (\"amount\">='10' and \"amount\"<='20')",
         3},
        {true,
         {"SELECT *", "FROM people", "WHERE amount < 30"},
         {"f:amount:10-20"},
         "   and (\"amount\">='10' and \"amount\"<='20')",
         3},
        {true,
         {"SELECT *", "FROM people"},
         {"o:amount,name,name"},
         "ORDER BY \"amount\" ASC,\"name\" DESC",
         7},
        {true, {"SELECT *", "FROM people"}, {"f:amount:10-20", "esc"}, "FROM people", 7},
        {true,
         {"SELECT * FROM people LIMIT 3"},
         {"f:name:S"},
         "WHERE (\"name\" LIKE 'S%' ESCAPE '\\')",
         1},
        {true, {"SELECT *", "FROM people"}, {"s:name:o'b"}, "ORDER BY \"name\"", 7},
        {true,
         {"SELECT *", "FROM people"},
         {"s:name:" + std::string(40, 'x')},
         "ORDER BY \"name\"",
         7},
        {false, {}, {"f:amount:10-20"}, "(amount>='10*' and amount<='20*')", 3},
        {false,
         {},
         {"f:amount:10-20", "f:name:Sm"},
         "(amount>='10*' and amount<='20*') and (name='Sm*')",
         1},
        {false, {}, {"f:name:O'B"}, "(name='O''B*')", 1},
        {false, {}, {"f:amount:10-20", "esc"}, "", 7},
        {false, {}, {"s:name:ab"}, "", 7},
    };
    test::TempFolder dir;
    // One SQLite file serves every case; each case gets a fresh dataset and Grid on it.
    auto db = MakeSqlite(dir.Path("people.db"));
    for (const auto &c : cases) {
        const std::string label = c.steps.front() + (c.query ? " (query)" : " (table)");
        std::unique_ptr<engine::Dataset> ds;
        if (c.query) {
            auto query = std::make_unique<engine::QueryDataset>(*db);
            query->SetSQL(c.sql);
            ds = std::move(query);
        } else {
            ds = db->OpenTable("people");
        }
        if (!ds->Active())
            ds->Open();
        Grid grid(*ds);
        std::int64_t now = 100'000;
        for (const std::string &step : c.steps) {
            if (step == "esc") {
                grid.model.KeyPress(27, now += 10);
                grid.model.KeyPress(27, now += 10);
                continue;
            }
            // Steps look like 'k:COLUMN:TEXT': the column starts after the two-character prefix
            // and runs to the next colon; an 'o' step has no second colon and reads its list from
            // position 2 instead.
            const std::size_t colon = step.find(':', 2);
            const std::string column = step.substr(2, colon - 2);
            if (step[0] == 'f') {
                grid.Column(column.c_str());
                grid.Filter(step.substr(colon + 1));
            } else if (step[0] == 's') {
                grid.Column(column.c_str());
                grid.Type(step.substr(colon + 1), now, 10);
                // The Tick 2000 ms after typing runs the search, and the clock then moves 3000 ms
                // on so a later key follows a pause.
                grid.model.Tick(now + 2000);
                now += 3000;
            } else {
                std::string rest = step.substr(2);
                for (std::size_t at = 0; at != std::string::npos;) {
                    const std::size_t comma = rest.find(',', at);
                    // The last name has no comma after it, so substr with npos takes the rest of
                    // the string, and at becoming npos ends the loop.
                    const std::string name =
                        rest.substr(at, comma == std::string::npos ? comma : comma - at);
                    engine::Field &field = ds->FieldByName(name);
                    grid.model.ToggleOrderColumn(field.Index(), field);
                    at = comma == std::string::npos ? comma : comma + 1;
                }
                grid.model.CtrlReleased();
            }
        }
        const std::string left =
            c.query ? static_cast<engine::QueryDataset &>(*ds).SQL().back() : ds->Filter();
        EXPECT_EQ(left, c.left) << label;
        EXPECT_EQ(static_cast<std::size_t>(ds->RecordCount()), c.records) << label;
        EXPECT_TRUE(grid.errors.empty()) << label;
    }
}
