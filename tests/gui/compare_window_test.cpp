// The compare window driven through its commands on two SQLite tables of which 1% differ:
// the key and compared pairs picked from the field grids, stepping through the first
// differences with both data grids on the records concerned, the full result file with each
// kind counted, and the pairs stored in the project and shown again after reopening it.
#include "core/compare/compare_project.h"
#include "core/scripted_interaction.h"
#include "engine/session.h"
#include "engine/sql/sqlite_connection.h"
#include "engine/text/delimited_text_dataset.h"
#include "gui/data_module.h"
#include "gui/grids/dataset_table_model.h"
#include "gui/grids/db_grid_plus.h"
#include "gui/grids/fr_grid_plus.h"
#include "gui/lx_status_bar.h"
#include "gui/main_form.h"
#include "gui/options_form.h"
#include "gui/projects/project_classes.h"
#include "gui/projects/torzs_db_compare.h"
#include "project_window_env.h"

#include <QAction>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <map>

using namespace vellum;
using namespace vellum::gui;

namespace {

constexpr int kRecords = 3000;

// Two tables "src" and "dst" keyed by ordered text IDs. Every 100th record differs, in turn:
// a changed NAME, a record missing from dst, a record only in dst (just after it).
void MakeTables(const std::string &file)
{
    engine::SqliteConnection db(engine::Alias{"make", {{"DRIVER", "SQLITE"}, {"DATABASE", file}}});
    db.Connect();
    for (const char *table : {"src", "dst"})
        db.Execute(std::string("CREATE TABLE ") + table +
                   " (ID VARCHAR(10) PRIMARY KEY, NAME VARCHAR(30), AMOUNT INTEGER)");
    db.Execute("BEGIN");
    auto insert = [&db](const char *table, const std::string &id, const std::string &name,
                        int amount) {
        db.Execute(std::string("INSERT INTO ") + table + " VALUES (?, ?, ?)",
                   {engine::Value::Str(id), engine::Value::Str(name), engine::Value::Int(amount)});
    };
    for (int i = 0; i < kRecords; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "K%08d", i);
        const std::string name = "Name " + std::to_string(i);
        insert("src", key, name, i * 7 % 1000);
        switch (i % 300) {
        case 0:
            insert("dst", key, name + " changed", i * 7 % 1000);
            break;
        case 100:
            break;
        case 200:
            insert("dst", key, name, i * 7 % 1000);
            insert("dst", std::string(key) + "X", "New", 0);
            break;
        default:
            insert("dst", key, name, i * 7 % 1000);
        }
    }
    db.Execute("COMMIT");
}

std::vector<std::string> SqliteTable(const std::string &file, const std::string &table,
                                     const std::string &descriptor)
{
    return {"[" + descriptor + "]",  "DBS_DBTYPE=1",
            "DBS_BDETALIAS=" + file, "DBS_BDETNAME=" + table,
            "DBS_BDETNDXNAME=",      "DBS_BDETTYPE=2",
            "DBS_BDETUPDMODE=0",     "DBS_BDETAUREFRE=0",
            "DBS_BDETEXCL=0",        "DBS_BDETFILTER=" + descriptor + "DBS_BDETFILTER",
            "DBS_BDETFLTMODE1=0",    "DBS_BDETFLTMODE2=0"};
}

// The row of a field grid that names a field.
int FieldRow(QTableWidget *grid, const QString &name)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 1) && grid->item(r, 1)->text() == name)
            return r;
    return -1;
}

QStringList PairRows(QTableWidget *grid)
{
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c <= 4; ++c)
            cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The ID shown in the current row of a data grid.
QString CurrentId(TFR_GridPlus *frame)
{
    TDBGridPlus *grid = frame->MyDBGridPlus();
    DatasetTableModel *model = grid->TableModel();
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->FieldOfColumn(c)->FieldName() == "ID")
            return model->data(model->index(grid->currentIndex().row(), c)).toString();
    return {};
}

} // namespace

class CompareWindowTest : public QObject {
    Q_OBJECT

private:
    test::ProjectWindowEnv m_env;
    std::string m_file;

    TFTorzsDBCompare *Open(const std::string &project)
    {
        return m_env.Open<TFTorzsDBCompare>(project);
    }
    static void Trigger(TFTorzsDBCompare *w, const char *name) { test::TriggerCommand(w, name); }
    // Picks a field in both field grids and adds the pair with the command.
    void AddPair(TFTorzsDBCompare *w, const char *command, const QString &field)
    {
        const int sourceRow = FieldRow(w->StrGridSourceDB(), field);
        const int destRow = FieldRow(w->StrGridDestDB(), field);
        QVERIFY(sourceRow >= 0 && destRow >= 0);
        w->StrGridSourceDB()->setCurrentCell(sourceRow, 1);
        w->StrGridDestDB()->setCurrentCell(destRow, 1);
        Trigger(w, command);
    }

private slots:
    void initTestCase()
    {
        m_env.Start();
        m_file = m_env.folder->Path("compare.sqlite");
        MakeTables(m_file);
    }
    void init() { m_env.ShowMain(); }
    void cleanup() { QVERIFY(m_env.CloseMain()); }
    void cleanupTestCase() { m_env.Stop(); }

    void stepsThroughTheDifferencesWritesTheResultAndKeepsThePairs()
    {
        std::vector<std::string> lines{"[ProjectType]", "PT=1"};
        for (auto side :
             {SqliteTable(m_file, "src", "DbSource"), SqliteTable(m_file, "dst", "DbDest")})
            lines.insert(lines.end(), side.begin(), side.end());
        const std::string project =
            m_env.folder->WriteProject(QStringLiteral("Projects/cmp.vpj"), lines);
        TFTorzsDBCompare *w = Open(project);
        QVERIFY(w);
        QVERIFY(FieldRow(w->StrGridSourceDB(), QStringLiteral("AMOUNT")) >= 0);

        // The first add only brings the "Comparing fields" page forward.
        w->TSFotorzs()->setCurrentIndex(0);
        Trigger(w, "Act_FldC_KeyFldAdd");
        QCOMPARE(w->TSFotorzs()->currentIndex(), 1);
        QCOMPARE(PairRows(w->StrGrKeyFlds()), QStringList{QStringLiteral("|||")});
        AddPair(w, "Act_FldC_KeyFldAdd", QStringLiteral("ID"));
        AddPair(w, "Act_FldC_CompFldAdd", QStringLiteral("NAME"));
        AddPair(w, "Act_FldC_CompFldAdd", QStringLiteral("AMOUNT"));
        AddPair(w, "Act_FldC_CompFldAdd", QStringLiteral("ID"));
        w->StrGrCompFlds()->setCurrentCell(2, 1);
        Trigger(w, "Act_FldC_DelCompItem");
        const QStringList keys = PairRows(w->StrGrKeyFlds());
        const QStringList comps = PairRows(w->StrGrCompFlds());
        QCOMPARE(keys.size(), 1);
        QVERIFY2(keys[0].startsWith(QLatin1String("ID|")) &&
                     keys[0].contains(QLatin1String("|ID|")),
                 qPrintable(keys[0]));
        QCOMPARE(comps.size(), 2);
        QVERIFY(comps[0].startsWith(QLatin1String("NAME|")));
        QVERIFY(comps[1].startsWith(QLatin1String("AMOUNT|")));
        QVERIFY(w->Modified);

        // Stepping: a changed name, a record missing from dst, a record only in dst (dst stands
        // on the record after the gap, src on the record after the extra one).
        struct Expected {
            const char *command;
            const char *status;
            const char *sourceId; // nullptr: not checked (that side stands after the gap)
            const char *destId;
        };
        const Expected steps[] = {
            {"Act_DBFirst", "Érték nem egyezik", "K00000000", "K00000000"},
            {"Act_DBNext", "Cél táblából hiányzik", "K00000100", nullptr},
            {"Act_DBNext", "Forrás táblából hiányzik", nullptr, "K00000200X"},
            // Prior walks back from where the engine stopped, just past the last difference.
            {"Act_DBPrior", "Forrás táblából hiányzik", nullptr, "K00000200X"},
        };
        for (const Expected &step : steps) {
            Trigger(w, step.command);
            QCOMPARE(w->CompareStatusBar()->MainText(), QString::fromUtf8(step.status));
            if (step.sourceId) {
                QCOMPARE(QString::fromStdString(w->SourceDataset()->FieldByName("ID").AsString()),
                         QString::fromLatin1(step.sourceId));
                QCOMPARE(CurrentId(w->FR_LxCompGrid1()), QString::fromLatin1(step.sourceId));
            }
            if (step.destId) {
                QCOMPARE(
                    QString::fromStdString(w->DestinationDataset()->FieldByName("ID").AsString()),
                    QString::fromLatin1(step.destId));
                QCOMPARE(CurrentId(w->FR_LxCompGrid2()), QString::fromLatin1(step.destId));
            }
            QVERIFY(w->Command(QStringLiteral("Act_DBNext"))->isEnabled());
        }

        // The full run: 10 differences of each kind in the file and in the result grid.
        const std::string path = w->StartCompareToDataset();
        QVERIFY(std::filesystem::exists(path));
        QCOMPARE(std::filesystem::path(path).parent_path().filename().string(),
                 std::string(core::kCompareResultFolder));
        engine::TSdfDataSet result;
        result.SetDelimiter('\t');
        result.SetFirstLineAsSchema(true);
        result.SetFileName(path);
        result.Open();
        std::map<std::string, int> kinds;
        for (result.First(); !result.Eof(); result.Next())
            ++kinds[result.FieldByName(core::kCompareStateField).AsString()];
        QCOMPARE(kinds, (std::map<std::string, int>{
                            {"1", kRecords / 300}, {"2", kRecords / 300}, {"3", kRecords / 300}}));
        TDBGridPlus *grid = w->FR_LxCompGrid3()->MyDBGridPlus();
        QCOMPARE(grid->model()->rowCount(), 3 * kRecords / 300);
        QCOMPARE(grid->model()->data(grid->model()->index(0, 0)).toString(), QStringLiteral("3"));
        QCOMPARE(w->StateColor(QStringLiteral("2")), QColor(Qt::yellow));
        // A second run writes another file.
        Trigger(w, "Act_DBStartCompToDB");
        QVERIFY(w->CompareStatusBar()->MainText().toStdString() != path);

        // Saved and opened again: the same pairs and the ordering option.
        QVERIFY(w->Command(QStringLiteral("Act_DBOrderByKeys"))->isChecked());
        w->Command(QStringLiteral("Act_DBOrderByKeys"))->trigger();
        QCOMPARE(w->SaveProject(), 1);
        core::TStringHolder saved;
        QVERIFY(saved.LoadFromFile(project, true)); // project files are encrypted
        core::TStringHolder::Lines keyLines;
        saved.ReadSection(core::kKeyFieldsSection, keyLines);
        QCOMPARE(keyLines.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(keyLines[0]), keys[0] + QLatin1Char('|'));
        QCOMPARE(saved.ReadString(core::kCompareOptionsSection, "OrderByKeys", ""),
                 std::string("0"));
        QVERIFY(!w->Modified);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TFTorzsDBCompare *again = Open(project);
        QVERIFY(again);
        QCOMPARE(PairRows(again->StrGrKeyFlds()), keys);
        QCOMPARE(PairRows(again->StrGrCompFlds()), comps);
        QVERIFY(!again->Command(QStringLiteral("Act_DBOrderByKeys"))->isChecked());
        QVERIFY(!again->Modified);
    }

    // "Mégsem" reaches a running comparison through the events the engine lets through: the
    // run ends early with the rows written so far shown, and the commands come back.
    void aRunningComparisonStopsOnCancel()
    {
        std::vector<std::string> lines{"[ProjectType]", "PT=1"};
        for (auto side :
             {SqliteTable(m_file, "src", "DbSource"), SqliteTable(m_file, "dst", "DbDest")})
            lines.insert(lines.end(), side.begin(), side.end());
        lines.insert(lines.end(), {"[GrKeyFields]", "ID||ID||", "[GrCompFields]", "NAME||NAME||"});
        TFTorzsDBCompare *w =
            Open(m_env.folder->WriteProject(QStringLiteral("Projects/stop.vpj"), lines));
        QVERIFY(w);
        QTimer::singleShot(0, w, [w] {
            QVERIFY(!w->Command(QStringLiteral("Act_DBNext"))->isEnabled());
            w->Command(QStringLiteral("Act_DBCancel"))->trigger();
        });
        w->StartCompareToDataset();
        const int rows = w->FR_LxCompGrid3()->MyDBGridPlus()->model()->rowCount();
        QVERIFY2(rows >= 1 && rows < 3 * kRecords / 300, qPrintable(QString::number(rows)));
        QVERIFY(w->Command(QStringLiteral("Act_DBNext"))->isEnabled());
        // The next run is not cut short by the old request.
        w->StartCompareToDataset();
        QCOMPARE(w->FR_LxCompGrid3()->MyDBGridPlus()->model()->rowCount(), 3 * kRecords / 300);
    }
};

QTEST_MAIN(CompareWindowTest)
#include "compare_window_test.moc"
