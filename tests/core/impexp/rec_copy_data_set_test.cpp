// The record copy engine on real dBASE tables: modes, key lookup, source deletion, events,
// error codes and the mend after a failed copy step.
#include "core/impexp/rec_copy_data_set.h"

#include "engine/dbf/dbf_dataset.h"
#include "engine/dbf/dbf_table.h"
#include "engine/sql/query_dataset.h"
#include "engine/sql/sqlite_connection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;
using namespace vellum;
using core::TRCopyBatchMode;
using core::TRecCopyDataSet;

namespace {

// Fixture for the record copy engine. Every table is a dBASE III table with CODE, NAME and QTY,
// and the folder name joins the random seed with the test name.
class RecCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir =
            fs::temp_directory_path() /
            ("vellum_reccopy_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        m_src.reset();
        m_dst.reset();
        fs::remove_all(m_dir);
    }

    // Creates and fills a table from CODE, NAME, QTY string triples. QTY is set through its edit
    // text so "10" is parsed as the field would parse typed input.
    std::unique_ptr<engine::DbfDataset> Table(const std::string &name,
                                              const std::vector<std::vector<std::string>> &rows)
    {
        std::string path = (m_dir / (name + ".dbf")).string();
        engine::DbfTable::Create(path, engine::DbfFlavor::DBase3,
                                 {{"CODE", 'C', 10}, {"NAME", 'C', 20}, {"QTY", 'N', 6, 0}}, 1250);
        auto ds = std::make_unique<engine::DbfDataset>();
        ds->SetFileName(path);
        ds->Open();
        for (const auto &row : rows) {
            ds->Append();
            ds->FieldByName("CODE").SetAsString(row[0]);
            ds->FieldByName("NAME").SetAsString(row[1]);
            ds->FieldByName("QTY").SetEditText(row[2]);
            ds->Post();
        }
        return ds;
    }

    // Gives each record as "CODE,NAME,QTY" in dataset order, for whole-table comparisons.
    static std::vector<std::string> Rows(engine::Dataset &ds)
    {
        std::vector<std::string> out;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            out.push_back(ds.FieldByName("CODE").AsString() + "," +
                          ds.FieldByName("NAME").AsString() + "," +
                          ds.FieldByName("QTY").AsString());
        }
        return out;
    }

    // CODE is the key, and each "source|dest" entry maps a field to the same-named field. Errors
    // are gathered as "code:text".
    void Wire(TRecCopyDataSet &copy)
    {
        copy.SourceDataSet = m_src.get();
        copy.DestinationDataSet = m_dst.get();
        copy.ActionStrings.KeyNames = {"CODE"};
        copy.ActionStrings.ConvertNames = {"CODE|CODE", "NAME|NAME", "QTY|QTY"};
        copy.OnError = [this](int code, const std::string &text) {
            m_errors.push_back(std::to_string(code) + ":" + text);
        };
    }

    fs::path m_dir;
    std::unique_ptr<engine::DbfDataset> m_src, m_dst;
    std::vector<std::string> m_errors;
};

// The destination has "ABC" and the source has "abc", so every mode depends on the key lookup
// ignoring case.
TEST_F(RecCopyTest, BatchModesOnKeysIgnoringCase)
{
    struct Case {
        TRCopyBatchMode mode;
        std::vector<std::string> expected;
    };
    // Append adds both source records. AppendUpdate overwrites ABC with abc in place and appends
    // zz. Update changes ABC only and drops zz. Delete removes the matching ABC and leaves K2.
    const std::vector<Case> cases = {
        {TRCopyBatchMode::cbmAppend, {"ABC,Old,1", "K2,Keep,2", "abc,New,10", "zz,Fresh,20"}},
        {TRCopyBatchMode::cbmAppendUpdate, {"abc,New,10", "K2,Keep,2", "zz,Fresh,20"}},
        {TRCopyBatchMode::cbmUpdate, {"abc,New,10", "K2,Keep,2"}},
        {TRCopyBatchMode::cbmDelete, {"K2,Keep,2"}},
    };
    for (const Case &c : cases) {
        m_src = Table("src", {{"abc", "New", "10"}, {"zz", "Fresh", "20"}});
        m_dst = Table("dst", {{"ABC", "Old", "1"}, {"K2", "Keep", "2"}});
        TRecCopyDataSet copy;
        Wire(copy);
        copy.BatchMode = c.mode;
        std::vector<std::uint32_t> positions;
        copy.OnProgress = [&](std::uint32_t, std::uint32_t pos, bool &) {
            positions.push_back(pos);
        };
        copy.CopyRecords();
        EXPECT_EQ(Rows(*m_dst), c.expected) << static_cast<int>(c.mode);
        // Two source records give positions 0, 1 and 2: one report before the first record plus
        // one after each.
        EXPECT_EQ(positions, (std::vector<std::uint32_t>{0, 1, 2}));
        EXPECT_EQ(Rows(*m_src).size(), 2u); // the source is unchanged without DeleteAfterCopy
        EXPECT_TRUE(m_errors.empty());
        // Both tables are released and their files removed so the next case builds fresh ones.
        m_src.reset();
        m_dst.reset();
        fs::remove(m_dir / "src.dbf");
        fs::remove(m_dir / "dst.dbf");
    }
}

// Even with no records the walk fires start, one progress with max 0 and position 0, and end, in
// that order.
TEST_F(RecCopyTest, EmptySourceFiresStartOneProgressAndEnd)
{
    m_src = Table("src", {});
    m_dst = Table("dst", {});
    TRecCopyDataSet copy;
    Wire(copy);
    std::string events;
    copy.OnStartCopy = [&] { events += "S"; };
    copy.OnEndCopy = [&] { events += "E"; };
    copy.OnProgress = [&](std::uint32_t max, std::uint32_t pos, bool &) {
        events += "P" + std::to_string(max) + "/" + std::to_string(pos);
    };
    copy.CopyRecords();
    EXPECT_EQ(events, "SP0/0E");
    EXPECT_EQ(m_dst->RecordCount(), 0);
}

TEST_F(RecCopyTest, DeleteAfterCopySkipsNoRecordAndKeepsFailedOnes)
{
    m_src = Table("src", {{"a", "1", "1"}, {"b", "2", "2"}, {"c", "3", "3"}, {"d", "4", "4"}});
    m_dst = Table("dst", {});
    TRecCopyDataSet copy;
    Wire(copy);
    copy.DeleteAfterCopy = true;
    int asked = 0;
    // The handler sees del already true and leaves it, so each of the three successful copies
    // removes its source record.
    copy.OnDeleteSourceRecord = [&](bool &del) {
        EXPECT_TRUE(del);
        ++asked;
    };
    // The copy of "c" fails after its name was assigned; the handler lets the walk go on.
    copy.OnAssignField = [](engine::Field &src, engine::Field &, bool &) {
        if (src.FieldName() == "QTY" && src.AsString() == "3") {
            throw std::runtime_error("boom");
        }
    };
    std::vector<std::string> exceptions;
    // Marking the exception handled lets the walk go on. The failure still raises error 2 with an
    // empty text.
    copy.OnException = [&](const std::exception &e, bool &handled) {
        exceptions.push_back(e.what());
        handled = true;
    };
    copy.CopyRecords();
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(exceptions, (std::vector<std::string>{"boom"}));
    EXPECT_EQ(m_errors, (std::vector<std::string>{"2:"}));
    // The half-filled record of "c" was cancelled, never posted along with "d".
    EXPECT_EQ(Rows(*m_dst), (std::vector<std::string>{"a,1,1", "b,2,2", "d,4,4"}));
    // Only the failed record stays in the source, as deletion follows a successful copy alone.
    EXPECT_EQ(Rows(*m_src), (std::vector<std::string>{"c,3,3"}));
}

TEST_F(RecCopyTest, UnhandledExceptionLeavesWalkWithoutEndEvent)
{
    m_src = Table("src", {{"a", "1", "1"}, {"b", "2", "2"}});
    m_dst = Table("dst", {});
    TRecCopyDataSet copy;
    Wire(copy);
    bool ended = false;
    copy.OnEndCopy = [&] { ended = true; };
    // The throw comes from the value entry added below, and no OnException is set, so the
    // exception leaves CopyRecords.
    copy.OnAssignValue = [](const std::string &, engine::Field &, bool &) {
        throw std::runtime_error("stop here");
    };
    // A leading quote marks the entry's source as a constant value rather than a field name.
    copy.ActionStrings.ConvertNames.push_back("\"x|NAME");
    EXPECT_THROW(copy.CopyRecords(), std::runtime_error);
    // The end event is skipped, yet the destination is back in Browse with nothing posted.
    EXPECT_FALSE(ended);
    EXPECT_EQ(m_dst->State(), engine::DatasetState::Browse);
    EXPECT_EQ(m_dst->RecordCount(), 0);
}

TEST_F(RecCopyTest, ErrorCodesAndTheirTexts)
{
    m_src = Table("src", {{"a", "1", "1"}});
    m_dst = Table("dst", {{"a", "x", "5"}});
    struct Case {
        TRCopyBatchMode mode;
        std::vector<std::string> keys;
        std::vector<std::string> entries;
        std::string error;
    };
    // Code 3 is a missing destination field and code 4 a missing source field. Code 5 is a key
    // missing from the destination. Code 6 is a key that no entry fills from a source field, and
    // its text is empty when nothing maps to the key or is the constant's text when one does.
    const std::vector<Case> cases = {
        {TRCopyBatchMode::cbmAppend,
         {},
         {"CODE|NOPE", "NAME|NAME"},
         "3:NOPE : mező nem található a cél táblában."},
        {TRCopyBatchMode::cbmAppend,
         {},
         {"NOPE|NAME"},
         "4:NOPE : mező nem található a forrás táblában."},
        {TRCopyBatchMode::cbmUpdate,
         {"MISSING"},
         {"CODE|CODE"},
         "5:MISSING : kulcs mező nem található a cél táblában."},
        {TRCopyBatchMode::cbmUpdate,
         {"CODE"},
         {"NAME|NAME"},
         "6: : kulcs mező nem található a forrás táblában."},
        {TRCopyBatchMode::cbmUpdate,
         {"CODE"},
         {"\"a|CODE"},
         "6:\"a : kulcs mező nem található a forrás táblában."},
    };
    for (const Case &c : cases) {
        m_errors.clear();
        TRecCopyDataSet copy;
        Wire(copy);
        copy.BatchMode = c.mode;
        copy.ActionStrings.KeyNames = c.keys;
        copy.ActionStrings.ConvertNames = c.entries;
        copy.CopyRecords();
        EXPECT_EQ(m_errors, (std::vector<std::string>{c.error}));
    }
    // Error 3 skipped the rest of the record: the appended record has no name.
    m_dst->Last();
    EXPECT_EQ(m_dst->FieldByName("NAME").AsString(), "");

    TRecCopyDataSet closed;
    Wire(closed);
    // With no destination the copy reports code 1 with an empty text and copies nothing.
    closed.DestinationDataSet = nullptr;
    m_errors.clear();
    closed.CopyRecords();
    EXPECT_EQ(m_errors, (std::vector<std::string>{"1:"}));
}

TEST_F(RecCopyTest, ValueEntriesKeyValuesAndStop)
{
    m_src = Table("src", {{"a", "1", "1"}, {"b", "2", "2"}, {"c", "3", "3"}});
    m_dst = Table("dst", {{"k", "x", "5"}});
    TRecCopyDataSet copy;
    Wire(copy);
    // As the handler calls show, "\"ab|NAME" passes "ab" and "\"K\"b|CODE" passes "K", the text
    // between the quotes.
    copy.ActionStrings.ConvertNames = {"\"ab|NAME", "\"K\"b|CODE"};
    std::vector<std::string> values;
    // The NAME value is written by the handler and marked handled; CODE is not marked, so the
    // engine assigns it itself.
    copy.OnAssignValue = [&](const std::string &v, engine::Field &f, bool &handled) {
        values.push_back(v);
        if (f.FieldName() == "NAME") {
            f.SetAsString("from handler");
            handled = true;
        }
    };
    // The key is built from the same constant "K", which finds the destination's "k" ignoring
    // case.
    copy.OnAssignKeyFieldValue = [](const std::string &v, engine::Value &key, bool &handled) {
        key = engine::Value::Str(v);
        handled = true;
    };
    copy.BatchMode = TRCopyBatchMode::cbmUpdate;
    // Asking to stop when position 2 is reported ends the walk after the second record.
    copy.OnProgress = [](std::uint32_t, std::uint32_t pos, bool &stop) { stop = pos == 2; };
    int steps = 0;
    copy.OnStartAssignRecord = [&] { ++steps; };
    copy.CopyRecords();
    EXPECT_EQ(steps, 2); // stopped after the second record
    EXPECT_EQ(values, (std::vector<std::string>{"ab", "K", "ab", "K"}));
    // Both updates hit the one record. QTY keeps 5 because no entry maps it.
    EXPECT_EQ(Rows(*m_dst), (std::vector<std::string>{"K,from handler,5"}));
}

TEST_F(RecCopyTest, BulkAppendIntoSqlGivesTheSameRowsAndEventsAsRecordByRecord)
{
    // The repeated "a" breaks the UNIQUE CODE column on the third record.
    m_src = Table("src", {{"a", "1", "1"}, {"b", "2", "2"}, {"a", "3", "3"}, {"c", "4", "4"}});
    // Runs the same copy into a fresh SQLite table, plainly or in bulk append, and returns the
    // events and the rows in one string.
    auto run = [this](bool bulk) {
        engine::SqliteConnection db(engine::Alias{
            "t",
            {{"DRIVER", "SQLITE"},
             {"DATABASE", (m_dir / (bulk ? "bulk.sqlite" : "plain.sqlite")).string()}}});
        db.Connect();
        db.Execute("CREATE TABLE dst (CODE TEXT UNIQUE, NAME TEXT, QTY INTEGER)");
        auto table = db.OpenTable("dst");
        TRecCopyDataSet copy;
        copy.SourceDataSet = m_src.get();
        copy.DestinationDataSet = table.get();
        copy.ActionStrings.ConvertNames = {"CODE|CODE", "NAME|NAME", "QTY|QTY"};
        copy.BulkAppend = bulk;
        std::string events;
        copy.OnStartCopy = [&] { events += "S"; };
        copy.OnStartAssignRecord = [&] { events += "A"; };
        copy.OnEndAssignRecord = [&] { events += "a"; };
        copy.OnProgress = [&](std::uint32_t, std::uint32_t pos, bool &) {
            events += "P" + std::to_string(pos);
        };
        copy.OnError = [&](int code, const std::string &) { events += "E" + std::to_string(code); };
        copy.OnException = [&](const std::exception &e, bool &handled) {
            events += std::string("X(") + e.what() + ")";
            handled = true;
        };
        // The second record fails half-way through its fields.
        copy.OnAssignField = [](engine::Field &src, engine::Field &, bool &) {
            if (src.FieldName() == "QTY" && src.AsString() == "2") {
                throw std::runtime_error("boom");
            }
        };
        // The records show in the destination by the end of the walk.
        copy.OnEndCopy = [&] { events += "End" + std::to_string(table->RecordCount()); };
        copy.CopyRecords();
        EXPECT_FALSE(table->InBulkAppend());
        std::string rows;
        for (table->First(); !table->Eof(); table->Next()) {
            rows += table->FieldByName("CODE").AsString() + "," +
                    table->FieldByName("NAME").AsString() + "," +
                    table->FieldByName("QTY").AsString() + ";";
        }
        return events + " " + rows;
    };
    const std::string plain = run(false);
    // The second "a" completes its field assignment and fails on posting, giving "Aa" before its
    // E2 and the UNIQUE error. Records a and c survive, so End2 shows two records.
    EXPECT_EQ(plain, "SP0AaP1AE2X(boom)P2AaE2X(UNIQUE constraint failed: dst.CODE)P3AaP4End2 "
                     "a,1,1;c,4,4;");
    // Bulk mode must give the same string, and it must have left bulk append by the end of the
    // walk.
    EXPECT_EQ(run(true), plain);
}

TEST_F(RecCopyTest, FillAndCodePages)
{
    TRecCopyDataSet copy;
    copy.ActionStrings.KeyNames = {"keep"};
    // With no source set, filling leaves the lists as they were.
    copy.SetActionStringsFill(true); // no source: unchanged
    EXPECT_EQ(copy.ActionStrings.KeyNames, (std::vector<std::string>{"keep"}));
    m_src = Table("src", {});
    copy.SourceDataSet = m_src.get();
    copy.SetActionStringsFill(true);
    // With a source, filling maps each field to itself, copies FieldNames into KeyNames and leaves
    // the flag reading false.
    EXPECT_FALSE(copy.ActionStringsFill());
    EXPECT_EQ(copy.ActionStrings.ConvertNames,
              (std::vector<std::string>{"CODE|CODE", "NAME|NAME", "QTY|QTY"}));
    EXPECT_EQ(copy.ActionStrings.KeyNames, copy.ActionStrings.FieldNames);

    // With no code page set, bytes pass through unchanged. DOS-to-ANSI changes the first byte and
    // keeps the second, and ANSI-to-DOS turns it back.
    EXPECT_EQ(copy.ConvertBytes("\x8B\xFB"), "\x8B\xFB");
    copy.SetCodePages(core::TCodePages::cpDOSToAnsi);
    EXPECT_EQ(copy.ConvertBytes("\x8B\xFB"), "\xF5\xFB");
    EXPECT_EQ(copy.ConvertText("\u2039x\u0171"), "\u0151x\u0171"); // 0x8B read as 1250 -> ő
    copy.SetCodePages(core::TCodePages::cpAnsiToDos);
    EXPECT_EQ(copy.ConvertBytes("\xF5\xFB"), "\x8B\xFB");
}

} // namespace
