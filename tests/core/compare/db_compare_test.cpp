// The compare walk on real delimited text tables and typed tables: reports, their order and
// positions, the ascending order of every key type, modes, progress, stop and errors.
#include "core/compare/db_compare.h"

#include "compare_fixtures.h"
#include "core/error.h"
#include "engine/error.h"
#include "engine/sql/query_dataset.h"
#include "engine/sql/sqlite_connection.h"

#include <gtest/gtest.h>

namespace vellum::core {
namespace {

using engine::FieldType;
using engine::Value;
using test::CsvTable;
using test::TempFolder;
using test::TypedTable;

const char *Kind(TFindResult r)
{
    switch (r) {
    case TFindResult::frSourceEmpty:
        return "S";
    case TFindResult::frDestinationEmpty:
        return "D";
    case TFindResult::frValueNotEquals:
        break;
    }
    return "V";
}

// Records every event as text: "D:B/C" is frDestinationEmpty fired while the source stood on
// the record with key B and the destination on C; "after:" marks AfterFind.
struct Recorder {
    TDBCompare compare;
    std::vector<std::string> events;
    int restarts = 0;
    std::string key = "K";

    Recorder(engine::Dataset &source, engine::Dataset &dest, std::vector<std::string> keys,
             std::vector<std::string> fields = {})
    {
        compare.SetSourceDS(&source);
        compare.SetDestDS(&dest);
        compare.SetKeyNames(keys);
        compare.SetCompareFieldNames(fields);
        compare.OnFind = [this](TDBCompare &c, TFindResult r) {
            events.push_back(std::string(Kind(r)) + ":" + Where(c));
        };
        compare.OnFirst = [this](TDBCompare &) { events.push_back("first"); };
        compare.OnLast = [this](TDBCompare &) { events.push_back("last"); };
        compare.OnRestart = [this](TDBCompare &) {
            events.clear(); // what was reported before is void
            ++restarts;
        };
    }
    std::string Where(TDBCompare &c) const
    {
        return c.SourceDS()->FieldByName(key).AsString() + "/" +
               c.DestDS()->FieldByName(key).AsString();
    }
};

std::vector<std::string> Keys(const std::vector<std::string> &keys)
{
    std::vector<std::string> lines{"K;V"};
    for (const std::string &k : keys)
        lines.push_back(k + ";x");
    return lines;
}

struct WalkCase {
    const char *name;
    std::vector<std::string> source, dest;
    bool backward;
    std::vector<std::string> expected;
};

class CompareWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(CompareWalk, ReportsEachUnpairedRecordOnceInWalkOrder)
{
    const WalkCase &c = GetParam();
    TempFolder folder;
    auto source = CsvTable(folder, "s.csv", Keys(c.source));
    auto dest = CsvTable(folder, "d.csv", Keys(c.dest));
    Recorder r(*source, *dest, {"K;K"}, {"V;V"});
    r.compare.SetContinueLocate(true);
    if (c.backward)
        r.compare.FindLast();
    else
        r.compare.FindFirst();
    EXPECT_EQ(r.events, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareWalk,
    testing::Values(
        WalkCase{"BothEmpty", {}, {}, false, {"first"}},
        WalkCase{"EmptySource", {}, {"A", "B", "C"}, false, {"first", "S:/A", "S:/B", "S:/C"}},
        WalkCase{"GapsOnBothSides",
                 {"A", "B", "D"},
                 {"A", "C", "D"},
                 false,
                 {"first", "D:B/C", "S:D/C"}},
        WalkCase{
            "GapsBackward", {"A", "B", "D"}, {"A", "C", "D"}, true, {"last", "S:B/C", "D:B/A"}},
        WalkCase{"DestinationRunsOutFirst",
                 {"A", "B", "C", "D"},
                 {"A", "B"},
                 false,
                 {"first", "D:C/B", "D:D/B"}},
        WalkCase{"SourceRunsOutFirstBackward",
                 {"C", "D"},
                 {"A", "B", "C", "D"},
                 true,
                 {"last", "S:C/B", "S:C/A"}},
        WalkCase{"BytesNotLetters", {"B", "a"}, {"B", "a"}, false, {"first"}}),
    [](const testing::TestParamInfo<WalkCase> &i) { return i.param.name; });

TEST(CompareOrder, IntegerKeysAscendingCompareByAmount)
{
    // Ascending integer keys (9 before 10): equal tables give no report, a missing record one.
    auto source = TypedTable({{"K", FieldType::ftInteger}},
                             {{Value::Int(1)}, {Value::Int(2)}, {Value::Int(9)}, {Value::Int(10)}});
    auto dest = TypedTable({{"K", FieldType::ftInteger}},
                           {{Value::Int(1)}, {Value::Int(9)}, {Value::Int(10)}});
    Recorder r(*source, *dest, {"K;K"});
    r.compare.SetContinueLocate(true);
    r.compare.FindFirst();
    EXPECT_EQ(r.events, (std::vector<std::string>{"first", "D:2/9"}));
}

TEST(CompareOrder, FloatAndBooleanKeysAscendingFalseBeforeTrue)
{
    auto source = TypedTable({{"K", FieldType::ftBoolean}, {"F", FieldType::ftFloat}},
                             {{Value::Bool(false), Value::Float(-1.5)},
                              {Value::Bool(false), Value::Float(2.25)},
                              {Value::Bool(true), Value::Float(0.5)}});
    auto dest = TypedTable({{"K", FieldType::ftBoolean}, {"F", FieldType::ftFloat}},
                           {{Value::Bool(false), Value::Float(-1.5)},
                            {Value::Bool(true), Value::Float(0.5)},
                            {Value::Bool(true), Value::Float(7)}});
    Recorder r(*source, *dest, {"K;K", "F;F"});
    r.key = "F";
    r.compare.SetContinueLocate(true);
    r.compare.FindFirst();
    EXPECT_EQ(r.events, (std::vector<std::string>{"first", "D:2.25/0.5", "S:0.5/7"}));
}

TEST(CompareOrder, PairRulesFollowTheSourceFieldType)
{
    struct Case {
        FieldType sourceType;
        Value source;
        FieldType destType;
        Value dest;
        TDBCompare::Outcome expected;
    };
    using O = TDBCompare::Outcome;
    const Case cases[] = {
        {FieldType::ftInteger, Value::Int(12), FieldType::ftString, Value::Str("12"), O::Equal},
        {FieldType::ftInteger, Value::Int(9), FieldType::ftString, Value::Str("10"),
         O::SourceFirst},
        // "12a" does not read as a number: the pair is compared as text, "12" < "12a".
        {FieldType::ftInteger, Value::Int(12), FieldType::ftString, Value::Str("12a"),
         O::SourceFirst},
        {FieldType::ftInteger, Value::Int(13), FieldType::ftString, Value::Str("12a"),
         O::DestFirst},
        {FieldType::ftLargeint, Value::Int(5000000000), FieldType::ftLargeint, Value::Int(4),
         O::DestFirst},
        {FieldType::ftFloat, Value::Float(2.5), FieldType::ftInteger, Value::Int(3),
         O::SourceFirst},
        {FieldType::ftCurrency, Value::Float(2.5), FieldType::ftString, Value::Str("2.5"),
         O::Equal},
        {FieldType::ftBoolean, Value::Bool(true), FieldType::ftBoolean, Value::Bool(true),
         O::Equal},
        {FieldType::ftBoolean, Value::Bool(true), FieldType::ftBoolean, Value::Bool(false),
         O::DestFirst},
        {FieldType::ftBoolean, Value{}, FieldType::ftBoolean, Value::Bool(true), O::SourceFirst},
        {FieldType::ftInteger, Value{}, FieldType::ftInteger, Value::Int(0), O::Equal},
        // Text rule: case-sensitive bytes; a date by its edit text.
        {FieldType::ftString, Value::Str("Z"), FieldType::ftString, Value::Str("a"),
         O::SourceFirst},
        {FieldType::ftString, Value::Str("\xC3\xA9"), FieldType::ftString, Value::Str("z"),
         O::DestFirst},
        {FieldType::ftDate, Value::Date(45000), FieldType::ftString, Value::Str("2023-03-15"),
         O::Equal},
    };
    for (const Case &c : cases) {
        auto s = TypedTable({{"A", c.sourceType}}, {{c.source}});
        auto d = TypedTable({{"A", c.destType}}, {{c.dest}});
        s->First();
        d->First();
        EXPECT_EQ(TDBCompare::ComparePair(s->FieldAt(0), d->FieldAt(0)), c.expected)
            << engine::FieldTypeIdentifier(static_cast<int>(c.sourceType)) << " "
            << s->FieldAt(0).AsString() << " vs " << d->FieldAt(0).AsString();
    }
}

TEST(CompareFields, OneReportPerPairAtTheFirstDifferingField)
{
    TempFolder folder;
    auto source = CsvTable(folder, "s.csv", {"K;A;B", "1;x;y", "2;x;y", "3;x;y"});
    auto dest = CsvTable(folder, "d.csv", {"K;A;B", "1;x;y", "2;x;CHANGED", "3;z;CHANGED"});
    Recorder r(*source, *dest, {"K;K"}, {"A;A", "B;B"});
    r.compare.SetContinueLocate(true);
    r.compare.FindFirst();
    EXPECT_EQ(r.events, (std::vector<std::string>{"first", "V:2/2", "V:3/3"}));

    // Without compared pairs only unpaired records are reported.
    Recorder keysOnly(*source, *dest, {"K;K"});
    keysOnly.compare.SetContinueLocate(true);
    keysOnly.compare.FindFirst();
    EXPECT_EQ(keysOnly.events, (std::vector<std::string>{"first"}));
}

TEST(CompareFields, BooleanComparedFieldDiffers)
{
    auto source =
        TypedTable({{"K", FieldType::ftInteger}, {"B", FieldType::ftBoolean}},
                   {{Value::Int(1), Value::Bool(true)}, {Value::Int(2), Value::Bool(true)}});
    auto dest =
        TypedTable({{"K", FieldType::ftInteger}, {"B", FieldType::ftBoolean}},
                   {{Value::Int(1), Value::Bool(true)}, {Value::Int(2), Value::Bool(false)}});
    Recorder r(*source, *dest, {"K;K"}, {"B;B"});
    r.compare.SetContinueLocate(true);
    r.compare.FindFirst();
    EXPECT_EQ(r.events, (std::vector<std::string>{"first", "V:2/2"}));
}

TEST(CompareFields, DuplicateKeysPairWithTheExhaustedSidesLastRecord)
{
    TempFolder folder;
    auto source = CsvTable(folder, "s.csv", {"K;V", "A;1", "A;2", "B;1"});
    auto dest = CsvTable(folder, "d.csv", {"K;V", "A;1"});
    Recorder r(*source, *dest, {"K;K"}, {"V;V"});
    r.compare.SetContinueLocate(true);
    r.compare.FindFirst();
    // The second source A meets the destination's A again (dest past its end stays there).
    EXPECT_EQ(r.events, (std::vector<std::string>{"first", "V:A/A", "D:B/A"}));
}

TEST(CompareModes, LocateStopsAtTheFirstReportAndAfterFindComesPastIt)
{
    TempFolder folder;
    auto source = CsvTable(folder, "s.csv", Keys({"A", "B", "D"}));
    auto dest = CsvTable(folder, "d.csv", Keys({"A", "C", "D"}));
    Recorder r(*source, *dest, {"K;K"});
    r.compare.AfterFind = [&](TDBCompare &c, TFindResult res) {
        r.events.push_back(std::string("after:") + Kind(res) + ":" + r.Where(c));
    };
    r.compare.FindFirst();
    EXPECT_EQ(r.events, (std::vector<std::string>{"first", "D:B/C", "after:D:D/C"}));
    r.events.clear();
    r.compare.FindNext();
    EXPECT_EQ(r.events, (std::vector<std::string>{"S:D/C", "after:S:D/D"}));
    r.events.clear();
    r.compare.FindNext(); // D = D, then both exhausted: nothing more
    EXPECT_EQ(r.events, std::vector<std::string>{});
}

TEST(CompareModes, ProgressEveryFiftyStepsAndStop)
{
    TempFolder folder;
    std::vector<std::string> keys;
    for (int i = 0; i < 120; ++i)
        keys.push_back(std::to_string(1000 + i));
    auto source = CsvTable(folder, "s.csv", Keys(keys));
    auto dest = CsvTable(folder, "d.csv", Keys(keys));
    Recorder r(*source, *dest, {"K;K"});
    int messages = 0;
    r.compare.ProcessMessages = [&] { ++messages; };
    r.compare.OnProcess = [&](TDBCompare &, std::uint8_t p) {
        r.events.push_back("p" + std::to_string(p));
    };
    r.compare.SetContinueLocate(true);
    r.compare.FindFirst();
    EXPECT_EQ(r.events, (std::vector<std::string>{"first", "p42", "p83"}));
    EXPECT_EQ(messages, 2);
    EXPECT_EQ(r.compare.Steps(), 120);

    // Locate mode pulses 0, 50, 100, 0; a stop request ends the walk after the step.
    r.events.clear();
    r.compare.SetContinueLocate(false);
    r.compare.OnProcess = [&](TDBCompare &c, std::uint8_t p) {
        r.events.push_back("p" + std::to_string(p));
        if (c.Steps() == 100)
            c.Stop();
    };
    r.compare.FindFirst();
    EXPECT_EQ(r.events, (std::vector<std::string>{"first", "p0", "p50"}));
    EXPECT_EQ(r.compare.Steps(), 100);
    EXPECT_EQ(source->FieldByName("K").AsString(), "1100");
}

TEST(CompareErrors, MissingFieldsRaiseAndMissingDatasetsDoNothing)
{
    TempFolder folder;
    auto source = CsvTable(folder, "s.csv", Keys({"A", "B"}));
    auto dest = CsvTable(folder, "d.csv", Keys({"A", "C"}));
    for (const std::vector<std::string> &keys :
         {std::vector<std::string>{"K;NOPE"}, {"K"}, {"NOPE;K"}}) {
        Recorder r(*source, *dest, keys);
        try {
            r.compare.FindFirst();
            ADD_FAILURE() << keys[0] << " did not raise";
        } catch (const engine::Error &e) {
            EXPECT_EQ(e.code(), engine::kErrFieldNotFound) << keys[0];
        }
    }
    // A missing compared field is found only when a pair of keys is equal.
    Recorder r(*source, *dest, {"K;K"}, {"V;NOPE"});
    EXPECT_THROW(r.compare.FindFirst(), engine::Error);

    TDBCompare lonely;
    lonely.SetSourceDS(source.get());
    bool fired = false;
    lonely.OnFirst = [&](TDBCompare &) { fired = true; };
    lonely.SetKeyNames({"K;K"});
    lonely.FindFirst();
    EXPECT_FALSE(fired);
    lonely.SetDestDS(dest.get());
    lonely.Notification(dest.get());
    lonely.FindFirst();
    EXPECT_FALSE(fired);
}

TEST(CompareOrderByKeys, UnorderedTablesAreOrderedBeforeTheWalk)
{
    TempFolder folder;
    auto source = CsvTable(folder, "s.csv", Keys({"C", "A", "B", "E"}));
    auto dest = CsvTable(folder, "d.csv", Keys({"E", "B", "D", "A"}));
    {
        Recorder unordered(*source, *dest, {"K;K"});
        unordered.compare.SetContinueLocate(true);
        unordered.compare.FindFirst();
        EXPECT_GT(unordered.events.size(), 3u); // spurious differences
    }
    Recorder r(*source, *dest, {"K;K"});
    r.compare.SetContinueLocate(true);
    r.compare.SetOrderByKeys(true);
    r.compare.FindFirst();
    EXPECT_EQ(r.events, (std::vector<std::string>{"first", "D:C/D", "S:E/D"}));
    EXPECT_EQ(source->IndexFieldNames(), "K");

    // Tables already in order keep their own order.
    auto ordered = CsvTable(folder, "o.csv", Keys({"A", "B"}));
    Recorder same(*ordered, *ordered, {"K;K"});
    same.compare.SetOrderByKeys(true);
    same.compare.FindFirst();
    EXPECT_EQ(ordered->IndexFieldNames(), "");
}

// Locate mode checks a table's order before a step only when the table changed since it was
// found in order: a step over unchanged tables leaves them alone (no pass over them, which the
// grids would be told of), a key edited out of order has the table ordered at the next step.
TEST(CompareOrderByKeys, LocateStepsCheckTheOrderAgainOnlyAfterAChange)
{
    TempFolder folder;
    auto source = CsvTable(folder, "s.csv", Keys({"A", "B", "D", "F"}));
    auto dest = CsvTable(folder, "d.csv", Keys({"A", "C", "D", "F"}));
    struct Refreshes : engine::DatasetObserver {
        int count = 0;
        void DataChanged(engine::Dataset &) override { ++count; }
    } refreshes;
    dest->AddObserver(&refreshes);
    Recorder r(*source, *dest, {"K;K"});
    r.compare.SetOrderByKeys(true);
    r.compare.FindFirst();
    EXPECT_EQ(r.events, (std::vector<std::string>{"first", "D:B/C"}));
    const int checked = refreshes.count;
    EXPECT_GT(checked, 0);
    r.events.clear();
    r.compare.FindNext();
    EXPECT_EQ(r.events, (std::vector<std::string>{"S:D/C"}));
    EXPECT_EQ(refreshes.count, checked);

    dest->SetReadOnly(false);
    dest->Last();
    dest->Edit();
    dest->FieldByName("K").SetAsString("0");
    dest->Post();
    EXPECT_EQ(dest->IndexFieldNames(), "");
    r.events.clear();
    r.compare.FindFirst();
    EXPECT_EQ(dest->IndexFieldNames(), "K");
    EXPECT_EQ(r.events, (std::vector<std::string>{"first", "S:A/0"}));
    dest->RemoveObserver(&refreshes);
}

TEST(CompareOrderByKeys, SqlTablesWalkByRowIdOnlyWhenThatIsTheKeyOrder)
{
    TempFolder folder;
    engine::SqliteConnection db(
        engine::Alias{"cmp", {{"DRIVER", "SQLITE"}, {"DATABASE", folder.Path("cmp.sqlite")}}});
    db.Connect();
    // Row ids in key order in the source, against it in the destination.
    db.Execute("CREATE TABLE s (K VARCHAR(5) PRIMARY KEY, V TEXT)");
    db.Execute("INSERT INTO s VALUES ('A', 'x'), ('B', 'x'), ('C', 'x'), ('E', 'x')");
    db.Execute("CREATE TABLE d (K VARCHAR(5) PRIMARY KEY, V TEXT)");
    db.Execute("INSERT INTO d VALUES ('E', 'x'), ('D', 'x'), ('B', 'y'), ('A', 'x')");
    auto source = db.OpenTable("s");
    auto dest = db.OpenTable("d");
    Recorder r(*source, *dest, {"K;K"}, {"V;V"});
    r.compare.SetContinueLocate(true);
    r.compare.SetOrderByKeys(true);
    r.compare.FindFirst();
    EXPECT_EQ(r.events, (std::vector<std::string>{"first", "V:B/B", "D:C/D", "S:E/D"}));
    // The walk took both tables by row id, found the destination out of order after it had
    // reported "D:A/E" and more, and started over once.
    EXPECT_EQ(r.restarts, 1);
    // Neither needed an order: the destination's primary key gives the walk's.
    EXPECT_EQ(source->IndexFieldNames(), "");
    EXPECT_EQ(dest->IndexFieldNames(), "");
    // Walked backward the same way: the same differences from the end, one restart.
    Recorder back(*source, *dest, {"K;K"}, {"V;V"});
    back.compare.SetContinueLocate(true);
    back.compare.SetOrderByKeys(true);
    back.compare.FindLast();
    EXPECT_EQ(back.events, (std::vector<std::string>{"last", "S:C/D", "D:C/B", "V:B/B"}));
    EXPECT_EQ(back.restarts, 1);
    // Stepping on keeps the row-id walk of the source and finds the same differences.
    Recorder steps(*source, *dest, {"K;K"}, {"V;V"});
    steps.compare.SetOrderByKeys(true);
    steps.compare.FindFirst();
    steps.compare.FindNext();
    steps.compare.FindNext();
    EXPECT_EQ(steps.events, (std::vector<std::string>{"first", "V:B/B", "D:C/D", "S:E/D"}));

    // Neither the row ids nor a case-blind primary key give the byte order: ordered by key.
    db.Execute("CREATE TABLE n (K TEXT PRIMARY KEY COLLATE NOCASE)");
    db.Execute("INSERT INTO n VALUES ('a'), ('B')");
    auto blind = db.OpenTable("n");
    Recorder self(*blind, *blind, {"K;K"});
    self.compare.SetOrderByKeys(true);
    self.compare.FindFirst();
    EXPECT_EQ(blind->IndexFieldNames(), "K");
    EXPECT_EQ(self.events, (std::vector<std::string>{"first"}));
}

TEST(CompareOrderByKeys, OrderTheTableCannotGiveIsAnError)
{
    // An integer source key against text destination keys: the destination orders its texts
    // byte-wise ("10" before "9"), which is not the order of amounts the walk reads.
    TempFolder folder;
    auto source = TypedTable({{"K", FieldType::ftInteger}}, {{Value::Int(9)}, {Value::Int(10)}});
    auto dest = CsvTable(folder, "d.csv", Keys({"10", "9"}));
    Recorder r(*source, *dest, {"K;K"});
    r.compare.SetOrderByKeys(true);
    try {
        r.compare.FindFirst();
        FAIL() << "no error";
    } catch (const Error &e) {
        EXPECT_NE(std::string(e.what()).find("d.csv"), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace vellum::core
