// TDBGridPlus driven by keys and clicks on a real dBASE table made in a temporary folder:
// check boxes, the date-time picker, the memo editor, read-only columns, title clicks, row
// heights and pictures, each checked in the file after closing and reopening the table.
#include "core/grids/rtf_runs.h"
#include "engine/date_time.h"
#include "engine/dbf/dbf_dataset.h"
#include "engine/dbf/dbf_table.h"
#include "gui/grids/db_grid_plus.h"

#include <QBuffer>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <memory>
#include <string>

using namespace vellum;
using engine::Value;
using gui::TDBGridPlus;

namespace {

// The columns of the test table, in order.
enum Column { kLogic, kFlag, kBorn, kNote, kName, kCode, kPic };

// Goes through EncodeDateTime so expected dates are in the same encoding as the values read back;
// for example, Day(2001, 2, 3) is the BORN value of the first record.
double Day(int year, int month, int day)
{
    return engine::EncodeDateTime({year, month, day});
}

// Fills a 20×20 image with pure red and encodes it as PNG in memory, returning the bytes as a
// string for the PIC blob. PicturesArePainted expects the centre pixel of a picture cell to be
// exactly (255, 0, 0), which relies on this solid fill.
std::string RedPng()
{
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A table of three records: LOGIC L, FLAG N(1) shown as a check box (tag bit 0), BORN D,
// NOTE M, NAME C, CODE C in a read-only column (tag bit 1), PIC B holding a red PNG.
void MakeTable(const std::string &path)
{
    // The field order here must match the Column enum, because its values double as column indexes
    // for the grid model and for ValueAt.
    engine::DbfTable::Create(path, engine::DbfFlavor::DBase7,
                             {{"LOGIC", 'L'},
                              {"FLAG", 'N', 1},
                              {"BORN", 'D'},
                              {"NOTE", 'M'},
                              {"NAME", 'C', 20},
                              {"CODE", 'C', 10},
                              {"PIC", 'B'}},
                             1252);
    engine::DbfDataset ds;
    ds.SetFileName(path);
    ds.Open();
    const std::string png = RedPng();
    // Three records, indexes 0 to 2. BORN becomes 2001-02-03, -04 and -05. Only record 1 gets an
    // RTF memo; the others hold "Old". FLAG holds 5 so that the tagged check box starts neither on
    // nor off.
    for (int i = 0; i < 3; ++i) {
        ds.Append();
        ds.FieldByName("LOGIC").SetAsBoolean(false);
        ds.FieldByName("FLAG").SetAsInteger(5);
        ds.FieldByName("BORN").SetAsDateTime(Day(2001, 2, 3 + i));
        ds.FieldByName("NOTE").SetAsString(i == 1 ? "{\\rtf1 {\\b Bold} text}" : "Old");
        ds.FieldByName("NAME").SetAsString("Name " + std::to_string(i));
        ds.FieldByName("CODE").SetAsString("C" + std::to_string(i));
        // The blob bytes are carried as a string Value.
        ds.FieldByName("PIC").SetValue(Value::Str(png));
        ds.Post();
    }
}

// The table opened as a view opens it (tags set by the frame), in a shown grid.
struct Fixture {
    // Members are built in declaration order: dir, then path, ds and grid. They are destroyed in
    // reverse, so the grid goes before the dataset it shows and the temporary folder goes last.
    Fixture()
    {
        path = dir.filePath("grid.dbf").toStdString();
        MakeTable(path);
        ds.SetFileName(path);
        ds.Open();
        // The tags are set on the opened fields before SetDataset and RebuildColumns, the same
        // order in which a view sets them.
        ds.FieldByName("FLAG").SetTag(engine::kFieldTagCheckBox);
        ds.FieldByName("CODE").SetTag(engine::kFieldTagReadOnly);
        // Model errors are sent to the test log so a failed write is visible rather than silent.
        QObject::connect(grid.TableModel(), &gui::DatasetTableModel::errorOccurred,
                         [](const QString &message) { qWarning("%s", qPrintable(message)); });
        grid.SetDataset(&ds);
        grid.RebuildColumns();
        grid.resize(900, 300);
    }
    // Waits until the grid is the active window, because key clicks and the hasFocus checks need
    // it. It returns false on timeout so each test can QVERIFY it.
    bool Shown()
    {
        grid.show();
        grid.activateWindow();
        return QTest::qWaitForWindowActive(&grid);
    }
    // Focus is set first so the key clicks that follow reach the grid. Setting the current index
    // also moves the dataset cursor; for example, row 0 followed by Down gives RecNo 2.
    void GoTo(int row, int column)
    {
        grid.setFocus();
        grid.setCurrentIndex(grid.model()->index(row, column));
    }
    // Takes an int so that loops over Qt::Key_ values can pass them straight in.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&grid, Qt::Key(key), modifiers);
    }
    // A value of the file, read after closing the grid's table.
    Value Stored(int row, int column)
    {
        // The grid is detached before its dataset closes, and the value is read through a fresh
        // dataset, so it comes from the file on disk. Afterwards f.grid and f.ds no longer show
        // the table, so each test calls this last.
        grid.SetDataset(nullptr);
        ds.Close();
        engine::DbfDataset again;
        again.SetFileName(path);
        again.Open();
        return again.ValueAt(row, column);
    }
    // Returns the section middle in header viewport coordinates, with y at half the header height;
    // a section at x 100 that is 80 wide gives (140, h/2).
    QPoint TitleCenter(int column) const
    {
        const QHeaderView &header = *grid.horizontalHeader();
        return {header.sectionViewportPosition(column) + header.sectionSize(column) / 2,
                header.height() / 2};
    }

    QTemporaryDir dir;
    std::string path;
    engine::DbfDataset ds;
    TDBGridPlus grid;
};

} // namespace

// Every slot builds its own Fixture, so each test starts from a freshly created file.
class DbGridPlusTest : public QObject {
    Q_OBJECT

private slots:
    void EnterTogglesCheckBoxesIntoTheFile_data();
    void EnterTogglesCheckBoxesIntoTheFile();
    void AClickOnTheBoxTogglesIt();
    void TheDatePickerWritesTheChosenDate();
    void TheDatePickerOpensOnlyByItsKeysAndEscapeClosesIt();
    void TypedMemoTextReachesTheMemoFile();
    void RichTextMemosShowFormattedAndAreWrittenAsRtf();
    void ReadOnlyColumnsAndGridRefuseEdits();
    void TitleClicksWithModifiersBecomeColumnClicks_data();
    void TitleClicksWithModifiersBecomeColumnClicks();
    void ResizingOneRowResizesAll();
    void TheCurrentRowFollowsTheCursorAndBack();
    void PicturesArePainted();
};

// FLAG starts partially checked at 5: the first press checks it and stores 1, the second stores 0.
// LOGIC starts unchecked, so one press stores T and two store F.
void DbGridPlusTest::EnterTogglesCheckBoxesIntoTheFile_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("stored");
    QTest::newRow("logical once") << int(kLogic) << 1 << "T";
    QTest::newRow("logical twice") << int(kLogic) << 2 << "F";
    QTest::newRow("tagged integer 5 -> 1") << int(kFlag) << 1 << "1";
    QTest::newRow("tagged integer 5 -> 1 -> 0") << int(kFlag) << 2 << "0";
}

void DbGridPlusTest::EnterTogglesCheckBoxesIntoTheFile()
{
    QFETCH(int, column);
    QFETCH(int, presses);
    QFETCH(QString, stored);
    Fixture f;
    QVERIFY(f.Shown());
    f.GoTo(1, column);
    // A tagged integer holding 5 is neither on nor off.
    QCOMPARE(f.grid.model()->data(f.grid.currentIndex(), Qt::CheckStateRole),
             QVariant(column == kFlag ? Qt::PartiallyChecked : Qt::Unchecked));
    for (int i = 0; i < presses; ++i)
        f.Key(Qt::Key_Return);
    // Back in Browse: each press posts at once instead of leaving an edit pending.
    QCOMPARE(f.ds.State(), engine::DatasetState::Browse);
    QCOMPARE(f.grid.TableModel()->data(f.grid.model()->index(1, column), Qt::CheckStateRole),
             QVariant(stored == "T" || stored == "1" ? Qt::Checked : Qt::Unchecked));
    // A logical value is mapped to T or F here, so both field kinds compare against the same text
    // column.
    const Value value = f.Stored(1, column);
    QCOMPARE(
        QString::fromStdString(column == kLogic ? (value.ToBool() ? "T" : "F") : value.ToText()),
        stored);
}

void DbGridPlusTest::AClickOnTheBoxTogglesIt()
{
    Fixture f;
    QVERIFY(f.Shown());
    // Row 2 is the third record; the cell's centre lies on the box.
    const QRect cell = f.grid.visualRect(f.grid.model()->index(2, kLogic));
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, cell.center());
    // RecNo counts from 1, so grid row 2 is record 3.
    QCOMPARE(f.ds.RecNo(), 3);
    // Beside the box the click only makes the cell current.
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(2, 2));
    // The second click, beside the box, must not toggle the value back, so exactly one toggle is
    // stored.
    QCOMPARE(f.Stored(2, kLogic).ToBool(), true);
}

void DbGridPlusTest::TheDatePickerWritesTheChosenDate()
{
    Fixture f;
    QVERIFY(f.Shown());
    f.GoTo(0, kBorn);
    f.Key(Qt::Key_F2);
    // If the editor is not a QDateTimeEdit, qobject_cast gives null and the QVERIFY below fails.
    auto *picker = qobject_cast<QDateTimeEdit *>(f.grid.DateTimeEditor());
    QVERIFY(picker);
    QVERIFY(picker->isVisible());
    // Focus arrives through the event loop, so the check has to be retried.
    QTRY_VERIFY(picker->hasFocus());
    QCOMPARE(picker->date(), QDate(2001, 2, 3));
    // The picker must cover exactly the current cell.
    QCOMPARE(picker->geometry(), f.grid.visualRect(f.grid.currentIndex()));
    picker->setDate(QDate(2020, 5, 6));                 // as the calendar does
    QCOMPARE(f.ds.State(), engine::DatasetState::Edit); // written at once
    QTest::keyClick(picker, Qt::Key_Return);
    QVERIFY(!picker->isVisible());
    QCOMPARE(f.ds.State(), engine::DatasetState::Browse);
    QVERIFY(f.grid.hasFocus());
    QCOMPARE(f.Stored(0, kBorn).ToDateTime(), Day(2020, 5, 6));
}

void DbGridPlusTest::TheDatePickerOpensOnlyByItsKeysAndEscapeClosesIt()
{
    Fixture f;
    QVERIFY(f.Shown());
    f.GoTo(1, kBorn);
    // Neither a letter nor Space opens any editor on a date column; Return does, below.
    f.Key(Qt::Key_X);
    f.Key(Qt::Key_Space);
    QVERIFY(!f.grid.DateTimeEditor());
    QVERIFY(!f.grid.findChild<QLineEdit *>()); // no plain editor either
    f.Key(Qt::Key_Return);
    QWidget *picker = f.grid.DateTimeEditor();
    QVERIFY(picker && picker->isVisible());
    QTest::keyClick(picker, Qt::Key_Up); // changes a part of the date: written at once
    QTest::keyClick(picker, Qt::Key_Escape);
    QVERIFY(!picker->isVisible());
    QVERIFY(f.grid.hasFocus());
    QCOMPARE(f.ds.State(), engine::DatasetState::Browse); // what was written stays, posted
    // Which part of the date Up changes depends on the picker's current section, so the test
    // checks only that the stored date is no longer the original 2001-02-04.
    QVERIFY(f.Stored(1, kBorn).ToDateTime() != Day(2001, 2, 4));
}

void DbGridPlusTest::TypedMemoTextReachesTheMemoFile()
{
    Fixture f;
    QVERIFY(f.Shown());
    f.GoTo(0, kNote);
    // In a memo column, typing a letter neither starts editing nor opens the memo editor.
    f.Key(Qt::Key_A); // a letter opens nothing
    QVERIFY(!f.grid.MemoEditor());
    f.Key(Qt::Key_F2);
    auto *memo = qobject_cast<QTextEdit *>(f.grid.MemoEditor());
    QVERIFY(memo && memo->isVisible());
    QTRY_VERIFY(memo->hasFocus());
    QCOMPARE(memo->toPlainText(), "Old");
    QTest::keyClicks(memo, " new");
    // With Return giving a line break and Tab ending the edit, the stored text is "Old new\nline".
    QTest::keyClick(memo, Qt::Key_Return); // a line break, not the end of editing
    QTest::keyClicks(memo, "line");
    QVERIFY(memo->isVisible());
    QTest::keyClick(memo, Qt::Key_Tab);
    QVERIFY(!memo->isVisible());
    QVERIFY(f.grid.hasFocus());
    QCOMPARE(f.Stored(0, kNote).ToText(), "Old new\nline");
}

void DbGridPlusTest::RichTextMemosShowFormattedAndAreWrittenAsRtf()
{
    Fixture f;
    // Rich text mode is set before showing. Record 1 holds RTF, so the editor shows the plain text
    // "Bold text".
    f.grid.SetEditMemoAsRichtext(true);
    QVERIFY(f.Shown());
    f.GoTo(1, kNote);
    f.Key(Qt::Key_Return);
    auto *memo = qobject_cast<QTextEdit *>(f.grid.MemoEditor());
    QVERIFY(memo);
    QCOMPARE(memo->toPlainText(), "Bold text");
    QTest::keyClicks(memo, "!");
    // Ctrl+Return ends editing here, since a plain Return would insert a line break.
    QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(!memo->isVisible());
    const std::string stored = f.Stored(1, kNote).ToText();
    QVERIFY(core::LooksLikeRtf(stored));
    const std::vector<core::RtfRun> runs = core::ReadRtf(stored);
    // The typed "!" joins the plain run, so two runs remain: "Bold" in bold and " text!" not bold.
    QCOMPARE(runs.size(), std::size_t(2));
    QCOMPARE(runs[0].text, "Bold");
    QVERIFY(runs[0].bold);
    QCOMPARE(runs[1].text, " text!");
    QVERIFY(!runs[1].bold);
}

void DbGridPlusTest::ReadOnlyColumnsAndGridRefuseEdits()
{
    Fixture f;
    QVERIFY(f.Shown());
    QVERIFY(f.grid.ColumnReadOnly(kCode));
    QVERIFY(!f.grid.ColumnReadOnly(kName));
    f.GoTo(0, kCode);
    // None of a letter, F2 or Return opens a line editor on the tagged CODE column.
    for (int key : {Qt::Key_A, Qt::Key_F2, Qt::Key_Return})
        f.Key(key);
    QVERIFY(!f.grid.findChild<QLineEdit *>());
    f.Key(Qt::Key_Down); // navigation still works
    // Down from row 0 lands on record 2, since RecNo counts from 1.
    QCOMPARE(f.ds.RecNo(), 2);
    // A column made read-only by its frame, and the whole grid made read-only.
    f.grid.SetColumnReadOnly(kLogic, true);
    // Return is pressed once with only the column read-only, then again with the whole grid
    // read-only. The final check that row 0 LOGIC is still false covers both.
    f.GoTo(0, kLogic);
    f.Key(Qt::Key_Return);
    f.grid.SetColumnReadOnly(kLogic, false);
    f.grid.SetReadOnly(true);
    f.Key(Qt::Key_Return);
    f.GoTo(0, kBorn);
    // Under a read-only grid, a click on a date cell opens no picker.
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {},
                      f.grid.visualRect(f.grid.currentIndex()).center());
    QVERIFY(!f.grid.DateTimeEditor());
    f.GoTo(0, kName);
    f.Key(Qt::Key_F2);
    QVERIFY(!f.grid.findChild<QLineEdit *>());
    QCOMPARE(f.ds.State(), engine::DatasetState::Browse);
    QCOMPARE(f.Stored(0, kLogic).ToBool(), false);
}

void DbGridPlusTest::TitleClicksWithModifiersBecomeColumnClicks_data()
{
    // A click counts as a plain title click only when its modifiers equal nativeClick. With a
    // shift native click, a shift click is a title click, but a middle click with no modifier
    // becomes a column click.
    QTest::addColumn<int>("nativeClick");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("byButton"); // 0: left, 1: right, 2: middle, -1: no column click
    QTest::newRow("plain click") << 0 << 0 << int(Qt::LeftButton) << -1;
    QTest::newRow("shift click") << 0 << int(Qt::ShiftModifier) << int(Qt::LeftButton) << 0;
    QTest::newRow("ctrl right click") << 0 << int(Qt::ControlModifier) << int(Qt::RightButton) << 1;
    QTest::newRow("middle click, no modifier, native shift")
        << int(Qt::ShiftModifier) << 0 << int(Qt::MiddleButton) << 2;
    QTest::newRow("shift click, native shift")
        << int(Qt::ShiftModifier) << int(Qt::ShiftModifier) << int(Qt::LeftButton) << -1;
}

void DbGridPlusTest::TitleClicksWithModifiersBecomeColumnClicks()
{
    QFETCH(int, nativeClick);
    QFETCH(int, modifiers);
    QFETCH(int, button);
    QFETCH(int, byButton);
    Fixture f;
    f.grid.SetNativeClick(Qt::KeyboardModifiers(nativeClick));
    QVERIFY(f.Shown());
    f.GoTo(1, kLogic);
    QSignalSpy columnClick(&f.grid, &TDBGridPlus::ColumnClick);
    QSignalSpy left(&f.grid, &TDBGridPlus::ColumnLeftClick);
    QSignalSpy right(&f.grid, &TDBGridPlus::ColumnRightClick);
    QSignalSpy middle(&f.grid, &TDBGridPlus::ColumnMiddleClick);
    QSignalSpy title(&f.grid, &TDBGridPlus::TitleClicked);
    QSignalSpy *byButtonSpy[] = {&left, &right, &middle};
    QWidget *header = f.grid.horizontalHeader()->viewport();
    const auto mods = Qt::KeyboardModifiers(modifiers);
    // One click on NAME. Then a press on NOTE released on CODE, which must add no signal of any
    // kind.
    QTest::mouseClick(header, Qt::MouseButton(button), mods, f.TitleCenter(kName));
    // Pressed on one title and released on another: no click.
    QTest::mousePress(header, Qt::MouseButton(button), mods, f.TitleCenter(kNote));
    QTest::mouseMove(header, f.TitleCenter(kCode));
    QTest::mouseRelease(header, Qt::MouseButton(button), mods, f.TitleCenter(kCode));

    // A plain title click emits TitleClicked once, for NAME, and moves the current column to NAME.
    if (byButton < 0) {
        QCOMPARE(columnClick.count(), 0);
        QCOMPARE(left.count() + right.count() + middle.count(), 0);
        QCOMPARE(title.count(), 1);
        QCOMPARE(title.at(0).at(0).toInt(), int(kName));
        QCOMPARE(f.grid.CurrentColumn(), int(kName));
        QCOMPARE(f.grid.SelectedField()->FieldName(), "NAME");
    } else {
        // A column click carries the column, button and modifiers, and only the spy for its own
        // button fires. The current column stays on LOGIC.
        QCOMPARE(columnClick.count(), 1);
        QCOMPARE(columnClick.at(0).at(0).toInt(), int(kName));
        QCOMPARE(columnClick.at(0).at(1).value<Qt::MouseButton>(), Qt::MouseButton(button));
        QCOMPARE(columnClick.at(0).at(2).value<Qt::KeyboardModifiers>(), mods);
        for (int b = 0; b < 3; ++b)
            QCOMPARE(byButtonSpy[b]->count(), b == byButton ? 1 : 0);
        QCOMPARE(byButtonSpy[byButton]->at(0).at(0).toInt(), int(kName));
        QCOMPARE(title.count(), 0);
        QCOMPARE(f.grid.CurrentColumn(), int(kLogic)); // the press did not reach the header
    }
    // GoTo(1, ...) put the cursor on record 2, and title clicks leave it there.
    QCOMPARE(f.ds.RecNo(), 2); // a title click never moves the cursor
}

void DbGridPlusTest::ResizingOneRowResizesAll()
{
    Fixture f;
    QVERIFY(f.Shown());
    QHeaderView &rows = *f.grid.verticalHeader();
    const int before = f.grid.rowHeight(0);
    // Drags the lower edge of a row until the row is to pixels high.
    const auto drag = [&](int row, int to) {
        const int top = rows.sectionViewportPosition(row);
        const int edge = top + rows.sectionSize(row) - 1;
        const int x = rows.width() / 2;
        // The press sits on the row's last pixel, the 5-pixel move starts the resize, and the
        // release at top + to - 1 makes the row `to` high. For example, with top 25 and to 30, the
        // release is at y 54.
        QTest::mousePress(rows.viewport(), Qt::LeftButton, {}, QPoint(x, edge));
        QTest::mouseMove(rows.viewport(), QPoint(x, edge + 5));
        QTest::mouseMove(rows.viewport(), QPoint(x, top + to - 1));
        QTest::mouseRelease(rows.viewport(), Qt::LeftButton, {}, QPoint(x, top + to - 1));
    };
    drag(1, 30);
    for (int r = 0; r < 3; ++r)
        QCOMPARE(f.grid.rowHeight(r), before); // sizing is not allowed

    f.grid.SetRowSizingAllowed(true);
    // Resizing row 1 resizes all three rows to 30, so row 2 starts at 2 × 30 = 60.
    drag(1, 30);
    for (int r = 0; r < 3; ++r)
        QCOMPARE(f.grid.rowHeight(r), 30);
    QCOMPARE(f.grid.rowViewportPosition(2), 60);

    f.grid.SetDefaultRowHeight(24);
    for (int r = 0; r < 3; ++r)
        QCOMPARE(f.grid.rowHeight(r), 24);
    // With 24 pixels per row, row 2 starts at 2 × 24 = 48.
    QCOMPARE(f.grid.rowViewportPosition(2), 48);
    f.grid.SetDefaultRowHeight(1); // never lower than a line of text
    QVERIFY(f.grid.rowHeight(0) > f.grid.fontMetrics().height());
}

void DbGridPlusTest::TheCurrentRowFollowsTheCursorAndBack()
{
    Fixture f;
    QVERIFY(f.Shown());
    // Moving the dataset cursor to the last record moves the grid's current row to 2.
    f.ds.Last();
    QCOMPARE(f.grid.currentIndex().row(), 2);
    f.GoTo(0, kName);
    f.Key(Qt::Key_Down);
    QCOMPARE(f.ds.RecNo(), 2);
    QCOMPARE(f.grid.SelectedField()->FieldName(), "NAME");
}

void DbGridPlusTest::PicturesArePainted()
{
    Fixture f;
    // The 40-pixel rows and 60-pixel picture column give the picture a cell whose centre it
    // covers.
    f.grid.SetDefaultRowHeight(40);
    f.grid.setColumnWidth(kPic, 60);
    QVERIFY(f.Shown());
    f.GoTo(0, kName); // the picture cells are not highlighted
    const auto pixel = [&](int row) {
        // Grabs the whole viewport each time, so the sample reflects the current drawing setting.
        const QImage shot = f.grid.viewport()->grab().toImage();
        return shot.pixelColor(f.grid.visualRect(f.grid.model()->index(row, kPic)).center());
    };
    QCOMPARE(pixel(1), QColor(255, 0, 0));
    QCOMPARE(pixel(2), QColor(255, 0, 0));
    // With pictures turned off, the cell centre shows the palette's Base colour.
    f.grid.SetDrawGraphic(gui::gedgNo);
    QCOMPARE(pixel(1), f.grid.palette().color(QPalette::Base));
}

// Creates the application object the widgets need and runs every private slot. The moc include
// supplies the meta-object code for the Q_OBJECT class defined in this file.
QTEST_MAIN(DbGridPlusTest)
#include "db_grid_plus_test.moc"
