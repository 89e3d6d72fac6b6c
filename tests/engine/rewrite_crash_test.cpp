// Table rewrites interrupted at every step: by a failure (the step throws) and by a crash (a
// child process ends at the step without any cleanup). The next open, read-only or writable,
// from another working folder, finds every live record and memo, and no temporary file.
#include "common/temp_folder.h"
#include "engine/dbf/dbf_dataset.h"
#include "engine/dbf/dbf_maintenance.h"
#include "engine/dbf/dbf_rewrite.h"
#include "engine/dbf/dbf_table.h"
#include "engine/error.h"
#include "engine/paradox/paradox_dataset.h"
#include "engine/paradox/paradox_maintenance.h"
#include "engine/unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace vellum::engine {
namespace {

namespace fs = std::filesystem;

using Rows = std::vector<std::vector<std::string>>;

std::string Fixture(const std::string &name)
{
    return std::string(VELLUM_TEST_DATA_DIR) + "/" + name;
}

// Copies a fixture table and its companions (same base name) into folder, writable.
void CopyTable(const std::string &fixture, const fs::path &folder)
{
    const fs::path source(Fixture(fixture));
    for (const auto &entry : fs::directory_iterator(source.parent_path())) {
        if (entry.path().stem() != source.stem())
            continue;
        const fs::path to = folder / entry.path().filename();
        fs::copy_file(entry.path(), to);
        fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
    }
}

// The live records, every field as text (memos and blobs included), in a stable order.
Rows LiveRows(const std::string &path, bool readOnly)
{
    std::unique_ptr<RecordDataset> d;
    if (Utf8Lower(fs::path(path).extension().string()) == ".db") {
        auto paradox = std::make_unique<ParadoxDataset>();
        paradox->SetFileName(path);
        d = std::move(paradox);
    } else {
        auto dbf = std::make_unique<DbfDataset>();
        dbf->SetFileName(path);
        d = std::move(dbf);
    }
    d->SetReadOnly(readOnly);
    d->Open();
    Rows rows;
    for (d->First(); !d->Eof(); d->Next()) {
        rows.emplace_back();
        for (int i = 0; i < d->FieldCount(); ++i)
            rows.back().push_back(d->FieldAt(i).AsString());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void DeleteSomeRecords(const std::string &path)
{
    if (Utf8Lower(fs::path(path).extension().string()) == ".db") {
        ParadoxDataset d;
        d.SetFileName(path);
        d.Open();
        for (int i = 0; i < 5; ++i) {
            d.First();
            d.Delete();
        }
        return;
    }
    DbfTable t;
    DbfOpenOptions writable;
    writable.readOnly = false;
    t.Open(path, writable);
    t.SetDeleted(1, true);
    t.SetDeleted(4, true);
}

std::vector<std::string> LeftOvers(const fs::path &folder)
{
    std::vector<std::string> out;
    for (const auto &entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp-") != std::string::npos || name.find("_vellum_pack") != name.npos ||
            name.find(".vellum-rewrite") != std::string::npos)
            out.push_back(name);
    }
    return out;
}

struct Operation {
    const char *name;
    const char *fixture;  // under the test data folder
    const char *renameTo; // the table's name after the operation when it renames
    bool empties;         // the records may all be gone afterwards
    std::function<void(const std::string &table)> run;
};

const std::vector<Operation> &Operations()
{
    static const std::vector<Operation> ops = {
        {"dBASE pack", "dbf/calls.dbf", nullptr, false,
         [](const std::string &t) { PackDbfTable(t); }},
        {"dBASE sort", "dbf/calls.dbf", nullptr, false,
         [](const std::string &t) {
             SortDbfTable(t, {{"SUBJECT", true, false}}, false);
         }},
        {"dBASE zap", "dbf/calls.dbf", nullptr, true, [](const std::string &t) { ZapDbfTable(t); }},
        {"dBASE rename", "dbf/calls.dbf", "renamed.dbf", false,
         [](const std::string &t) { RenameDbfTable(t, "renamed"); }},
        {"Paradox restructure", "paradox/CUSTOMER.DB", nullptr, false,
         [](const std::string &t) { PackParadoxTable(t); }},
        {"Paradox rename", "paradox/CUSTOMER.DB", "RENAMED.db", false,
         [](const std::string &t) { RenameParadoxTable(t, "RENAMED"); }},
    };
    return ops;
}

enum class Fault { Throw, Crash };

// The working folder, restored at the end of the scope.
class WorkingFolder {
public:
    explicit WorkingFolder(const fs::path &folder) : m_old(fs::current_path())
    {
        fs::current_path(folder);
    }
    ~WorkingFolder() { fs::current_path(m_old); }

private:
    fs::path m_old;
};

struct StepFault {};

// Runs the operation from the parent of the table's folder, naming the table relative to it,
// and stops it at step stop. False when the operation ended before reaching that step.
bool RunUntil(const Operation &op, const fs::path &folder, int stop, Fault fault)
{
    const std::string table = (folder.filename() / fs::path(op.fixture).filename()).string();
    int step = 0;
    bool stopped = false;
    auto hook = [&](RewriteStep, const std::string &) {
        if (step++ != stop)
            return;
        if (fault == Fault::Crash)
            ::_exit(0); // as a kill: no destructor, no catch, no cleanup runs
        stopped = true;
        throw StepFault{};
    };
    if (fault == Fault::Throw) {
        WorkingFolder cwd(folder.parent_path());
        SetRewriteHook(hook);
        try {
            op.run(table);
        } catch (const StepFault &) {
        } catch (const Error &e) {
            // The step's failure may come back as the operation's error, naming the table.
            EXPECT_TRUE(stopped) << "the operation failed on its own: " << e.what();
        }
        SetRewriteHook({});
        return stopped;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        int code = 3; // ran to the end
        try {
            fs::current_path(folder.parent_path());
            SetRewriteHook(hook);
            op.run(table);
        } catch (...) {
            code = 4;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 4) << "the operation failed on its own";
    return WEXITSTATUS(status) == 0;
}

// Reads the table after the interruption, by absolute name from another working folder.
// A rename is finished or not: the table is under exactly one of its names, and an open by
// the old name that finishes it says where the table went.
Rows RowsAfter(const Operation &op, const fs::path &folder, bool readOnly, bool stopped)
{
    const std::string oldPath = (folder / fs::path(op.fixture).filename()).string();
    if (!op.renameTo)
        return LiveRows(oldPath, readOnly);
    const std::string newPath = (folder / op.renameTo).string();
    try {
        const Rows rows = LiveRows(oldPath, readOnly);
        EXPECT_FALSE(fs::exists(newPath));
        return rows;
    } catch (const Error &e) {
        if (stopped && fs::exists(newPath)) {
            EXPECT_NE(std::string(e.what()).find("renamed to"), std::string::npos) << e.what();
        }
    }
    EXPECT_FALSE(fs::exists(oldPath));
    return LiveRows(newPath, readOnly);
}

TEST(RewriteCrashTest, EveryInterruptedStepLeavesTheWholeTable)
{
    vellum::test::TempFolder elsewhere;
    WorkingFolder cwd(elsewhere.Dir());
    for (const Operation &op : Operations()) {
        for (const Fault fault : {Fault::Throw, Fault::Crash}) {
            for (const bool readOnly : {true, false}) {
                for (int stop = 0;; ++stop) {
                    SCOPED_TRACE(std::string(op.name) +
                                 (fault == Fault::Crash ? ", crash" : ", failure") + " at step " +
                                 std::to_string(stop) +
                                 (readOnly ? ", read-only open" : ", writable open"));
                    vellum::test::TempFolder data;
                    const fs::path folder = data.Dir() / "tables";
                    fs::create_directory(folder);
                    CopyTable(op.fixture, folder);
                    const std::string table = (folder / fs::path(op.fixture).filename()).string();
                    DeleteSomeRecords(table);
                    const Rows before = LiveRows(table, true);
                    ASSERT_GT(before.size(), 3u);
                    const bool stopped = RunUntil(op, folder, stop, fault);
                    // A failure before the journal was written leaves nothing behind at once.
                    const auto left = LeftOvers(folder);
                    if (fault == Fault::Throw &&
                        std::none_of(left.begin(), left.end(), [](const std::string &name) {
                            return name.ends_with(".vellum-rewrite");
                        })) {
                        EXPECT_EQ(left, std::vector<std::string>{});
                    }
                    const Rows after = RowsAfter(op, folder, readOnly, stopped);
                    // Emptying: all the records, or none once the operation went through.
                    if (!(op.empties && after.empty())) {
                        EXPECT_EQ(after, before);
                    }
                    if (op.empties && !stopped) {
                        EXPECT_TRUE(after.empty());
                    }
                    EXPECT_EQ(LeftOvers(folder), std::vector<std::string>{});
                    if (!stopped) {
                        EXPECT_GT(stop, 3) << "the operation has fewer steps than expected";
                        break;
                    }
                }
            }
        }
    }
}

TEST(RewriteCrashTest, AnOpenDeletesOnlyTheAbandonedFilesOfItsOwnTable)
{
    vellum::test::TempFolder data;
    CopyTable("dbf/calls.dbf", data.Dir());
    CopyTable("paradox/CUSTOMER.DB", data.Dir());
    struct Case {
        const char *name;
        bool abandoned; // by a rewrite of calls.dbf or CUSTOMER.DB
    };
    const std::vector<Case> cases = {
        {"calls.dbf.tmp-ABCDEF", true},
        {"calls.FPT.tmp-ABCDEF", true},
        {"calls.dbf.vellum-rewrite.tmp-ABCDEF", true},
        {"CUSTOMER.DB.tmp-ABCDEF", true},
        {"CUSTOMER_vellum_pack.DB", true},
        {"CUSTOMER_vellum_pack.PX.tmp-ABCDEF", true},
        {"Calls.dbf.tmp-ABCDEF", false}, // another table: names differ in case
        {"calls2.dbf.tmp-ABCDEF", false},
        {"calls.backup.dbf.tmp-ABCDEF", false},
        {"calls.txt.tmp-ABCDEF", false},
        {"calls.dbf.tmp-old-copy", false}, // not a name mkstemp gives
        {"calls.dbf.tmp-ABC", false},
        {"calls_vellum_pack.dbf", false},
    };
    for (const Case &c : cases)
        std::ofstream(data.Dir() / c.name) << "x";
    LiveRows((data.Dir() / "calls.dbf").string(), true);
    LiveRows((data.Dir() / "CUSTOMER.DB").string(), true);
    for (const Case &c : cases)
        EXPECT_EQ(fs::exists(data.Dir() / c.name), !c.abandoned) << c.name;
}

TEST(RewriteCrashTest, AReadOnlyOpenThatCannotFinishTheJournalReadsAWholeTableOrSaysWhy)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes in any folder";
    const Operation &pack = Operations().front();
    // Steps of the pack: the two temporary files, the journal, the renames of the table and
    // of the memo file, the deletion of the journal.
    struct Case {
        int stop;
        bool readable; // the table is whole: old (nothing renamed) or new (all renamed)
    };
    for (const Case &c : {Case{3, true}, Case{4, false}, Case{5, true}}) {
        SCOPED_TRACE("crash at step " + std::to_string(c.stop));
        vellum::test::TempFolder data;
        CopyTable(pack.fixture, data.Dir());
        const std::string table = (data.Dir() / "calls.dbf").string();
        DeleteSomeRecords(table);
        const Rows before = LiveRows(table, true);
        ASSERT_TRUE(RunUntil(pack, data.Dir(), c.stop, Fault::Crash));
        fs::permissions(data.Dir(), fs::perms::owner_write, fs::perm_options::remove);
        try {
            EXPECT_EQ(LiveRows(table, true), before);
            EXPECT_TRUE(c.readable) << "read a table whose rewrite is half done";
        } catch (const Error &e) {
            const std::string message = e.what();
            EXPECT_FALSE(c.readable) << message;
            EXPECT_NE(message.find(DbfRewriteJournalPath(table)), std::string::npos) << message;
            EXPECT_NE(message.find("where its folder is writable"), std::string::npos) << message;
        }
        fs::permissions(data.Dir(), fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(LiveRows(table, true), before);
        EXPECT_EQ(LeftOvers(data.Dir()), std::vector<std::string>{});
    }
}

} // namespace
} // namespace vellum::engine
