// The grid frames driven as a user does, on real tables: a dBASE table with a memo and a
// logical field, a Paradox table, a CSV file, an SQLite table and query and a PostgreSQL
// query. Typing searches after the pause, Ctrl+S filters ranges, Ctrl+clicks on titles order,
// Escape restores the origin, past states and the columns menu work; the frame's commands,
// panels and wheel.
#include "../engine/sql/postgres_server.h"
#include "core/scripted_interaction.h"
#include "engine/dbf/dbf_dataset.h"
#include "engine/dbf/dbf_table.h"
#include "engine/paradox/paradox_dataset.h"
#include "engine/paradox/paradox_maintenance.h"
#include "engine/sql/postgres_connection.h"
#include "engine/sql/query_dataset.h"
#include "engine/sql/sqlite_connection.h"
#include "engine/text/delimited_text_dataset.h"
#include "gui/grids/fr_grid_plus.h"
#include "gui/grids/fr_lx_grid.h"
#include "gui/grids/lx_db_search_grid.h"
#include "gui/lx_status_bar.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace vellum;
using engine::Value;
using gui::TFR_LxGrid;

namespace {

// One row of test data. Names such as "baker", "Abbot" and "abbey" differ in case to test
// case-blind search, and every amount is distinct, so an order by amount is unique.
struct Person {
    const char *name;
    int amount;
    bool paid;
};
const Person kPeople[] = {{"Smith", 15, true},  {"baker", 25, false},  {"Abbot", 12, true},
                          {"abbey", 30, false}, {"O'Brien", 18, true}, {"Smythe", 40, false}};
// Six people; every record count in the tests is derived from this.
constexpr int kCount = static_cast<int>(std::size(kPeople));

// Owns the connection and the dataset. ds is declared after db, so it is destroyed first, while
// its connection still exists. The field names default to the uppercase ones used by file tables.
struct Source {
    std::unique_ptr<engine::SqlConnection> db;
    std::unique_ptr<engine::Dataset> ds;
    QString name = QStringLiteral("NAME"), amount = QStringLiteral("AMOUNT");
};

// Appends and posts one record per person. NOTE is filled only where the table has it; FindField
// gives null when it does not, as in the Paradox table.
void Fill(engine::Dataset &ds)
{
    for (const Person &p : kPeople) {
        ds.Append();
        ds.FieldByName("NAME").SetAsString(p.name);
        ds.FieldByName("AMOUNT").SetAsFloat(p.amount);
        ds.FieldByName("PAID").SetAsBoolean(p.paid);
        if (engine::Field *note = ds.FindField("NOTE"))
            note->SetAsString(std::string("Note of ") + p.name);
        ds.Post();
    }
}

// PostgreSQL takes numbered $n placeholders and SQLite takes ?. Ids come from each row's position
// in kPeople, starting at 1 for Smith.
void FillSql(engine::SqlConnection &db)
{
    db.Execute("CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(20), amount NUMERIC, "
               "paid BOOLEAN)");
    for (const Person &p : kPeople)
        db.Execute(db.DriverName() == "POSTGRESQL"
                       ? "INSERT INTO people (id, name, amount, paid) VALUES ($1, $2, $3, $4)"
                       : "INSERT INTO people (id, name, amount, paid) VALUES (?, ?, ?, ?)",
                   {Value::Int(&p - kPeople + 1), Value::Str(p.name), Value::Int(p.amount),
                    Value::Bool(p.paid)});
}

// The table of a kind, made in dir and opened; no dataset when the kind cannot run here.
Source Make(const QString &kind, const QTemporaryDir &dir)
{
    // Each branch builds one kind of table. On a server without PostgreSQL the Source comes back
    // with no dataset.
    Source s;
    if (kind == QLatin1String("dbf")) {
        const std::string path = dir.filePath("people.dbf").toStdString();
        // A dBASE III table whose fields follow Person, plus a memo NOTE; the last argument is the
        // code page.
        engine::DbfTable::Create(
            path, engine::DbfFlavor::DBase3,
            {{"NAME", 'C', 20}, {"AMOUNT", 'N', 10, 2}, {"PAID", 'L'}, {"NOTE", 'M'}}, 1252);
        auto ds = std::make_unique<engine::DbfDataset>();
        ds->SetFileName(path);
        ds->Open();
        Fill(*ds);
        s.ds = std::move(ds);
    } else if (kind == QLatin1String("paradox")) {
        const std::string path = dir.filePath("people.db").toStdString();
        auto field = [](const char *name, engine::ParadoxType type, int size) {
            engine::ParadoxField f;
            f.name = name;
            f.type = type;
            f.size = size;
            return f;
        };
        engine::CreateParadoxTable(path,
                                   {field("NAME", engine::ParadoxType::Alpha, 20),
                                    field("AMOUNT", engine::ParadoxType::Number, 8),
                                    field("PAID", engine::ParadoxType::Logical, 1)},
                                   {});
        auto ds = std::make_unique<engine::ParadoxDataset>();
        ds->SetFileName(path);
        ds->Open();
        Fill(*ds);
        s.ds = std::move(ds);
    } else if (kind == QLatin1String("csv")) {
        // The CSV file is written directly, with a header line and no PAID column. The dataset
        // reads its first line as the schema.
        QFile file(dir.filePath("people.csv"));
        file.open(QIODevice::WriteOnly);
        file.write("NAME,AMOUNT\n");
        for (const Person &p : kPeople)
            file.write(QByteArray(p.name) + ',' + QByteArray::number(p.amount) + '\n');
        file.close();
        auto ds = std::make_unique<engine::TSdfDataSet>();
        ds->SetFileName(dir.filePath("people.csv").toStdString());
        ds->SetDelimiter(',');
        ds->SetFirstLineAsSchema(true);
        ds->Open();
        s.ds = std::move(ds);
    } else if (kind.startsWith(QLatin1String("sqlite"))) {
        s.db = std::make_unique<engine::SqliteConnection>(engine::Alias{
            "t", {{"DRIVER", "SQLITE"}, {"DATABASE", dir.filePath("people.db3").toStdString()}}});
        s.db->Connect();
        FillSql(*s.db);
    } else {
        // The shared server may be missing here; returning the empty Source makes the test skip.
        const auto &server = engine::test::PostgresServer::Shared();
        if (!server.Available())
            return s;
        engine::Alias alias = server.ConnectionAlias("pg");
        alias.params.emplace_back("USER NAME", engine::test::PostgresServer::kUser);
        alias.params.emplace_back("PASSWORD", engine::test::PostgresServer::kPassword);
        s.db = std::make_unique<engine::PostgresConnection>(alias);
        s.db->Connect();
        // Drops the table left on the shared server by an earlier run, so CREATE TABLE can
        // succeed.
        s.db->Execute("DROP TABLE IF EXISTS people");
        FillSql(*s.db);
    }
    // SQL tables use lowercase column names. "sqlite-table" opens the table itself; both query
    // kinds use a query whose WHERE clause keeps all six rows.
    if (s.db) {
        s.name = QStringLiteral("name");
        s.amount = QStringLiteral("amount");
        if (kind == QLatin1String("sqlite-table")) {
            s.ds = s.db->OpenTable("people");
        } else {
            auto query = std::make_unique<engine::QueryDataset>(*s.db);
            query->SetSQL({"SELECT id, name, amount, paid", "FROM people", "WHERE amount > 0"});
            query->Open();
            s.ds = std::move(query);
        }
        // Opened only when OpenTable did not already return it active.
        if (!s.ds->Active())
            s.ds->Open();
    }
    return s;
}

// Finds a column by field name, because column positions differ between sources (the queries put
// id first). Returns -1 when the field is not shown.
int ColumnOf(const TFR_LxGrid &frame, const QString &field)
{
    auto *model = frame.MyDBSearchGrid()->TableModel();
    for (int c = 0; c < model->columnCount(); ++c)
        if (QString::fromStdString(model->FieldOfColumn(c)->FieldName()) == field)
            return c;
    return -1;
}

void ClickCell(TFR_LxGrid &frame, int row, int column, Qt::KeyboardModifiers mods = {})
{
    gui::TLxDBSearchGrid *grid = frame.MyDBSearchGrid();
    // Clicks the centre of the cell as the grid currently lays it out.
    const QRect rect = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, rect.center());
}

void ClickTitle(TFR_LxGrid &frame, int column, Qt::KeyboardModifiers mods)
{
    QHeaderView *header = frame.MyDBSearchGrid()->horizontalHeader();
    // The section's centre in header viewport coordinates, so scrolling and column order are taken
    // into account.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, mods, at);
}

// Reads the dataset's current record, not the grid's cell.
QString Current(const Source &s, const QString &field)
{
    return QString::fromStdString(s.ds->FieldByName(field.toStdString()).AsString());
}

// The labels of the past-states menu, in menu order; index 0 is " Origin".
QStringList PastStates(const TFR_LxGrid &frame)
{
    QStringList out;
    for (QAction *a : frame.PastStatesMenu()->actions())
        out << a->text();
    return out;
}

} // namespace

class GridFramesTest : public QObject {
    Q_OBJECT

private slots:
    void searchFilterOrderAndOrigin_data()
    {
        // One row per source kind, so each kind runs the same scenario.
        QTest::addColumn<QString>("kind");
        for (const char *kind :
             {"dbf", "paradox", "csv", "sqlite-table", "sqlite-query", "pg-query"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void searchFilterOrderAndOrigin()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        Source s;
        // A failure while building the table becomes a test failure with its message.
        try {
            s = Make(kind, dir);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        // Only the PostgreSQL branch can return without a dataset.
        if (!s.ds)
            QSKIP("PostgreSQL is not available here");
        // True for "sqlite-query" and "pg-query", which are checked for their ORDER BY below.
        const bool query = kind.endsWith(QLatin1String("query"));
        TFR_LxGrid frame;
        frame.resize(800, 400);
        frame.SetDataset(s.ds.get());
        // A read-only grid turns the search status bar on; making it editable at the end turns the
        // search off.
        frame.SetGridReadonly(true);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        gui::TLxDBSearchGrid *grid = frame.MyDBSearchGrid();
        QVERIFY(frame.SearchStatusBar()->isVisible());
        QCOMPARE(frame.PanelText(0), QStringLiteral("Records: %1").arg(kCount));
        QCOMPARE(PastStates(frame), QStringList{QStringLiteral(" Origin")});

        // Typing: nothing moves until the typing pauses for a second.
        const int nameColumn = ColumnOf(frame, s.name);
        // The name column is made current so the typed letters search names.
        ClickCell(frame, 0, nameColumn);
        QElapsedTimer typed;
        QTest::keyClicks(grid, QStringLiteral("AB"));
        typed.start();
        // Right after typing, the panel reports a search while the current record is still the
        // first one, Smith.
        QCOMPARE(frame.PanelText(2), QStringLiteral("Searching in database..."));
        QCOMPARE(Current(s, s.name), QStringLiteral("Smith"));
        // Tables order case-blind; a query's ORDER BY orders as its database does.
        QTRY_VERIFY_WITH_TIMEOUT(
            Current(s, s.name).startsWith(QStringLiteral("ab"), Qt::CaseInsensitive), 3000);
        // The move happened only after at least one second since the last key.
        QVERIFY(typed.elapsed() >= 1000);
        // The grid's current row follows the dataset's current record.
        QCOMPARE(grid->currentIndex().row(), s.ds->CurrentRow());
        // The first Escape leaves the search with a hint in the panel; the second one returns to
        // the origin and clears the panel.
        QTest::keyClick(grid, Qt::Key_Escape);
        QCOMPARE(frame.PanelText(2), QStringLiteral("Hit ESC to get the origin state..."));
        QTest::keyClick(grid, Qt::Key_Escape);
        QCOMPARE(frame.PanelText(2), QString());
        s.ds->First();
        QCOMPARE(Current(s, s.name), QStringLiteral("Smith")); // the origin's order

        // Ctrl+S, a range, Ctrl+S: the records in the range only.
        ClickCell(frame, 0, ColumnOf(frame, s.amount));
        QTest::keyClick(grid, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(frame.PanelText(2), QStringLiteral("Database filtering..."));
        QTest::keyClicks(grid, QStringLiteral("12-18"));
        QTest::keyClick(grid, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(s.ds->RecordCount(), 3);
        QCOMPARE(frame.PanelText(2), QStringLiteral("Hit ESC to get the origin state..."));
        QCOMPARE(PastStates(frame).last(), QStringLiteral(" Filter: %1 (12-18)").arg(s.amount));

        // Hostile text filters as a literal (no error, nothing found, nothing harmed).
        ClickCell(frame, 0, nameColumn);
        QTest::keyClick(grid, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClicks(grid, QStringLiteral("x'; \"--"));
        QTest::keyClick(grid, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(s.ds->RecordCount(), 0);
        QCOMPARE(frame.PanelText(2), QStringLiteral("Hit ESC to get the origin state..."));

        // A past state brings its filter back; Escape the origin.
        frame.PastStatesMenu()->actions().at(1)->trigger();
        QCOMPARE(s.ds->RecordCount(), 3);
        QTest::keyClick(grid, Qt::Key_Escape);
        QCOMPARE(s.ds->RecordCount(), kCount);
        QCOMPARE(PastStates(frame), QStringList{QStringLiteral(" Origin")});

        // Ctrl+clicks: amount descending (two clicks), then name ascending; releasing Ctrl.
        const int amountColumn = ColumnOf(frame, s.amount);
        // The first Ctrl+click orders amount ascending (dark green title) and the second
        // descending (red). A Ctrl+click on name adds it in ascending order, and releasing Ctrl
        // applies the whole order. Amounts are distinct, so it runs from Smythe 40 down to Abbot
        // 12.
        ClickTitle(frame, amountColumn, Qt::ControlModifier);
        QCOMPARE(grid->TitleColor(amountColumn), QColor(Qt::darkGreen));
        ClickTitle(frame, amountColumn, Qt::ControlModifier);
        QCOMPARE(grid->TitleColor(amountColumn), QColor(Qt::red));
        ClickTitle(frame, nameColumn, Qt::ControlModifier);
        QTest::keyRelease(grid, Qt::Key_Control);
        QVERIFY(!grid->TitleColor(amountColumn).isValid());
        s.ds->First();
        QCOMPARE(Current(s, s.name), QStringLiteral("Smythe"));
        s.ds->Last();
        QCOMPARE(Current(s, s.name), QStringLiteral("Abbot"));
        QCOMPARE(PastStates(frame).last(),
                 QStringLiteral(" Search: %1(-), %2(+)").arg(s.amount, s.name));
        // For queries the order is written as the last line of the SQL.
        if (query)
            QVERIFY(static_cast<engine::QueryDataset &>(*s.ds).SQL().back().starts_with(
                "ORDER BY \"amount\" DESC,\"name\" ASC"));

        // The columns menu hides and shows a column.
        QAction *nameItem = frame.ColumnsMenu()->actions().at(nameColumn);
        QCOMPARE(nameItem->text(), s.name + QStringLiteral(" visible"));
        nameItem->trigger();
        QVERIFY(grid->isColumnHidden(nameColumn));
        nameItem->trigger();
        QVERIFY(!grid->isColumnHidden(nameColumn));

        // Switching the search off restores the origin and empties both menus.
        QVERIFY(!frame.Command(QStringLiteral("MGrImport"))->isEnabled()); // read-only grid
        frame.SetGridReadonly(false);
        QVERIFY(!frame.SearchStatusBar()->isVisible());
        QVERIFY(frame.PastStatesMenu()->actions().isEmpty());
        QVERIFY(frame.ColumnsMenu()->actions().isEmpty());
        QVERIFY(!frame.ColumnsMenu()->menuAction()->isEnabled());
        s.ds->First();
        QCOMPARE(Current(s, s.name), QStringLiteral("Smith"));
    }

    void framePanelsCommandsAndWheel()
    {
        QTemporaryDir dir;
        Source s = Make(QStringLiteral("dbf"), dir);
        core::ScriptedInteraction ui;
        gui::TFR_GridPlus frame;
        frame.SetInteraction(&ui);
        frame.resize(700, 300);
        frame.SetDataset(s.ds.get());
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // Panel 1 shows the dataset's state.
        QCOMPARE(frame.PanelText(1), QStringLiteral("Browse"));

        // Commands whose windows come later are disabled and say why.
        frame.Popup()->popup(QPoint(0, 0));
        QVERIFY(!frame.Command(QStringLiteral("MGrFind"))->isEnabled());
        QVERIFY(!frame.Command(QStringLiteral("MGrSortasc"))->toolTip().isEmpty());
        QVERIFY(frame.Command(QStringLiteral("MGrExportCSV"))->isEnabled());
        QVERIFY(frame.Command(QStringLiteral("MGrImport"))->isEnabled());
        frame.Popup()->hide();

        // Goto record 4, then one wheel notch up moves three records back.
        ui.PushText("4");
        frame.Command(QStringLiteral("MGrGotoRec"))->trigger();
        QCOMPARE(s.ds->RecNo(), 4);
        // One notch is a delta of 120. At 3 lines per notch, a notch up moves from record 4 back
        // to record 1.
        QApplication::setWheelScrollLines(3);
        QWheelEvent up(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(frame.Grid()->viewport(), &up);
        QCOMPARE(s.ds->RecNo(), 1);

        // Insert and delete through the popup reach the file; delete asks first.
        frame.Command(QStringLiteral("MGrFelvet"))->trigger();
        QCOMPARE(frame.PanelText(1), QStringLiteral("Insert"));
        s.ds->FieldByName("NAME").SetAsString("Zed");
        s.ds->Post();
        QCOMPARE(frame.PanelText(0), QStringLiteral("Records: %1").arg(kCount + 1));
        // Yes is queued for the confirmation the delete asks for; the count goes back to 6.
        ui.PushAnswer(core::Answer::Yes);
        frame.Command(QStringLiteral("MGrTorles"))->trigger();
        QCOMPARE(frame.PanelText(0), QStringLiteral("Records: %1").arg(kCount));

        // A closed dataset shows "Inactive".
        s.ds->Close();
        frame.ShowDataSetState();
        QCOMPARE(frame.PanelText(1), QStringLiteral("Inactive"));
    }

    // Enter in a cell's editor writes the value and goes on to the next column that can be
    // edited, over read-only ones; after the last one to the next record.
    void enterMovesToTheNextEditableColumn()
    {
        QTemporaryDir dir;
        Source s = Make(QStringLiteral("dbf"), dir);
        // PAID is tagged read-only, so Enter on AMOUNT skips over it to NOTE, following the
        // created field order NAME, AMOUNT, PAID, NOTE.
        s.ds->FieldByName("PAID").SetTag(engine::kFieldTagReadOnly);
        TFR_LxGrid frame;
        frame.resize(800, 300);
        frame.SetDataset(s.ds.get());
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        gui::TLxDBSearchGrid *grid = frame.MyDBSearchGrid();
        ClickCell(frame, 0, ColumnOf(frame, QStringLiteral("AMOUNT")));
        // The first 9 opens the editor and goes into it, and the second makes 99.
        QTest::keyClick(grid, Qt::Key_9); // opens the editor with the key
        QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_9);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(grid->currentIndex().column(), ColumnOf(frame, QStringLiteral("NOTE")));
        QCOMPARE(Current(s, QStringLiteral("AMOUNT")).toDouble(), 99.0);

        ClickCell(frame, 0, ColumnOf(frame, QStringLiteral("AMOUNT")));
        // With NOTE read-only as well, AMOUNT is the last editable column. Enter therefore goes to
        // row 1 and its first editable column, NAME.
        frame.MyDBSearchGrid()->SetColumnReadOnly(ColumnOf(frame, QStringLiteral("NOTE")), true);
        QTest::keyClicks(grid, QStringLiteral("7"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(grid->currentIndex().row(), 1);
        QCOMPARE(grid->currentIndex().column(), ColumnOf(frame, s.name));
        s.ds->First();
        // The 7 typed into record 0 replaced the 99 written before.
        QCOMPARE(Current(s, QStringLiteral("AMOUNT")).toDouble(), 7.0);
    }

    // An export shows its progress and a Stop button; Stop ends it between records and leaves
    // no file; run to its end it writes every record.
    void exportShowsProgressAndStops()
    {
        QTemporaryDir dir;
        Source s = Make(QStringLiteral("dbf"), dir);
        // 300 extra records make the export long enough to be stopped partway, 306 records in all.
        for (int i = 0; i < 300; ++i) {
            s.ds->Append();
            s.ds->FieldByName("NAME").SetAsString("Extra " + std::to_string(i));
            s.ds->Post();
        }
        core::ScriptedInteraction ui;
        gui::TFR_GridPlus frame;
        frame.SetInteraction(&ui);
        frame.SetDataset(s.ds.get());
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        const std::string file = dir.filePath("out.csv").toStdString();

        QStringList shown;
        bool stopVisible = false;
        // Fires while the export is running its loop. It records panel 2 and whether Stop is
        // shown, then presses Stop.
        QTimer::singleShot(0, this, [&] {
            shown << frame.PanelText(2);
            stopVisible = frame.StopButton()->isVisible();
            frame.StopButton()->click();
        });
        // The scripted file choice is taken by the export's save request.
        ui.PushFile(file);
        frame.Command(QStringLiteral("MGrExportCSV"))->trigger();
        QVERIFY(stopVisible);
        QVERIFY(shown.value(0).startsWith(QStringLiteral("Records: ")));
        QVERIFY(!QFile::exists(QString::fromStdString(file)));
        QVERIFY(!frame.StopButton()->isVisible());
        QVERIFY(frame.Grid()->isEnabled());
        QCOMPARE(frame.PanelText(2), QString());

        ui.PushFile(file);
        frame.Command(QStringLiteral("MGrExportCSV"))->trigger();
        QFile out(QString::fromStdString(file));
        QVERIFY(out.open(QIODevice::ReadOnly));
        // One header line plus 306 record lines gives 307 lines.
        QCOMPARE(out.readAll().count('\n'), kCount + 300 + 1);
    }

    void delimitedTextColumnsAre64PixelsWide()
    {
        QTemporaryDir dir;
        Source s = Make(QStringLiteral("csv"), dir);
        TFR_LxGrid frame;
        frame.SetDataset(s.ds.get());
        // Columns are rebuilt without showing the frame; each delimited text column gets a fixed
        // width of 64.
        frame.RebuildColumns();
        for (int c = 0; c < frame.Grid()->model()->columnCount(); ++c)
            QCOMPARE(frame.Grid()->columnWidth(c), 64);
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(GridFramesTest)
#include "grid_frames_test.moc"
