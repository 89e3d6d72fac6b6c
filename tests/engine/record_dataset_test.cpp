// The cursor, state machine, bookmarks, orders, ranges, locate and observers of record tables.
#include "common/dataset_rows.h"
#include "engine/error.h"
#include "engine/memory_dataset.h"
#include "engine/unicode.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vellum::engine;
using vellum::test::RowsByCursor;
using vellum::test::RowsByValueAt;

namespace {

// Counts write-outs, as a file driver would do them.
class CountingTable : public MemoryDataset {
public:
    using MemoryDataset::MemoryDataset;
    // Counts calls to Flush; WritesOutAfterEachChangeOrOncePerBatch expects one per posted change
    // or delete, and one per batch.
    int flushes = 0;

protected:
    // Replaces the write-out with a count, so the rows stay in memory and nothing reaches a file.
    void Flush() override { ++flushes; }
};

// NAME, CITY, AGE: five people in natural order.
std::unique_ptr<CountingTable> People()
{
    // Rows are chosen for edge cases: names that differ only in case (Smith, smithers, adams), a
    // null CITY on smithers, a null AGE on Carter, and two people aged 30.
    auto table =
        std::make_unique<CountingTable>(std::vector<FieldDef>{{"NAME", FieldType::ftString, 20},
                                                              {"CITY", FieldType::ftString, 20},
                                                              {"AGE", FieldType::ftInteger}},
                                        "people");
    CountingTable &t = *table;
    t.AddRow({Value::Str("Smith"), Value::Str("Paris"), Value::Int(40)});
    t.AddRow({Value::Str("adams"), Value::Str("Rome"), Value::Int(30)});
    t.AddRow({Value::Str("Baker"), Value::Str("Paris"), Value::Int(50)});
    t.AddRow({Value::Str("smithers"), Value(), Value::Int(30)});
    t.AddRow({Value::Str("Carter"), Value::Str("Oslo"), Value()});
    // BYAGE sorts by AGE, then by NAME ascending and case-blind; OrdersRangesAndIndexes shows the
    // result: Carter (null age) first, then adams before smithers at 30, then Smith and Baker.
    t.SetIndexes({IndexDef{"BYAGE", {{"AGE"}, {"NAME", false, true}}}});
    return table;
}

// Walks the whole dataset with the cursor and joins one field with commas, so it leaves the cursor
// at the end. An empty dataset gives an empty result.
std::string Names(Dataset &d, const char *field = "NAME")
{
    std::string out;
    for (d.First(); !d.Eof(); d.Next())
        out += (out.empty() ? "" : ",") + d.FieldByName(field).AsString();
    return out;
}

// Turns each notice into a short token appended to one string, so a test can check the order of a
// whole sequence of notices with a single comparison.
class Recorder : public DatasetObserver {
public:
    std::string log;
    void StateChanged(Dataset &d) override
    {
        // DatasetStateName gives names such as dsBrowse and dsEdit, which the expected logs spell
        // out.
        log += "state:" + std::string(DatasetStateName(d.State())) + " ";
    }
    void DataChanged(Dataset &) override { log += "data "; }
    void RecordChanged(Dataset &, const Field *f) override
    {
        log += "field:" + f->FieldName() + " ";
    }
    void Scrolled(Dataset &) override { log += "scroll "; }
    void AfterOpen(Dataset &) override { log += "open "; }
    void RowsInserted(Dataset &d, std::int64_t first, std::int64_t count) override
    {
        // The count after the slash is read when the notice arrives, so it already includes the
        // new rows: one row inserted into five logs as 2+1/6.
        log += "inserted:" + std::to_string(first) + "+" + std::to_string(count) + "/" +
               std::to_string(d.RowCount()) + " ";
    }
    void RowsRemoved(Dataset &d, std::int64_t first, std::int64_t count) override
    {
        log += "removed:" + std::to_string(first) + "+" + std::to_string(count) + "/" +
               std::to_string(d.RowCount()) + " ";
    }
    void RowsChanged(Dataset &, std::int64_t first, std::int64_t last) override
    {
        // first and last are an inclusive pair of zero-based rows, so a change to a single row
        // logs as 1-1.
        log += "changed:" + std::to_string(first) + "-" + std::to_string(last) + " ";
    }
};

} // namespace

TEST(RecordDataset, MovingSetsEofBofAndRecNo)
{
    auto people = People();
    CountingTable &t = *people;
    // Moving a dataset that is not open throws.
    EXPECT_THROW(t.First(), Error);
    t.Open();
    EXPECT_EQ(t.State(), DatasetState::Browse);
    EXPECT_EQ(t.RecordCount(), 5);
    // Opening puts the cursor on the first record with Bof set.
    EXPECT_TRUE(t.Bof());
    EXPECT_FALSE(t.Eof());
    EXPECT_EQ(t.RecNo(), 1);
    t.Prior();
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.RecNo(), 1);
    // MoveBy returns the distance actually travelled: from record 1, only 4 of the 10 steps are
    // possible, so it stops on record 5 and sets Eof.
    EXPECT_EQ(t.MoveBy(10), 4);
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.FieldAt(0).AsString(), "Carter");
    t.Next(); // stays on the last record
    EXPECT_EQ(t.RecNo(), 5);
    // From record 5, two steps back lands on record 3, Baker.
    EXPECT_EQ(t.MoveBy(-2), -2);
    EXPECT_FALSE(t.Eof());
    EXPECT_EQ(t.FieldAt(0).AsString(), "Baker");
    t.SetRecNo(2);
    EXPECT_EQ(t.FieldAt(0).AsString(), "adams");
    t.Last();
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.RecNo(), 5);
    // The extreme counts are clamped to the rows available, -4 and 4, without overflowing the
    // distance.
    EXPECT_EQ(t.MoveBy(INT64_MIN), -4);
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.MoveBy(INT64_MAX), 4);
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(Names(t), "Smith,adams,Baker,smithers,Carter");

    // A filter that no row passes leaves an empty view: Eof and Bof are both set, RecNo is -1,
    // fields read as null and no bookmark is valid.
    t.SetFilter("AGE > 100");
    t.SetFiltered(true);
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_TRUE(t.Eof() && t.Bof());
    EXPECT_EQ(t.RecNo(), -1);
    EXPECT_TRUE(t.FieldAt(0).IsNull());
    EXPECT_FALSE(t.GetBookmark().IsValid());
}

TEST(RecordDataset, OrdersRangesAndIndexes)
{
    auto people = People();
    CountingTable &t = *people;
    t.Open();
    // A plain field list compares bytes, so uppercase names sort before lowercase ones.
    t.SetIndexFieldNames("NAME");
    EXPECT_EQ(Names(t), "Baker,Carter,Smith,adams,smithers"); // byte order
    // The third flag of an order field makes it case-blind; the second makes it descending, as the
    // next order shows.
    t.SetOrder({{"NAME", false, true}});
    EXPECT_EQ(Names(t), "adams,Baker,Carter,Smith,smithers");
    // Rome, Paris, Paris, Oslo, then the null city; the two Paris rows are ordered by AGE
    // ascending, so Smith (40) comes before Baker (50).
    t.SetOrder({{"CITY", true, false}, {"AGE", false, false}});
    EXPECT_EQ(Names(t), "adams,Smith,Baker,Carter,smithers"); // descending, null last
    EXPECT_EQ(t.IndexFieldNames(), "CITY;AGE");

    // The index is found under a different case, and IndexName later reports the name as it was
    // given.
    t.SetIndexName("byage");
    EXPECT_EQ(Names(t), "Carter,adams,smithers,Smith,Baker");
    // Range bounds apply to the leading index field and include both ends: ages 30 to 40 give
    // adams, smithers and Smith.
    t.SetRange({Value::Int(30)}, {Value::Int(40)});
    EXPECT_EQ(Names(t), "adams,smithers,Smith");
    // With the case-blind NAME key, adams falls below "B" and smithers equals "SMITHERS", so only
    // smithers is left among the 30-year-olds.
    t.SetRange({Value::Int(30), Value::Str("B")}, {Value::Int(30), Value::Str("SMITHERS")});
    EXPECT_EQ(Names(t), "smithers");
    t.CancelRange();
    EXPECT_EQ(t.RecordCount(), 5);
    EXPECT_THROW(t.SetIndexName("nosuch"), Error);
    EXPECT_THROW(t.SetIndexFieldNames("NAME;NOSUCH"), Error);
    EXPECT_EQ(t.IndexName(), "byage"); // a failed change leaves the order
    // Clearing the order restores natural order, and a range then has no key to apply to, so it
    // throws.
    t.SetIndexFieldNames("");
    EXPECT_THROW(t.SetRange({Value::Int(1)}, {Value::Int(2)}), Error);
    EXPECT_EQ(Names(t), "Smith,adams,Baker,smithers,Carter");
}

TEST(RecordDataset, BookmarksSurviveFilterAndOrderChanges)
{
    auto people = People();
    CountingTable &t = *people;
    t.Open();
    // Record 3 in natural order is Baker.
    t.SetRecNo(3);
    const Bookmark baker = t.GetBookmark();
    t.SetIndexFieldNames("AGE");
    EXPECT_EQ(t.FieldAt(0).AsString(), "Baker"); // the current record stays current
    t.First();
    t.SetFilter("CITY = 'Paris'");
    t.SetFiltered(true);
    // Under the Paris filter ordered by AGE (Smith 40, Baker 50), the bookmark still resolves, and
    // Baker becomes record 2.
    ASSERT_TRUE(t.BookmarkValid(baker));
    t.GotoBookmark(baker);
    EXPECT_EQ(t.FieldAt(0).AsString(), "Baker");
    EXPECT_EQ(t.RecNo(), 2);
    // Changing the text of an active filter reapplies it at once: Baker leaves the view, so its
    // bookmark stops resolving.
    t.SetFilter("CITY = 'Rome'");
    EXPECT_FALSE(t.BookmarkValid(baker));
    EXPECT_THROW(t.GotoBookmark(baker), Error);
    t.SetFiltered(false);
    t.GotoBookmark(baker);
    // A bookmark to a deleted record is no longer valid.
    t.Delete();
    EXPECT_FALSE(t.BookmarkValid(baker));
}

TEST(RecordDataset, EditInsertAppendDeleteCancel)
{
    auto people = People();
    CountingTable &t = *people;
    t.Open();
    t.SetRecNo(2);
    t.Edit();
    EXPECT_EQ(t.State(), DatasetState::Edit);
    t.FieldByName("AGE").SetAsInteger(31);
    // Cancel discards the pending value and restores the stored one.
    t.Cancel();
    EXPECT_EQ(t.FieldByName("AGE").AsInteger(), 30);
    t.Edit();
    t.FieldByName("AGE").SetAsInteger(31);
    t.Next(); // moving posts
    EXPECT_EQ(t.State(), DatasetState::Browse);
    t.Prior();
    EXPECT_EQ(t.FieldByName("AGE").AsInteger(), 31);

    t.SetRecNo(2);
    // Insert opens the new row at the current position and pushes the current record down.
    t.Insert(); // before adams
    EXPECT_EQ(t.RecNo(), 2);
    t.FieldByName("NAME").SetAsString("Inserted");
    t.Post();
    EXPECT_EQ(t.RecNo(), 2);
    t.Append();
    t.FieldByName("NAME").SetAsString("Appended");
    t.Post();
    // Append always adds at the end, so the sixth row becomes record 7.
    EXPECT_EQ(t.RecNo(), 7);
    EXPECT_EQ(Names(t), "Smith,Inserted,adams,Baker,smithers,Carter,Appended");

    // Record 3 is adams.
    t.SetRecNo(3);
    t.Delete();
    EXPECT_EQ(t.FieldAt(0).AsString(), "Baker"); // the next record becomes current
    t.Last();
    t.Delete();
    EXPECT_EQ(t.FieldAt(0).AsString(), "Carter"); // at the end: the previous one
    EXPECT_EQ(t.RecordCount(), 5);

    t.Append();
    t.Delete(); // deleting an unposted insert cancels it
    EXPECT_EQ(t.RecordCount(), 5);
    // After the insert is cancelled the dataset is back in browse, so Post throws.
    EXPECT_THROW(t.Post(), Error);
    EXPECT_THROW(t.FieldAt(0).SetAsString("x"), Error); // not editing
}

TEST(RecordDataset, PostedRecordsTakeTheirPlaceInOrderAndFilter)
{
    auto people = People();
    CountingTable &t = *people;
    t.Open();
    // Case-blind NAME order with an AGE filter, which drops Carter because his AGE is null.
    t.SetOrder({{"NAME", false, true}});
    t.SetFilter("AGE >= 30");
    t.SetFiltered(true);
    EXPECT_EQ(Names(t), "adams,Baker,Smith,smithers");
    t.Append();
    t.FieldByName("NAME").SetAsString("Brown");
    t.FieldByName("AGE").SetAsInteger(33);
    t.Post();
    // The posted row moves to its sorted place: adams, Baker, Brown.
    EXPECT_EQ(t.RecNo(), 3);
    EXPECT_EQ(t.FieldAt(0).AsString(), "Brown");
    t.Edit();
    t.FieldByName("NAME").SetAsString("Zeta");
    t.Post();
    // Renamed to Zeta, it moves to the end of the five visible rows.
    EXPECT_EQ(t.RecNo(), 5);
    t.Edit();
    t.FieldByName("AGE").SetAsInteger(10); // leaves the filter
    t.Post();
    EXPECT_EQ(Names(t), "adams,Baker,Smith,smithers");
    t.Append();
    t.FieldByName("NAME").SetAsString("Young");
    t.FieldByName("AGE").SetAsInteger(5);
    t.Post();
    // A row posted outside the filter is kept but not shown: four visible rows, seven in the table
    // once unfiltered (five, plus Brown renamed, plus Young).
    EXPECT_EQ(t.RecordCount(), 4);
    t.SetFiltered(false);
    EXPECT_EQ(t.RecordCount(), 7);
}

TEST(RecordDataset, LocateOptions)
{
    auto people = People();
    CountingTable &t = *people;
    t.Open();
    struct Case {
        const char *fields;
        std::vector<Value> values;
        LocateOptions options;
        const char *found; // nullptr: not found
    };
    // Options are case-blind, then partial key. "smith" misses without either flag; "smi" as a
    // case-sensitive prefix skips Smith and finds smithers; a null value matches a null field;
    // "30" is compared with the integer AGE; field names are matched case-blind.
    const Case cases[] = {
        {"NAME", {Value::Str("smith")}, {}, nullptr},
        {"NAME", {Value::Str("smith")}, {true, false}, "Smith"},
        {"NAME", {Value::Str("smi")}, {false, true}, "smithers"},
        {"NAME", {Value::Str("SMI")}, {true, true}, "Smith"},
        {"name;city", {Value::Str("baker"), Value::Str("PARIS")}, {true, false}, "Baker"},
        {"NAME;CITY", {Value::Str("smithers"), Value()}, {}, "smithers"},
        {"AGE", {Value::Int(50)}, {}, "Baker"},
        {"AGE", {Value::Str("30")}, {}, "adams"},
        {"AGE", {Value()}, {}, "Carter"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fields);
        // Each search starts from the last record, which shows that Locate searches from the first
        // record and that a miss leaves the cursor where it was.
        t.Last();
        const bool found = t.Locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.found != nullptr);
        EXPECT_EQ(t.FieldAt(0).AsString(), c.found ? c.found : "Carter");
    }
    // A field list longer than the list of values throws, and so does an unknown field.
    EXPECT_THROW(t.Locate("NAME;AGE", {Value::Str("x")}), Error);
    EXPECT_THROW(t.Locate("NOSUCH", Value::Str("x")), Error);
}

TEST(RecordDataset, ObserversAndSuspendedUpdates)
{
    auto people = People();
    CountingTable &t = *people;
    Recorder r;
    t.AddObserver(&r);
    t.Open();
    // Opening sends the state change, then the open notice, then a data notice.
    EXPECT_EQ(r.log, "state:dsBrowse open data ");
    r.log.clear();
    t.Next();
    t.Edit();
    t.FieldByName("AGE").SetAsInteger(1);
    t.Post();
    // CurrentRow numbers are zero-based, so the second record posts as changed:1-1, between the
    // field notice and the return to browse.
    EXPECT_EQ(r.log, "scroll state:dsEdit field:AGE changed:1-1 state:dsBrowse ");
    r.log.clear();
    // DisableControls nests: notices stay held until EnableControls has been called as often, and
    // the scrolls of the walk are then replaced by one state notice and one data notice.
    t.DisableControls();
    t.DisableControls();
    for (t.First(); !t.Eof(); t.Next()) {
    }
    t.EnableControls();
    EXPECT_EQ(r.log, "");
    t.EnableControls();
    EXPECT_EQ(r.log, "state:dsBrowse data ");
    t.RemoveObserver(&r);
    r.log.clear();
    // After RemoveObserver, closing reaches no recorder.
    t.Close();
    EXPECT_EQ(r.log, "");
}

TEST(RecordDataset, WritesOutAfterEachChangeOrOncePerBatch)
{
    auto people = People();
    CountingTable &t = *people;
    t.Open();
    t.Edit();
    t.FieldAt(0).SetAsString("x");
    t.Post();
    t.Delete();
    // Outside a batch, the post and the delete are written out separately.
    EXPECT_EQ(t.flushes, 2);
    t.BeginBatch();
    for (int i = 0; i < 10; ++i) {
        t.Append();
        t.FieldAt(0).SetAsString("n" + std::to_string(i));
        t.Post();
    }
    // Inside a batch, posts are not written out until EndBatch writes them all at once.
    EXPECT_EQ(t.flushes, 2);
    t.EndBatch();
    EXPECT_EQ(t.flushes, 3);
    // Five rows, one deleted, ten appended.
    EXPECT_EQ(t.RecordCount(), 14);
}

TEST(RecordDataset, RowNoticesTellInsertsDeletesAndPostsInOrder)
{
    auto people = People();
    CountingTable &t = *people;
    t.Open();
    // With natural order and no filter, the view is the identity over the stored records.
    EXPECT_TRUE(t.IdentityView());
    Recorder r;
    t.AddObserver(&r);
    t.SetRecNo(3); // Baker
    r.log.clear();
    // The pending row is counted and readable through ValueAt before it is posted, and Baker
    // shifts to row 3.
    t.Insert(); // a pending row at 2, shown before Baker
    EXPECT_EQ(t.CurrentRow(), 2);
    EXPECT_EQ(t.ValueAt(3, 0).ToText(), "Baker");
    t.FieldByName("NAME").SetAsString("New");
    EXPECT_EQ(t.ValueAt(2, 0).ToText(), "New");
    t.Post(); // stays where it was shown
    t.Delete();
    t.Append();
    t.Cancel();
    // A row that is appended and then cancelled is announced as inserted and then removed, both
    // before the return to browse.
    EXPECT_EQ(r.log, "inserted:2+1/6 state:dsInsert field:NAME changed:2-2 state:dsBrowse "
                     "removed:2+1/5 inserted:5+1/6 state:dsInsert removed:5+1/5 state:dsBrowse ");
    // In an order, an edit that moves the record is a removal and an insertion.
    t.SetIndexFieldNames("NAME");
    // In byte order Baker comes first.
    t.First(); // Baker
    r.log.clear();
    t.Edit();
    t.FieldByName("NAME").SetAsString("Zed");
    t.Post();
    // Baker, Carter, Smith, adams, smithers: Zed goes between Smith and adams.
    EXPECT_EQ(r.log, "state:dsEdit field:NAME removed:0+1/4 inserted:2+1/5 state:dsBrowse ");
    // Uppercase Z sorts after S and before lowercase a, so Zed lands at row 2.
    EXPECT_EQ(t.CurrentRow(), 2);
    EXPECT_EQ(t.FieldByName("NAME").AsString(), "Zed");
    t.RemoveObserver(&r);
}

TEST(RecordDataset, ValueAtReadsEveryRowWithoutMovingTheCursor)
{
    auto people = People();
    CountingTable &t = *people;
    t.Open();
    Recorder r;
    t.AddObserver(&r);
    const struct {
        const char *order;
        const char *filter;
    } cases[] = {{"", ""}, {"NAME", ""}, {"AGE;NAME", "AGE >= 30"}, {"CITY", "NAME <> 'Baker'"}};
    for (const auto &c : cases) {
        t.SetIndexFieldNames(c.order);
        t.SetFilter(c.filter);
        // An empty filter text turns filtering off for that case.
        t.SetFiltered(*c.filter != 0);
        t.SetRecNo(2);
        r.log.clear();
        // Reading every row by index must send no notices and must leave the cursor on record 2.
        const std::string byValueAt = RowsByValueAt(t);
        EXPECT_EQ(r.log, "") << c.order;
        EXPECT_EQ(t.RecNo(), 2) << c.order;
        EXPECT_EQ(byValueAt, RowsByCursor(t)) << c.order << " " << c.filter;
    }
    // Rows run from 0 to RowCount minus one, and the three fields from 0 to 2, so both reads
    // throw.
    EXPECT_THROW(t.ValueAt(t.RowCount(), 0), Error);
    EXPECT_THROW(t.ValueAt(0, 3), Error);
    t.RemoveObserver(&r);
}

TEST(RecordDataset, LocateOnTheOrderSearchesAndFindsWhatTheWalkFinds)
{
    auto people = People();
    CountingTable &t = *people;
    t.Open();
    const struct {
        const char *order;
        const char *fields;
        std::vector<Value> keys;
        LocateOptions options;
        const char *found; // "" when none
    } cases[] = {
        {"NAME", "NAME", {Value::Str("Smith")}, {}, "Smith"},
        {"NAME", "NAME", {Value::Str("smi")}, {false, true}, "smithers"},
        {"NAME", "NAME", {Value::Str("Smit")}, {}, ""},
        {"AGE;NAME", "AGE", {Value::Int(30)}, {}, "adams"},
        {"AGE;NAME", "AGE;NAME", {Value::Int(30), Value::Str("smithers")}, {}, "smithers"},
        {"AGE", "AGE", {Value::Int(31)}, {}, ""},
        {"CITY", "CITY", {Value()}, {}, "smithers"},
    };
    // On a miss the cursor stays on the last record, which is row 4 of the five in the current
    // order.
    for (const auto &c : cases) {
        t.SetIndexFieldNames(c.order);
        t.Last();
        const bool found = t.Locate(c.fields, c.keys, c.options);
        EXPECT_EQ(found, *c.found != 0) << c.order << " " << c.fields;
        if (found)
            EXPECT_EQ(t.FieldByName("NAME").AsString(), c.found) << c.order;
        else
            EXPECT_EQ(t.FieldByName("NAME").AsString(), t.ValueAt(4, 0).ToText());
    }
}

TEST(RecordDataset, IdentityViewBecomesAListWhenARecordLeavesTheMiddle)
{
    auto people = People();
    CountingTable &t = *people;
    t.Open();
    ASSERT_TRUE(t.IdentityView());
    t.Append();
    t.FieldByName("NAME").SetAsString("Last");
    t.Post();
    EXPECT_TRUE(t.IdentityView());
    t.SetRecNo(2);
    // Baker is record 3, and its bookmark is taken before the deletion.
    const Bookmark baker = [&] {
        t.SetRecNo(3);
        return t.GetBookmark();
    }();
    t.SetRecNo(2);
    // Deleting adams from the middle of the stored records turns the view into an explicit list,
    // which must still agree with a cursor walk and still resolve the bookmark.
    t.Delete();
    EXPECT_FALSE(t.IdentityView());
    EXPECT_EQ(RowsByValueAt(t), RowsByCursor(t));
    EXPECT_EQ(t.RecordCount(), 5);
    t.GotoBookmark(baker);
    EXPECT_EQ(t.FieldByName("NAME").AsString(), "Baker");
}

// A case-blind prefix on a case-sensitive order is sought, not walked: the row it finds is
// the first that a walk in that order finds, for prefixes whose matches are spread over the
// order by their case, and it reads a few records, not the table.
TEST(RecordDataset, CaseBlindPrefixOnACaseSensitiveOrderFindsWhatTheWalkFinds)
{
    struct CountingMemory : MemoryDataset {
        using MemoryDataset::MemoryDataset;
        // mutable because ReadRecord is const; it counts every record read, whether through
        // ValueAt or through Locate.
        mutable int reads = 0;
        void ReadRecord(RecordId id, RecordBuffer &buf) const override
        {
            ++reads;
            MemoryDataset::ReadRecord(id, buf);
        }
    };
    CountingMemory t({{"NAME", FieldType::ftString, 20}});
    for (const char *name : {"abbey", "Abbot", "ABC", "aBd", "Baker", "bAKER", "NAME 1", "Name 2",
                             "name 3", "NaMe 4", "Ña", "ña", "Émile", "émile", "zed", "Zz", "_x",
                             "ab", "A", "aa"})
        t.AddRow({Value::Str(name)});
    // Many more names in every case, so that a walk would read thousands of records.
    for (int i = 0; i < 4000; ++i) {
        std::string name = "name " + std::to_string(i);
        // Bit c of i uppercases letter c of "name", so 5 (binary 0101) gives "NaMe 5" and the case
        // variants are spread through the byte order.
        for (std::size_t c = 0; c < 4; ++c)
            if (i & (1 << c))
                name[c] = static_cast<char>(name[c] - 'a' + 'A');
        t.AddRow({Value::Str(name)});
    }
    t.Open();
    t.SetIndexFieldNames("NAME");
    for (const char *prefix : {"ab", "AB", "abb", "abd", "abc", "bak", "BAKER", "name",
                               "NAME 3", "name 4", "ña", "Ñ", "é", "z", "zz", "x", "_", "a",
                               "nAmE 2", "abbz", "b", "name 3999", "nAME 12", "name 40000"}) {
        std::string walked;
        // The reference answer is the first row in the current order whose leading bytes match the
        // prefix case-blind.
        for (std::int64_t row = 0; row < t.RowCount() && walked.empty(); ++row) {
            const std::string text = t.ValueAt(row, 0).ToText();
            if (EqualsNoCase(text.substr(0, std::string(prefix).size()), prefix))
                walked = text;
        }
        t.Last();
        // The count is reset after the reference walk, so only the reads made by Locate are
        // counted.
        t.reads = 0;
        const bool found = t.Locate("NAME", Value::Str(prefix), {true, true});
        EXPECT_EQ(found, !walked.empty()) << prefix;
        if (found) {
            EXPECT_EQ(t.FieldByName("NAME").AsString(), walked) << prefix;
        }
        // With about 4,020 rows, fewer than 400 reads means the order was searched and not walked.
        EXPECT_LT(t.reads, 400) << prefix;
    }
}
