// DatasetTableModel over real tables: a dBASE table, a CSV file and an SQLite table made in a
// temporary folder, shown in a QTableView and edited through the model and the view.
#include "engine/dbf/dbf_dataset.h"
#include "engine/dbf/dbf_table.h"
#include "engine/sql/query_dataset.h"
#include "engine/sql/sqlite_connection.h"
#include "engine/text/delimited_text_dataset.h"
#include "gui/grids/dataset_table_model.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <string>

using namespace vellum;
using engine::Value;
using gui::DatasetTableModel;

namespace {

// The three storage kinds that every data-driven test here runs over.
enum class Kind { Dbf, Csv, Sqlite };

// One table of each kind with the same three people. CSV fields are all text.
struct Table {
    // Set only for SQLite; declared before ds, so the dataset is destroyed before the connection
    // it reads from.
    std::unique_ptr<engine::SqliteConnection> db;
    std::unique_ptr<engine::Dataset> ds;
};

struct Person {
    const char *name;
    const char *amount;
    bool paid;
};
// Baker's empty amount gives the blank-value case, shown as an empty cell in every kind.
const Person kPeople[] = {{"Smith", "12.5", true}, {"Baker", "", false}, {"Adams", "-3", true}};

// AMOUNT has two decimals, so 12.5 shows as 12.50 and -3 as -3.00; the amount goes in through
// SetEditText, so an empty string leaves the field blank.
void MakeDbf(const std::string &path)
{
    engine::DbfTable::Create(path, engine::DbfFlavor::DBase3,
                             {{"NAME", 'C', 20}, {"AMOUNT", 'N', 10, 2}, {"PAID", 'L'}}, 1252);
    engine::DbfDataset ds;
    ds.SetFileName(path);
    ds.Open();
    for (const Person &p : kPeople) {
        ds.Append();
        ds.FieldByName("NAME").SetAsString(p.name);
        ds.FieldByName("AMOUNT").SetEditText(p.amount);
        ds.FieldByName("PAID").SetAsBoolean(p.paid);
        ds.Post();
    }
}

// Has no PAID column, so the CSV table has two columns and no check boxes, and its AMOUNT texts
// appear exactly as written.
void MakeCsv(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("NAME,AMOUNT\n");
    for (const Person &p : kPeople)
        file.write(QByteArray(p.name) + ',' + p.amount + '\n');
}

// Opens (and the first time makes) the table of a kind in dir.
Table Open(Kind kind, const QTemporaryDir &dir, bool make)
{
    Table t;
    switch (kind) {
    case Kind::Dbf: {
        const std::string path = dir.filePath("people.dbf").toStdString();
        if (make)
            MakeDbf(path);
        auto ds = std::make_unique<engine::DbfDataset>();
        ds->SetFileName(path);
        t.ds = std::move(ds);
        break;
    }
    case Kind::Csv: {
        const std::string path = dir.filePath("people.csv").toStdString();
        if (make)
            MakeCsv(path);
        auto ds = std::make_unique<engine::TSdfDataSet>();
        ds->SetFileName(path);
        ds->SetDelimiter(',');
        ds->SetFirstLineAsSchema(true);
        t.ds = std::move(ds);
        break;
    }
    // id is an INTEGER PRIMARY KEY left out of the inserts, so SQLite numbers the rows 1 to 3; an
    // empty amount is bound as a default-constructed Value.
    case Kind::Sqlite:
        t.db = std::make_unique<engine::SqliteConnection>(engine::Alias{
            "t", {{"DRIVER", "SQLITE"}, {"DATABASE", dir.filePath("people.db").toStdString()}}});
        t.db->Connect();
        if (make) {
            t.db->Execute("CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(20), "
                          "amount NUMERIC(10,2), paid BOOLEAN)");
            for (const Person &p : kPeople)
                t.db->Execute("INSERT INTO people (name, amount, paid) VALUES (?, ?, ?)",
                              {Value::Str(p.name),
                               *p.amount ? Value::Float(std::atof(p.amount)) : Value(),
                               Value::Bool(p.paid)});
        }
        t.ds = t.db->OpenTable("people");
        break;
    }
    // Opens the dataset only when the kind's setup has not already left it active.
    if (!t.ds->Active())
        t.ds->Open();
    return t;
}

// The model's texts of a row, cells joined by "|"; a check box reads "[x]" or "[ ]".
QString RowText(const QAbstractItemModel &model, int row)
{
    QStringList cells;
    for (int c = 0; c < model.columnCount(); ++c) {
        const QModelIndex i = model.index(row, c);
        // Only a column with a valid check state reads as a box; every other cell uses its display
        // text.
        const QVariant check = model.data(i, Qt::CheckStateRole);
        cells << (check.isValid() ? (check.value<Qt::CheckState>() == Qt::Checked ? "[x]" : "[ ]")
                                  : model.data(i).toString());
    }
    return cells.join('|');
}

// A model over a dataset, its errors shown in the test's output, and a table view over it.
struct Grid {
    // Errors are connected before the dataset is set, so any report from then on reaches the
    // test's output as a warning.
    explicit Grid(engine::Dataset &ds)
    {
        QObject::connect(&model, &DatasetTableModel::errorOccurred,
                         [](const QString &message) { qWarning("%s", qPrintable(message)); });
        model.SetDataset(&ds);
        view.setModel(&model);
        view.resize(400, 300);
    }
    // Shows the view in the active window (keys go to it).
    bool Shown()
    {
        view.show();
        view.activateWindow();
        return QTest::qWaitForWindowActive(&view);
    }
    // Declared before view, so the view is destroyed first and never outlives the model it points
    // at.
    DatasetTableModel model;
    QTableView view;
};

QString Headers(const QAbstractItemModel &model)
{
    QStringList names;
    for (int c = 0; c < model.columnCount(); ++c)
        names << model.headerData(c, Qt::Horizontal).toString();
    return names.join('|');
}

} // namespace

// Lets Kind be stored in the QTest data columns that the _data functions fill.
Q_DECLARE_METATYPE(Kind)

class DatasetTableModelTest : public QObject {
    Q_OBJECT

private slots:
    void ShowsTheTablesTexts_data();
    void ShowsTheTablesTexts();
    void TesterStaysQuietWhileTheDatasetChanges_data() { KindRows(); }
    void TesterStaysQuietWhileTheDatasetChanges();
    void EditsWriteThroughToTheFile_data() { KindRows(); }
    void EditsWriteThroughToTheFile();
    void EditingThroughTheViewWritesTheFile();
    void CheckBoxTogglesAndIsStored();
    void AValueTheFieldRefusesIsReportedAndUndone();
    void AMillionRecordsScrollWithoutMovingTheCursor();

private:
    static void KindRows()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("dBASE") << Kind::Dbf;
        QTest::newRow("CSV") << Kind::Csv;
        QTest::newRow("SQLite") << Kind::Sqlite;
    }
};

// numberColumns lists the right-aligned columns: AMOUNT for dBASE, id and amount for SQLite, and
// none for CSV, whose fields are all text.
void DatasetTableModelTest::ShowsTheTablesTexts_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("headers");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QList<int>>("numberColumns"); // right-aligned
    QTest::newRow("dBASE") << Kind::Dbf << "NAME|AMOUNT|PAID"
                           << QStringList{"Smith|12.50|[x]", "Baker||[ ]", "Adams|-3.00|[x]"}
                           << QList<int>{1};
    QTest::newRow("CSV") << Kind::Csv << "NAME|AMOUNT"
                         << QStringList{"Smith|12.5", "Baker|", "Adams|-3"} << QList<int>{};
    QTest::newRow("SQLite") << Kind::Sqlite << "id|name|amount|paid"
                            << QStringList{"1|Smith|12.50|[x]", "2|Baker||[ ]", "3|Adams|-3.00|[x]"}
                            << QList<int>{0, 2};
}

void DatasetTableModelTest::ShowsTheTablesTexts()
{
    QFETCH(Kind, kind);
    QFETCH(QString, headers);
    QFETCH(QStringList, rows);
    QFETCH(QList<int>, numberColumns);
    QTemporaryDir dir;
    Table t = Open(kind, dir, true);
    Grid grid(*t.ds);
    DatasetTableModel &model = grid.model;
    QVERIFY(grid.Shown());
    QTableView &view = grid.view;
    // Forces data() calls for every visible cell, so the cursor check at the end covers painting
    // as well as the explicit reads.
    view.grab(); // paints every cell through the model

    QCOMPARE(Headers(model), headers);
    QCOMPARE(model.rowCount(), rows.size());
    for (int r = 0; r < rows.size(); ++r)
        QCOMPARE(RowText(model, r), rows[r]);
    // The vertical header is one-based: row index 2 reads 3.
    QCOMPARE(model.headerData(2, Qt::Vertical).toInt(), 3);
    for (int c = 0; c < model.columnCount(); ++c)
        QCOMPARE(model.data(model.index(0, c), Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
                 numberColumns.contains(c) ? int(Qt::AlignRight) : 0);
    // Reading painted nothing into the cursor.
    QCOMPARE(t.ds->RecNo(), 1);
}

void DatasetTableModelTest::TesterStaysQuietWhileTheDatasetChanges()
{
    QFETCH(Kind, kind);
    QTemporaryDir dir;
    Table t = Open(kind, dir, true);
    engine::Dataset &ds = *t.ds;
    Grid grid(ds);
    DatasetTableModel &model = grid.model;
    // Fails the test as soon as the model's signals disagree with its row counts during any of the
    // dataset changes below.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // In SQLite the name is the second field, after id.
    engine::Field &name = ds.FieldAt(kind == Kind::Sqlite ? 1 : 0);
    const auto checkCount = [&] { QCOMPARE(model.rowCount(), int(ds.RowCount())); };

    // Worked count: 3 records, Insert shows 4 before the post, Append 5, Delete brings 4, the
    // cancelled Append and Insert leave 4, and the delete of the last record ends at 3, which the
    // reopened table still shows.
    ds.SetRecNo(2);
    ds.Insert();
    checkCount();
    QCOMPARE(model.rowCount(), 4);
    name.SetAsString("Inserted");
    ds.Post();
    checkCount();
    // The appended row is counted while it is still unposted, not only after Post.
    ds.Append();
    name.SetAsString("Appended");
    checkCount();
    ds.Post();
    checkCount();
    QCOMPARE(model.rowCount(), 5);
    ds.First();
    ds.Edit();
    name.SetAsString("Edited");
    ds.Post();
    QCOMPARE(model.data(model.index(0, name.Index())).toString(), "Edited");
    ds.Delete();
    checkCount();
    ds.Append();
    ds.Cancel();
    checkCount();
    ds.Insert();
    ds.Cancel();
    checkCount();
    QCOMPARE(model.rowCount(), 4);
    // The delete happens while controls are disabled; after EnableControls the model's count must
    // again match the dataset's.
    ds.DisableControls();
    ds.Last();
    ds.Delete();
    ds.EnableControls();
    checkCount();
    // Closing empties the model to no rows and no columns; reopening shows the records again.
    ds.Close();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
    ds.Open();
    QCOMPARE(model.rowCount(), 3);
}

void DatasetTableModelTest::EditsWriteThroughToTheFile()
{
    QFETCH(Kind, kind);
    QTemporaryDir dir;
    const int column = kind == Kind::Sqlite ? 1 : 0;
    {
        // The table, model and view live in this block, so they are destroyed before the file is
        // opened again without being made.
        Table t = Open(kind, dir, true);
        Grid grid(*t.ds);
        DatasetTableModel &model = grid.model;
        QVERIFY(model.flags(model.index(1, column)) & Qt::ItemIsEditable);
        // setData posts the edit at once: the dataset is back in Browse and its cursor stands on
        // the edited row.
        QVERIFY(model.setData(model.index(1, column), "Zed"));
        QCOMPARE(t.ds->State(), engine::DatasetState::Browse);
        QCOMPARE(t.ds->CurrentRow(), 1);
        QCOMPARE(model.data(model.index(1, column)).toString(), "Zed");
    }
    Table again = Open(kind, dir, false);
    // ValueAt reads by row index, so both the edited row and its unchanged neighbour are checked
    // in the reopened file.
    QCOMPARE(again.ds->ValueAt(1, column).ToText(), "Zed");
    QCOMPARE(again.ds->ValueAt(0, column).ToText(), "Smith");
}

void DatasetTableModelTest::EditingThroughTheViewWritesTheFile()
{
    QTemporaryDir dir;
    {
        Table t = Open(Kind::Dbf, dir, true);
        Grid grid(*t.ds);
        DatasetTableModel &model = grid.model;
        QTableView &view = grid.view;
        QVERIFY(grid.Shown());
        const QModelIndex cell = model.index(2, 1);
        view.setCurrentIndex(cell);
        view.edit(cell);
        auto *editor = view.findChild<QLineEdit *>();
        QVERIFY(editor);
        QCOMPARE(editor->text(), "-3"); // the edit text, not the display text
        editor->setText("7.25");
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits after the editor has seen the key.
        QTRY_COMPARE(model.data(cell).toString(), "7.25");
    }
    Table again = Open(Kind::Dbf, dir, false);
    // The stored number is compared, not the text shown with two decimals.
    QCOMPARE(again.ds->ValueAt(2, 1).ToFloat(), 7.25);
}

void DatasetTableModelTest::CheckBoxTogglesAndIsStored()
{
    QTemporaryDir dir;
    {
        Table t = Open(Kind::Dbf, dir, true);
        Grid grid(*t.ds);
        DatasetTableModel &model = grid.model;
        QTableView &view = grid.view;
        QVERIFY(grid.Shown());
        const QModelIndex box = model.index(1, 2);
        QVERIFY(model.flags(box) & Qt::ItemIsUserCheckable);
        // The PAID column is checkable but not editable, so it is toggled, never typed into.
        QVERIFY(!(model.flags(box) & Qt::ItemIsEditable));
        view.setCurrentIndex(box);
        QTest::keyClick(view.viewport(), Qt::Key_Space); // the view's delegate toggles it
        QCOMPARE(model.data(box, Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
        // Smith's box is cleared through the model directly; both changes must survive reopening.
        QVERIFY(model.setData(model.index(0, 2), Qt::Unchecked, Qt::CheckStateRole));
    }
    Table again = Open(Kind::Dbf, dir, false);
    QCOMPARE(again.ds->ValueAt(1, 2).ToBool(), true);
    QCOMPARE(again.ds->ValueAt(0, 2).ToBool(), false);
}

void DatasetTableModelTest::AValueTheFieldRefusesIsReportedAndUndone()
{
    QTemporaryDir dir;
    Table t = Open(Kind::Dbf, dir, true);
    Grid grid(*t.ds);
    DatasetTableModel &model = grid.model;
    // The Grid's handler prints each error with qWarning, so the warning naming AMOUNT is declared
    // expected before the bad value is set.
    QSignalSpy errors(&model, &DatasetTableModel::errorOccurred);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("AMOUNT"));
    QVERIFY(!model.setData(model.index(0, 1), "not a number"));
    QCOMPARE(errors.count(), 1);
    QVERIFY(errors.at(0).at(0).toString().contains("AMOUNT"));
    // The refused edit is cancelled: the dataset is back in Browse and the cell still shows the
    // stored 12.50.
    QCOMPARE(t.ds->State(), engine::DatasetState::Browse);
    QCOMPARE(model.data(model.index(0, 1)).toString(), "12.50");

    // Editability follows both the dataset's read-only switch and a read-only tag on one field;
    // setData on a tagged field returns false.
    t.ds->SetReadOnly(true);
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
    t.ds->SetReadOnly(false);
    t.ds->FieldAt(0).SetTag(engine::kFieldTagReadOnly);
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(!model.setData(model.index(0, 0), "Nobody"));
}

void DatasetTableModelTest::AMillionRecordsScrollWithoutMovingTheCursor()
{
    constexpr int kRecords = 1000000;
    QTemporaryDir dir;
    const std::string path = dir.filePath("big.dbf").toStdString();
    engine::DbfTable::Create(path, engine::DbfFlavor::DBase3, {{"ID", 'N', 10}, {"NAME", 'C', 20}},
                             1252);
    {
        engine::DbfTable table;
        engine::DbfOpenOptions options;
        options.readOnly = false;
        table.Open(path, options);
        std::string block;
        char record[40];
        for (int i = 0; i < kRecords; ++i) {
            // Each raw record is 31 bytes: a leading space as the dBASE deletion flag of a live
            // record, then ID right-aligned in 10 characters and NAME padded to 20, matching the
            // field widths; the 40-byte buffer holds it with its terminator.
            std::snprintf(record, sizeof record, " %10d%-20s", i, "Name");
            block += record;
        }
        // All million records go in as one block of 31,000,000 bytes.
        table.AppendRawRecords(block, kRecords);
    }
    engine::DbfDataset ds;
    ds.SetFileName(path);
    ds.Open();
    Grid grid(ds);
    DatasetTableModel &model = grid.model;
    QTableView &view = grid.view;
    // The view's current row follows the cursor; the cursor follows the view's current row.
    QObject::connect(&model, &DatasetTableModel::currentRowChanged, &view, [&](int row) {
        view.setCurrentIndex(model.index(row, view.currentIndex().column()));
    });
    QObject::connect(view.selectionModel(), &QItemSelectionModel::currentRowChanged, &model,
                     [&](const QModelIndex &current) { model.SetCurrentRow(current.row()); });
    QVERIFY(grid.Shown());
    QCOMPARE(model.rowCount(), kRecords);

    // RecNo is one-based, so record 10 is view row 9.
    ds.SetRecNo(10);
    QCOMPARE(view.currentIndex().row(), 9);
    // Scrolling to the bottom and painting reads the last rows; the cursor must stay on record 10.
    view.scrollToBottom();
    view.grab();
    QCOMPARE(model.data(model.index(kRecords - 1, 0)).toString(), QString::number(kRecords - 1));
    QCOMPARE(ds.RecNo(), 10);

    // Setting the view's current row to the last index moves the cursor to record 1000000.
    view.setCurrentIndex(model.index(kRecords - 1, 1));
    QCOMPARE(ds.RecNo(), kRecords);
    QSignalSpy moves(&model, &DatasetTableModel::currentRowChanged);
    // First emits exactly one currentRowChanged, with row 0, and the view follows it back to the
    // top.
    ds.First();
    QCOMPARE(moves.count(), 1);
    QCOMPARE(moves.at(0).at(0).toInt(), 0);
    QCOMPARE(view.currentIndex().row(), 0);
}

QTEST_MAIN(DatasetTableModelTest)
#include "dataset_table_model_test.moc"
