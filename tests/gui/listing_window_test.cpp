// The listing window driven through its commands on real tables: the read-only switch and an
// edit that reaches the file, deleting with its questions, sorting by the window of two
// fields, include/exclude filters and the filter window, going to a record, and which
// commands a page or a data source allows.
#include "core/scripted_interaction.h"
#include "core/tables/table_drivers.h"
#include "engine/dbf/dbf_dataset.h"
#include "engine/dbf/dbf_table.h"
#include "engine/file_table_drivers.h"
#include "engine/session.h"
#include "engine/sql/sqlite_connection.h"
#include "gui/data_module.h"
#include "gui/grids/fr_lx_grid.h"
#include "gui/grids/lx_db_search_grid.h"
#include "gui/listing/dupl_rec_form.h"
#include "gui/listing/filter_fields_form.h"
#include "gui/listing/find_fields_form.h"
#include "gui/listing/sort_table_form.h"
#include "gui/main_form.h"
#include "gui/options_form.h"
#include "gui/projects/project_classes.h"
#include "gui/projects/torzs_db_list.h"
#include "project_window_env.h"
#include "widget_driver.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

using namespace vellum;
using namespace vellum::gui;
using vellum::gui::test::CloseOnExit;

namespace {

// Builds a fresh dBase table of five people before each case, opens it as a listing project
// through the main window, and fires the window's named commands the way a user would. OpenTable
// writes a project descriptor that points at the file, then brings the grid page forward with the
// grid focused, because the grid commands check for that. Trigger fails the check when a command
// is missing or disabled. Modal windows are driven by a zero-delay timer queued just before the
// command that opens them, so the lambda runs inside the window's own event loop and closes the
// window when it exits. Questions and typed answers go through the scripted interaction in m_env:
// they are queued with PushAnswer or PushText and read back with TakeTexts.
struct Person {
    const char *name, *city;
    int amount;
};
// Names and cities repeat: Smith and Baker appear twice each, Paris twice, and every amount ends
// in 0. Record numbers follow this order, so Baker is records 2 and 5, and the amounts above 25
// belong to Smith of Berlin, Abbot and Baker of Oslo.
const Person kPeople[] = {{"Smith", "Paris", 10},
                          {"Baker", "Rome", 20},
                          {"Smith", "Berlin", 30},
                          {"Abbot", "Paris", 40},
                          {"Baker", "Oslo", 50}};

// The NAME column of the file, read afresh (deleted records left out).
QStringList NamesInFile(const std::string &path, const char *field = "NAME")
{
    // Its own dataset, not the window's, so only what was written to the file shows and no filter
    // of the window applies.
    engine::DbfDataset ds;
    ds.SetFileName(path);
    ds.Open();
    QStringList names;
    // Numeric fields come back as text, so AMOUNT reads as "10", "20" and so on.
    for (ds.First(); !ds.Eof(); ds.Next())
        names << QString::fromStdString(ds.FieldByName(field).AsString());
    return names;
}

} // namespace

class ListingWindowTest : public QObject {
    Q_OBJECT

private:
    // Main window, project folder, data module and scripted interaction shared by all cases;
    // started once, and the main window is shown again in each init.
    test::ProjectWindowEnv m_env;
    // Path of people.dbf in the project folder, recreated before every case.
    std::string m_table;

    TFTorzsDBList *OpenTable(const std::string &path)
    {
        const std::filesystem::path p(path);
        // The [LBoxSdbFields] entries 0 and 1 choose NAME and CITY as key fields: the delete
        // question lists both, and the duplicates window offers only NAME once item 1 is
        // deselected. The folder goes in as the alias and the file name as the table.
        const std::string project = m_env.folder->WriteProject(
            QStringLiteral("Projects/list.vpj"),
            {"[ProjectType]", "PT=2", "[DbSource]", "DBS_DBTYPE=1",
             "DBS_BDETALIAS=" + p.parent_path().string(), "DBS_BDETNAME=" + p.filename().string(),
             "DBS_BDETNDXNAME=", "DBS_BDETTYPE=2", "DBS_BDETUPDMODE=0", "DBS_BDETAUREFRE=0",
             "DBS_BDETEXCL=0", "DBS_BDETFILTER=DbSourceDBS_BDETFILTER", "DBS_BDETFLTMODE1=0",
             "DBS_BDETFLTMODE2=0", "[LBoxSdbFields]", "0", "1"});
        // A failed open gives nullptr, which the callers' QVERIFY(w) turns into a failure.
        if (!m_env.main->OpenFileGuarded(project))
            return nullptr;
        // Null when the active project is not a listing window.
        auto *w = dynamic_cast<TFTorzsDBList *>(m_env.main->ActiveProject());
        if (w) {
            // Page 1 holds the grid; focusing it and processing events lets the grid count as the
            // active control before any command is checked.
            w->TSFotorzs()->setCurrentIndex(1);
            w->FR_LxGridView()->MyDBSearchGrid()->setFocus();
            QCoreApplication::processEvents();
        }
        return w;
    }
    // "Read only dataset" switched off and the grid the active control, as before an edit.
    static void MakeWritable(TFTorzsDBList *w)
    {
        // The action toggles, and projects open with it checked, so one trigger makes the dataset
        // writable; a second call would make it read-only again. Focus goes back to the grid so
        // edit commands see it as active.
        w->DataSetReadOnly()->trigger();
        w->FR_LxGridView()->MyDBSearchGrid()->setFocus();
        QCoreApplication::processEvents();
    }
    void Trigger(TFTorzsDBList *w, const char *name)
    {
        // Command looks the action up by name; a null result means no such command exists.
        QAction *a = w->Command(QString::fromLatin1(name));
        // A failed QVERIFY2 returns only from this helper, and Qt Test still records the failure.
        // The tooltip is added to the failure message.
        QVERIFY2(a, name);
        QVERIFY2(a->isEnabled(),
                 qPrintable(QString::fromLatin1(name) + QLatin1String(": ") + a->toolTip()));
        a->trigger();
    }
    static QStringList Visible(engine::Dataset &ds)
    {
        QStringList names;
        // The position is saved and restored so the walk does not move the window's current
        // record. On an empty dataset the bookmark is invalid, and the cursor is left where the
        // walk ended.
        const engine::Bookmark here = ds.GetBookmark();
        // Walks the window's own dataset, so any filter set on it applies, unlike NamesInFile.
        for (ds.First(); !ds.Eof(); ds.Next())
            names << QString::fromStdString(ds.FieldByName("NAME").AsString());
        if (here.IsValid())
            ds.GotoBookmark(here);
        return names;
    }

private slots:
    void initTestCase() { m_env.Start(); }
    void init()
    {
        // Any earlier file is removed so each case starts from the same five records.
        m_table = m_env.folder->Path("people.dbf");
        std::filesystem::remove(m_table);
        // A memo field: packing and sorting keep the memos with their records.
        engine::DbfTable::Create(
            m_table, engine::DbfFlavor::DBase3,
            {{"NAME", 'C', 12}, {"CITY", 'C', 12}, {"AMOUNT", 'N', 6}, {"NOTE", 'M'}}, 1252);
        engine::DbfDataset ds;
        ds.SetFileName(m_table);
        ds.Open();
        // Appended in kPeople order, so record numbers 1 to 5 follow that array. Each memo names
        // its person and city, so packing and sorting can be checked through the memos.
        for (const Person &p : kPeople) {
            ds.Append();
            ds.FieldByName("NAME").SetAsString(p.name);
            ds.FieldByName("CITY").SetAsString(p.city);
            ds.FieldByName("AMOUNT").SetAsInteger(p.amount);
            ds.FieldByName("NOTE").SetAsString(std::string("Note of ") + p.name + " in " + p.city);
            ds.Post();
        }
        // Closed before the main window is shown, so the project opens the file on its own.
        ds.Close();
        m_env.ShowMain();
    }
    // Fails the case if the main window will not close.
    void cleanup() { QVERIFY(m_env.CloseMain()); }
    void cleanupTestCase() { m_env.Stop(); }

    void commandsNeedTheGridAndTableCommandsATable()
    {
        TFTorzsDBList *w = OpenTable(m_table);
        QVERIFY(w);
        // With the grid focused, navigation and table commands such as packing are available.
        QVERIFY(w->Command(QStringLiteral("DataSetNext"))->isEnabled());
        QVERIFY(w->Command(QStringLiteral("Act_DSUPackTbl"))->isEnabled());
        // A read-only dataset takes no edits until the switch is off.
        QVERIFY(!w->Command(QStringLiteral("DataSetInsert"))->isEnabled());
        MakeWritable(w);
        QVERIFY(w->Command(QStringLiteral("DataSetInsert"))->isEnabled());
        // On the first page the grid is not the active control.
        w->TSFotorzs()->setCurrentIndex(0);
        // Focus moves to the string grid on page 0, so grid commands such as next record and CSV
        // export turn off.
        w->StrGrSdb()->setFocus();
        QCoreApplication::processEvents();
        QVERIFY(!w->Command(QStringLiteral("DataSetNext"))->isEnabled());
        QVERIFY(!w->Command(QStringLiteral("Act_DSUExportCSV"))->isEnabled());
    }

    void theReadOnlySwitchLetsAnEditReachTheFile()
    {
        TFTorzsDBList *w = OpenTable(m_table);
        QVERIFY(w);
        TLxDBSearchGrid *grid = w->FR_LxGridView()->MyDBSearchGrid();
        // A freshly opened project is read-only in both the action and the grid.
        QVERIFY(w->DataSetReadOnly()->isChecked());
        QVERIFY(w->FR_LxGridView()->GridReadonly());
        w->DataSetReadOnly()->trigger(); // off: the dataset opens writable
        QVERIFY(!w->FR_LxGridView()->GridReadonly());
        // The grid pointer is asked for again after the switch rather than reusing the earlier
        // one.
        grid = w->FR_LxGridView()->MyDBSearchGrid();
        grid->setFocus();
        QCoreApplication::processEvents();
        // The last record is Baker of Oslo; after the post, its CITY reads Bergen in the file.
        Trigger(w, "DataSetLast");
        Trigger(w, "DataSetEdit");
        w->SourceDataset()->FieldByName("CITY").SetAsString("Bergen");
        Trigger(w, "DataSetPost");
        QCOMPARE(NamesInFile(m_table, "CITY").last(), QStringLiteral("Bergen"));
    }

    void deletingAsksWithTheKeyFieldsOrForTheSelectedRows()
    {
        TFTorzsDBList *w = OpenTable(m_table);
        QVERIFY(w);
        MakeWritable(w);
        TLxDBSearchGrid *grid = w->FR_LxGridView()->MyDBSearchGrid();
        // The first record is Smith of Paris. The question lists each key field with its value,
        // with each line ending in CR LF.
        Trigger(w, "DataSetFirst");
        // Answering No leaves all five records in the file.
        m_env.ui->PushAnswer(core::Answer::No);
        Trigger(w, "DataSetDelete");
        QCOMPARE(m_env.ui->TakeTexts(),
                 std::vector<std::string>{"Delete record?\r\nNAME: Smith\r\nCITY: Paris\r\n"});
        QCOMPARE(NamesInFile(m_table).size(), 5);

        // Three selected rows go with one question.
        grid->clearSelection();
        // Rows 0, 2 and 4 are Smith of Paris, Smith of Berlin and Baker of Oslo. Deleting them
        // leaves Baker of Rome and Abbot of Paris.
        for (int row : {0, 2, 4})
            grid->selectionModel()->select(grid->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        m_env.ui->PushAnswer(core::Answer::Yes);
        Trigger(w, "DataSetDelete");
        QCOMPARE(m_env.ui->TakeTexts(), std::vector<std::string>{"Delete all selected records?"});
        QCOMPARE(NamesInFile(m_table),
                 (QStringList{QStringLiteral("Baker"), QStringLiteral("Abbot")}));
    }

    void theSortWindowSortsByTwoFields()
    {
        TFTorzsDBList *w = OpenTable(m_table);
        QVERIFY(w);
        // Taken from the data module before the command runs, so the timer can use it as its
        // context.
        TFAlt_SortTable &window = m_env.dm->SortTable();
        bool driven = false;
        // Queued before the command: the zero-delay timer fires when events are next processed,
        // which is inside the window's loop. With the window as context, the call is dropped if
        // the window is gone.
        QTimer::singleShot(0, &window, [&] {
            // Closing on scope exit lets the command return even when a failed check leaves the
            // lambda early.
            const CloseOnExit close(window); // also after a failed check
            auto add = [&](const QString &field) {
                window.lbFields()->setCurrentItem(
                    window.lbFields()->findItems(field, Qt::MatchExactly).first());
                window.Button(QStringLiteral("BtnAdd"))->click();
            };
            // OK stays disabled while no sort field is chosen.
            QVERIFY(!window.Button(QStringLiteral("BtnOK"))->isEnabled());
            add(QStringLiteral("NAME"));
            add(QStringLiteral("AMOUNT"));
            // Row 1 is AMOUNT; the order button marks it descending with a leading minus.
            window.lbSortOrder()->setCurrentRow(1);
            window.Button(QStringLiteral("BtnSortOrder"))->click();
            QCOMPARE(window.lbSortOrder()->item(1)->text(), QStringLiteral("- AMOUNT"));
            // Reached only if every check above passed, since a failed check returns from the
            // lambda.
            driven = true;
            window.Button(QStringLiteral("BtnOK"))->click();
        });
        Trigger(w, "Act_DSSSortFlds");
        QVERIFY(driven);
        // NAME ascending, then AMOUNT descending: Abbot 40, Baker 50 and 20, Smith 30 and 10.
        QCOMPARE(NamesInFile(m_table, "AMOUNT"),
                 (QStringList{QStringLiteral("40"), QStringLiteral("50"), QStringLiteral("20"),
                              QStringLiteral("30"), QStringLiteral("10")}));
        // The first memo belongs to Abbot, so the memos moved with their records.
        QCOMPARE(NamesInFile(m_table, "NOTE").first(), QStringLiteral("Note of Abbot in Paris"));
        // The grid shows the sorted table.
        QCOMPARE(w->FR_LxGridView()->MyDBSearchGrid()->model()->rowCount(), 5);
        QVERIFY(w->FR_LxGridView()->Dataset() == w->SourceDataset());
    }

    void includeExcludeAndTheFilterWindow()
    {
        TFTorzsDBList *w = OpenTable(m_table);
        QVERIFY(w);
        TLxDBSearchGrid *grid = w->FR_LxGridView()->MyDBSearchGrid();
        engine::Dataset &ds = *w->SourceDataset();
        grid->setCurrentIndex(grid->model()->index(0, 1)); // CITY of Smith, Paris
        // Include builds a filter from the current cell; only Smith and Abbot live in Paris.
        Trigger(w, "Act_DSSFiltInc");
        QCOMPARE(QString::fromStdString(ds.Filter()), QStringLiteral("(CITY = 'Paris')"));
        QCOMPARE(Visible(ds), (QStringList{QStringLiteral("Smith"), QStringLiteral("Abbot")}));
        // Row 0 of the filtered grid is Smith again. Excluding that NAME is joined to the existing
        // filter with "and", which leaves only Abbot.
        grid->setCurrentIndex(grid->model()->index(0, 0)); // NAME Smith
        Trigger(w, "Act_DSSFiltExc");
        QCOMPARE(Visible(ds), QStringList{QStringLiteral("Abbot")});

        TFAlt_FilterFields &window = m_env.dm->FilterFields();
        // The filter window opens showing the combined text of both steps.
        QTimer::singleShot(0, &window, [&] {
            const CloseOnExit close(window); // also after a failed check
            QCOMPARE(window.REFilter()->toPlainText(),
                     QStringLiteral("(CITY = 'Paris') and (NAME <> 'Smith')"));
            window.REFilter()->clear();
            // The mouse clicks below need the list to be laid out on screen.
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            const QPoint amount =
                window.LBoxFields()->visualItemRect(window.LBoxFields()->item(2)).center();
            QTest::mouseClick(window.LBoxFields()->viewport(), Qt::LeftButton, {}, amount);
            QTest::mouseDClick(window.LBoxFields()->viewport(), Qt::LeftButton, {}, amount);
            window.Button(QStringLiteral("BtnOp8"))->click(); // ">"
            // Typed after the operator, giving AMOUNT above 25. The window spaces the text itself,
            // hence the double space in the filter checked below.
            QTest::keyClicks(window.REFilter(), QStringLiteral("25"));
            window.Button(QStringLiteral("BtnSetFilter"))->click();
        });
        Trigger(w, "Act_DSSSetFilter");
        QCOMPARE(QString::fromStdString(ds.Filter()), QStringLiteral("AMOUNT  > 25"));
        // Amounts 30, 40 and 50 pass: Smith of Berlin, Abbot and Baker of Oslo. The earlier
        // include and exclude no longer apply, because the text was cleared.
        QCOMPARE(Visible(ds), (QStringList{QStringLiteral("Smith"), QStringLiteral("Abbot"),
                                           QStringLiteral("Baker")}));
        Trigger(w, "Act_DSSDropFilter");
        QCOMPARE(Visible(ds).size(), 5);
    }

    void goToRecordPastTheEndStopsOnTheLast()
    {
        TFTorzsDBList *w = OpenTable(m_table);
        QVERIFY(w);
        // The answer to the record-number question; the table has only five records.
        m_env.ui->PushText("9");
        Trigger(w, "Act_DSSGotoRecNum");
        // A number past the end stops on record 5, Baker with amount 50.
        QCOMPARE(w->SourceDataset()->FieldByName("AMOUNT").AsString(), std::string("50"));
    }

    void findAndReplaceInThreeFieldsThenStepThroughMatches()
    {
        TFTorzsDBList *w = OpenTable(m_table);
        QVERIFY(w);
        MakeWritable(w);
        TFAlt_FindFields &window = m_env.dm->FindFields();
        // Writes find values into column 2 and replacements into column 3, row by row.
        // QStringList::value returns an empty string past the end of the list, so later rows are
        // cleared.
        auto fill = [&window](const QStringList &finds, const QStringList &replacements) {
            QTableWidget *rows = window.StrGrSdb();
            for (int r = 0; r < rows->rowCount(); ++r) {
                rows->item(r, 2)->setText(finds.value(r));
                rows->item(r, 3)->setText(replacements.value(r));
            }
        };
        QTimer::singleShot(0, &window, [&] {
            const CloseOnExit close(window);            // also after a failed check
            QCOMPARE(window.StrGrSdb()->rowCount(), 1); // the grid's current field
            // The all-fields button replaces the single row with one row per field.
            window.findChild<QToolButton *>(QStringLiteral("SBtnAllFields"))->click();
            QCOMPARE(window.StrGrSdb()->rowCount(), 4); // NAME, CITY, AMOUNT, NOTE
            QCOMPARE(window.StrGrSdb()->horizontalHeaderItem(2)->text(),
                     QStringLiteral("Find what"));
            // A find value without its replacement is refused before anything changes.
            fill({QStringLiteral("Smith")}, {});
            window.Button(QStringLiteral("BtnReplaceAll"))->click();
            QCOMPARE(m_env.ui->TakeTexts(),
                     std::vector<std::string>{"Set value what you replace with!"});
            // Replacement works inside each value's text. Every amount holds a 0, so 10 to 50
            // become 15 to 55, and every record changes at least in AMOUNT, giving 5.
            fill({QStringLiteral("Smith"), QStringLiteral("Paris"), QStringLiteral("0")},
                 {QStringLiteral("Smyth"), QStringLiteral("Lyon"), QStringLiteral("5")});
            window.Button(QStringLiteral("BtnReplaceAll"))->click();
            QCOMPARE(m_env.ui->TakeTexts(), std::vector<std::string>{"Records changed: 5"});

            // Only NAME keeps a find value; finding needs no replacement.
            fill({QStringLiteral("Baker")}, {});
            window.Button(QStringLiteral("BtnFind"))->click();
            // Baker is records 2 and 5. A further step past the last match reports that and leaves
            // the cursor on 5.
            QCOMPARE(w->SourceDataset()->RecNo(), 2);
            window.Button(QStringLiteral("BtnFindNext"))->click();
            QCOMPARE(w->SourceDataset()->RecNo(), 5);
            window.Button(QStringLiteral("BtnFindNext"))->click();
            QCOMPARE(m_env.ui->TakeTexts(), std::vector<std::string>{"No more find field!"});
            QCOMPARE(w->SourceDataset()->RecNo(), 5);
            window.Button(QStringLiteral("BtnCancel"))->click();
        });
        Trigger(w, "Act_DSSFindReplFld");
        // Cancel closed the window, so the command has returned.
        QVERIFY(!window.isVisible());
        // Smith became Smyth and Paris became Lyon; other names and cities are untouched.
        QCOMPARE(
            NamesInFile(m_table),
            (QStringList{QStringLiteral("Smyth"), QStringLiteral("Baker"), QStringLiteral("Smyth"),
                         QStringLiteral("Abbot"), QStringLiteral("Baker")}));
        QCOMPARE(
            NamesInFile(m_table, "CITY"),
            (QStringList{QStringLiteral("Lyon"), QStringLiteral("Rome"), QStringLiteral("Berlin"),
                         QStringLiteral("Lyon"), QStringLiteral("Oslo")}));
        QCOMPARE(NamesInFile(m_table, "AMOUNT"),
                 (QStringList{QStringLiteral("15"), QStringLiteral("25"), QStringLiteral("35"),
                              QStringLiteral("45"), QStringLiteral("55")}));
    }

    void duplicatesGoByTheChosenKeyFields()
    {
        TFTorzsDBList *w = OpenTable(m_table);
        QVERIFY(w);
        // Only NAME stays chosen as a key field.
        QListWidget *keys = w->LBoxSdbFields();
        keys->item(1)->setSelected(false);
        // The grid is refocused so the command is enabled again after the list change.
        w->FR_LxGridView()->MyDBSearchGrid()->setFocus();
        QCoreApplication::processEvents();
        TFAlt_DuplRec &window = m_env.dm->DuplRec();
        QTimer::singleShot(0, &window, [&] {
            const CloseOnExit close(window); // also after a failed check
            // The window offers only the chosen key fields.
            QCOMPARE(window.lbFields()->count(), 1);
            QCOMPARE(window.lbFields()->item(0)->text(), QStringLiteral("NAME"));
            window.Button(QStringLiteral("BtnOK"))->click();
        });
        Trigger(w, "Act_DSUDelDuplRec");
        // With NAME as the key, the second Smith and the second Baker are removed; the first of
        // each stays, in file order.
        QCOMPARE(m_env.ui->TakeTexts(), std::vector<std::string>{"Records removed: 2"});
        QCOMPARE(NamesInFile(m_table),
                 (QStringList{QStringLiteral("Smith"), QStringLiteral("Baker"),
                              QStringLiteral("Abbot")}));
        QCOMPARE(w->FR_LxGridView()->MyDBSearchGrid()->model()->rowCount(), 3);
    }

    // An edit, a replace-all and a filter on each kind of source; the file holds the result.
    void editReplaceAndFilterOnEveryKindOfSource_data()
    {
        // Each kind gets its own folder and project, run as one data row.
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"paradox", "csv", "sqlite"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void editReplaceAndFilterOnEveryKindOfSource()
    {
        QFETCH(QString, kind);
        const std::string folder = m_env.folder->Path(QStringLiteral("kinds/") + kind);
        // Removed first so a rerun does not find an old table.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::vector<std::string> descriptor;
        std::string alias, table;
        if (kind == QLatin1String("sqlite")) {
            alias = folder + "/people.sqlite";
            table = "people";
            // The id primary key makes NAME the second grid column, hence the shifted column
            // indexes for sqlite below.
            engine::SqliteConnection db(
                engine::Alias{"make", {{"DRIVER", "SQLITE"}, {"DATABASE", alias}}});
            db.Connect();
            db.Execute("CREATE TABLE people (id INTEGER PRIMARY KEY, NAME VARCHAR(12), CITY "
                       "VARCHAR(12), AMOUNT INTEGER)");
            for (const Person &p : kPeople)
                db.Execute("INSERT INTO people (NAME, CITY, AMOUNT) VALUES (?, ?, ?)",
                           {engine::Value::Str(p.name), engine::Value::Str(p.city),
                            engine::Value::Int(p.amount)});
        } else {
            alias = folder;
            table = kind == QLatin1String("csv") ? "people.csv" : "people.db";
            const std::string path = folder + "/" + table;
            // The driver is chosen from the path, so the .csv or .db name decides the format; a
            // driver without create fails the row.
            const engine::FileTableDriver *driver = core::DriverOfTable(path, "");
            QVERIFY(driver && driver->create);
            driver->create(path, {{"NAME", engine::FieldType::ftString, 12},
                                  {"CITY", engine::FieldType::ftString, 12},
                                  {"AMOUNT", engine::FieldType::ftInteger}});
            auto ds = driver->open(path);
            ds->Open();
            for (const Person &p : kPeople) {
                ds->Append();
                ds->FieldByName("NAME").SetAsString(p.name);
                ds->FieldByName("CITY").SetAsString(p.city);
                ds->FieldByName("AMOUNT").SetAsInteger(p.amount);
                ds->Post();
            }
        }
        // CSV is described by file name, separator and field size; the other kinds by alias
        // (folder or database file) and table name.
        if (kind == QLatin1String("csv"))
            descriptor = {"[DbSource]", "DBS_DBTYPE=0", "DBS_TCSVFILENAME=" + folder + "/" + table,
                          "DBS_TCSVSEPCHAR=,", "DBS_TCSVFLDSIZE=12"};
        else
            descriptor = {"[DbSource]",
                          "DBS_DBTYPE=1",
                          "DBS_BDETALIAS=" + alias,
                          "DBS_BDETNAME=" + table,
                          "DBS_BDETNDXNAME=",
                          "DBS_BDETTYPE=2",
                          "DBS_BDETUPDMODE=0",
                          "DBS_BDETAUREFRE=0",
                          "DBS_BDETEXCL=0",
                          "DBS_BDETFILTER=DbSourceDBS_BDETFILTER",
                          "DBS_BDETFLTMODE1=0",
                          "DBS_BDETFLTMODE2=0"};
        // The project type section goes in front of the source section.
        descriptor.insert(descriptor.begin(), {"[ProjectType]", "PT=2"});
        const std::string project =
            m_env.folder->WriteProject(QStringLiteral("Projects/kind.vpj"), descriptor);
        QVERIFY(m_env.main->OpenFileGuarded(project));
        auto *w = dynamic_cast<TFTorzsDBList *>(m_env.main->ActiveProject());
        QVERIFY(w);
        w->TSFotorzs()->setCurrentIndex(1);
        MakeWritable(w);
        TLxDBSearchGrid *grid = w->FR_LxGridView()->MyDBSearchGrid();
        QCOMPARE(grid->model()->rowCount(), 5);

        // Record 2 is Baker of Rome; its CITY becomes Bergen.
        Trigger(w, "DataSetFirst");
        Trigger(w, "DataSetNext");
        Trigger(w, "DataSetEdit");
        w->SourceDataset()->FieldByName("CITY").SetAsString("Bergen");
        Trigger(w, "DataSetPost");

        TFAlt_FindFields &find = m_env.dm->FindFields();
        QTimer::singleShot(0, &find, [&] {
            const CloseOnExit close(find); // also after a failed check
            // The NAME row: the grid's current field, or one of all fields when the window
            // was left showing every field.
            QTableWidget *rows = find.StrGrSdb();
            for (int r = 0; r < rows->rowCount(); ++r) {
                if (rows->item(r, 1)->text() != QLatin1String("NAME"))
                    continue;
                rows->item(r, 2)->setText(QStringLiteral("Smith"));
                rows->item(r, 3)->setText(QStringLiteral("Smyth"));
            }
            find.Button(QStringLiteral("BtnReplaceAll"))->click();
            find.Button(QStringLiteral("BtnCancel"))->click();
        });
        // The current cell sits on NAME, so a window that shows only the current field shows NAME.
        grid->setCurrentIndex(grid->model()->index(0, kind == QLatin1String("sqlite") ? 1 : 0));
        Trigger(w, "Act_DSSFindReplFld");
        // The two Smiths become Smyth.
        QCOMPARE(m_env.ui->TakeTexts(), std::vector<std::string>{"Records changed: 2"});

        // CITY of the first row, Paris; including it shows Smyth of Paris and Abbot.
        grid->setCurrentIndex(grid->model()->index(0, kind == QLatin1String("sqlite") ? 2 : 1));
        Trigger(w, "Act_DSSFiltInc"); // Paris
        QCOMPARE(Visible(*w->SourceDataset()).size(), 2);
        Trigger(w, "Act_DSSDropFilter");
        QCOMPARE(Visible(*w->SourceDataset()).size(), 5);

        // What reached the file, read by a session of its own.
        w->SubWindow()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        engine::Session session;
        // A fresh session opens the same alias and table, so only changes that reached storage
        // show.
        auto check = session.OpenTable(alias, table);
        check->Open();
        QStringList names, cities;
        for (check->First(); !check->Eof(); check->Next()) {
            names << QString::fromStdString(check->FieldByName("NAME").AsString());
            cities << QString::fromStdString(check->FieldByName("CITY").AsString());
        }
        QCOMPARE(names, (QStringList{QStringLiteral("Smyth"), QStringLiteral("Baker"),
                                     QStringLiteral("Smyth"), QStringLiteral("Abbot"),
                                     QStringLiteral("Baker")}));
        // The edit to record 2 reached the file.
        QCOMPARE(cities[1], QStringLiteral("Bergen"));
    }

    void undeleteShowsTheDeletedRecordsThenRecallsOne()
    {
        TFTorzsDBList *w = OpenTable(m_table);
        QVERIFY(w);
        MakeWritable(w);
        TLxDBSearchGrid *grid = w->FR_LxGridView()->MyDBSearchGrid();
        Trigger(w, "DataSetFirst");
        // The first record is deleted with Yes, and the message is drained so the later checks see
        // only their own texts.
        m_env.ui->PushAnswer(core::Answer::Yes);
        Trigger(w, "DataSetDelete");
        m_env.ui->TakeTexts();
        QCOMPARE(NamesInFile(m_table).size(), 4);

        // Undelete first asks whether to turn soft deletes on; Yes makes the grid show the deleted
        // record too, giving five rows.
        m_env.ui->PushAnswer(core::Answer::Yes); // show the deleted records
        Trigger(w, "Act_DSUUndelRec");
        QCOMPARE(m_env.ui->TakeTexts(),
                 std::vector<std::string>{"Soft deletes is not on!\r\nSet it on?"});
        QCOMPARE(grid->model()->rowCount(), 5);
        // The deleted Smith is first again, and a second undelete recalls it.
        Trigger(w, "DataSetFirst");
        Trigger(w, "Act_DSUUndelRec");
        QCOMPARE(m_env.ui->TakeTexts(),
                 std::vector<std::string>{"Undeleting record(s) is succesful!"});
        QCOMPARE(NamesInFile(m_table).size(), 5);
    }

    void packTakesTheDeletedRecordsOut()
    {
        TFTorzsDBList *w = OpenTable(m_table);
        QVERIFY(w);
        MakeWritable(w);
        Trigger(w, "DataSetFirst");
        m_env.ui->PushAnswer(core::Answer::Yes);
        Trigger(w, "DataSetDelete");
        m_env.ui->TakeTexts();
        // Measured after the delete, while the deleted record still takes space in the file.
        const auto sizeBefore = std::filesystem::file_size(m_table);
        Trigger(w, "Act_DSUPackTbl");
        QCOMPARE(m_env.ui->TakeTexts(), std::vector<std::string>{"Pack DBASE table is succesful!"});
        QVERIFY(std::filesystem::file_size(m_table) < sizeBefore);
        // The remaining four memos stay with their records, in order, with Smith of Paris gone.
        QCOMPARE(NamesInFile(m_table, "NOTE"),
                 (QStringList{QStringLiteral("Note of Baker in Rome"),
                              QStringLiteral("Note of Smith in Berlin"),
                              QStringLiteral("Note of Abbot in Paris"),
                              QStringLiteral("Note of Baker in Oslo")}));
        QCOMPARE(w->FR_LxGridView()->MyDBSearchGrid()->model()->rowCount(), 4);
    }
};

// Creates the application, then runs initTestCase, each case between init and cleanup, and finally
// cleanupTestCase. The moc include below is needed because the Q_OBJECT class is declared in this
// file.
QTEST_MAIN(ListingWindowTest)
#include "listing_window_test.moc"
