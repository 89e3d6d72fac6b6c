// The window handle browser and the property editor over real windows, in Hungarian: the
// browser lists and picks a window, the editor changes a caption of the live main window and
// writes it to the language's "Components.ini", which a main window made afresh shows.
#include "core/encrypted_files.h"
#include "core/scripted_interaction.h"
#include "gui/main_form.h"
#include "gui/options_form.h"
#include "gui/tools/prop_editor_form.h"
#include "gui/tools/wnd_browser_form.h"
#include "gui_test_env.h"

#include <QAction>
#include <QDialog>
#include <QKeySequenceEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace vellum;
using namespace vellum::gui;

namespace {

// Scans the rows from the top and returns the first whose cell in the given column matches the
// text exactly. Cells with no item are skipped. Gives -1 when nothing matches, including on a grid
// with no rows.
int RowOf(const QTableWidget *grid, int column, const QString &text)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, column) && grid->item(r, column)->text() == text)
            return r;
    return -1;
}

// A cell that has no item reads as an empty string, so comparing with QString() also passes for
// cells that were never filled.
QString Cell(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

// Clicks a grid cell and types into it as a user does; Enter ends the editing.
void TypeIntoCell(QTableWidget *grid, int row, int column, const QString &text)
{
    // A single click makes the cell current and the double click opens its editor. The keys then
    // go to whatever widget holds focus. When the column opens no editor, focus stays elsewhere,
    // which is how the typing into column 3 below leaves the text unchanged.
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QWidget *editor = QApplication::focusWidget();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets the committed edit reach the grid before the caller reads the cell back.
    QCoreApplication::processEvents();
}

// Always clicks the centre of column 2 of the row. In the editor's grids this makes column 2 the
// current cell, which the hint test relies on.
void ClickRow(QTableWidget *grid, int row)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, 2));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// Finds the first descendant action with that object name. The commands are reached this way
// rather than through the menu bar.
QAction *MenuCommand(QWidget &window, const char *name)
{
    return window.findChild<QAction *>(QString::fromLatin1(name));
}

} // namespace

// The folder and m_ui are shared by every slot in turn. Each test builds its own main window,
// browser and editor on the stack.
class PropEditorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ProgramFolder> m_folder;
    // Collects the texts the windows would show the user. TakeTexts empties it, so a test reads
    // any errors raised since the last take.
    core::ScriptedInteraction m_ui;

private slots:
    // The language must be loaded before the UI text file is read and the window texts are
    // installed, because both are taken from settings.Language(). The QVERIFY proves that OPT_Lang
    // 1 leads to the Hungarian component file.
    void initTestCase()
    {
        m_folder = std::make_unique<test::ProgramFolder>();
        m_folder->CopyResources();
        m_folder->SetOption("OPT_Lang", "1");
        m_folder->settings.LoadLanguage(-1);
        QVERIFY(QString::fromStdString(m_folder->settings.Language().componentFile)
                    .endsWith(QLatin1String("hu/Components.ini")));
        SHSystem().LoadFromFile(m_folder->settings.Language().uiTextFile, false);
        InstallWindowTexts(m_folder->settings);
    }
    // The text loader was installed from the folder's settings, so it is unhooked before the
    // folder is destroyed.
    void cleanupTestCase()
    {
        TFInh_SaveForm::SetComponentTextLoader(nullptr);
        m_folder.reset();
    }

    // Every window is listed with its state; "Látható" puts hidden ones last; a closed window
    // leaves the list at refresh, and a row past the records selects nothing.
    void browserListsSortsAndPicksWindows()
    {
        // Gives the browser a live window titled "Vellum" to list.
        TFAlt_MainForm main(m_ui, m_folder->settings);
        main.show();
        TFToolWndbrowser browser(m_folder->settings);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        QCOMPARE(browser.windowTitle(), QStringLiteral("Ablak azonosító"));
        // Parentless and never shown, so after the refresh it is listed with visibility "0" and
        // "nil" in column 3. It must exist before MIRefreshList, which only reads windows at
        // refresh.
        auto *hidden = new QDialog;
        hidden->setObjectName(QStringLiteral("HiddenDialog"));
        hidden->setWindowTitle(QStringLiteral("Aaa hidden"));
        MenuCommand(browser, "MIRefreshList")->trigger();
        QTableWidget *grid = browser.StrGridWnd();
        // Column 2 holds the caption and column 1 the visibility flag.
        const int mainRow = RowOf(grid, 2, QStringLiteral("Vellum"));
        QVERIFY(mainRow >= 0);
        QCOMPARE(Cell(grid, mainRow, 1), QStringLiteral("1"));
        const int hiddenRow = RowOf(grid, 2, QStringLiteral("Aaa hidden"));
        QVERIFY(hiddenRow >= 0);
        QCOMPARE(Cell(grid, hiddenRow, 1), QStringLiteral("0"));
        QCOMPARE(Cell(grid, hiddenRow, 3), QStringLiteral("nil"));

        // After sorting by visibility, no visible record may follow a hidden one, and at least one
        // hidden record must exist.
        MenuCommand(browser, "MISortVisible")->trigger();
        QVERIFY(browser.SortAction(core::WindowSortOrder::Visible)->isChecked());
        QVERIFY(!browser.SortAction(core::WindowSortOrder::Unsorted)->isChecked());
        bool hiddenSeen = false;
        // hiddenSeen turns true at the first hidden record. From then on, any visible record fails
        // the check.
        for (const core::WndhandleRec &r : browser.Records()) {
            QVERIFY(!(hiddenSeen && r.visible));
            hiddenSeen = hiddenSeen || !r.visible;
        }
        QVERIFY(hiddenSeen);

        // Counted while the dialog is still listed, so the refresh after its deletion must give
        // exactly one row fewer.
        const int rowsBefore = grid->rowCount();
        // Clicking the main window's row makes SelectedWindow return that very object.
        ClickRow(grid, RowOf(grid, 2, QStringLiteral("Vellum")));
        QCOMPARE(browser.SelectedWindow(), &main);
        delete hidden;
        MenuCommand(browser, "MIRefreshList")->trigger();
        QCOMPARE(RowOf(grid, 2, QStringLiteral("Aaa hidden")), -1);
        QCOMPARE(grid->rowCount(), rowsBefore - 1);
        // A row past the records: emptied, and no window is selected.
        grid->setRowCount(grid->rowCount() + 1);
        ClickRow(grid, grid->rowCount() - 1);
        QVERIFY(!browser.SelectedWindow());
        // Built while nothing is selected in the browser. Shown, its caption grid then has a
        // single row with an empty class-name column.
        TFToolPropEditor editor(m_folder->settings, m_ui, browser);
        // Under EncryptedFiles the commands of both windows stay hidden and disabled.
        main.SetToolWindow(TFAlt_MainForm::WindowHandle, &browser);
        main.SetToolWindow(TFAlt_MainForm::PropertyEditor, &editor);
        // Both commands must be visible and enabled exactly when kEncryptedFiles is false.
        for (const char *name : {"Act_ToolWndBrowser", "Act_ToolPropEditor"}) {
            QAction *command = main.Action(QString::fromLatin1(name));
            QCOMPARE(command->isVisible(), !core::kEncryptedFiles);
            QCOMPARE(command->isEnabled(), !core::kEncryptedFiles);
        }
        editor.show();
        // Lets the editor fill its grids once it has been shown.
        QCoreApplication::processEvents();
        QCOMPARE(editor.StrGridPropCaption()->rowCount(), 1);
        QCOMPARE(Cell(editor.StrGridPropCaption(), 0, 1), QString());
    }

    // A caption typed on the "Cím" page reaches the live main window at apply and the
    // language's "Components.ini" at save; a main window made afresh shows it.
    void editorChangesACaptionLiveAndInTheFile()
    {
        // The Hungarian component file is read before any edit. Its Inherited section and another
        // form's entry are compared after the save, which must leave them as they were.
        const QString file = QString::fromStdString(m_folder->settings.Language().componentFile);
        core::TStringHolder before;
        QVERIFY(before.LoadFromFile(file.toStdString(), false));
        core::TStringHolder::Lines inheritedBefore;
        before.ReadSection("Inherited", inheritedBefore);

        // Kept in a unique_ptr so it can be destroyed mid-test to stand for a restart.
        auto main = std::make_unique<TFAlt_MainForm>(m_ui, m_folder->settings);
        main->show();
        // Applies the file's texts, so the action shows the stored Hungarian caption before any
        // edit.
        TFInh_SaveForm::LoadTextsOf(*main);
        QAction *dbInfo = main->Action(QStringLiteral("Act_ToolDBInfo"));
        QCOMPARE(dbInfo->text(), QStringLiteral("Adatbázis-információ"));
        TFToolWndbrowser browser(m_folder->settings);
        browser.show();
        // The main window is picked by its own title, which is what the editor then edits.
        ClickRow(browser.StrGridWnd(), RowOf(browser.StrGridWnd(), 2, main->windowTitle()));
        QCOMPARE(browser.SelectedWindow(), main.get());

        TFToolPropEditor editor(m_folder->settings, m_ui, browser);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QCoreApplication::processEvents();
        QCOMPARE(editor.windowTitle(), QStringLiteral("Tulajdonság szerkesztő"));
        QCOMPARE(editor.TabSet()->tabText(0), QStringLiteral("Cím"));
        QTableWidget *captions = editor.StrGridPropCaption();
        // The window itself comes first, under its class name.
        QCOMPARE(Cell(captions, 0, 1), QStringLiteral("TFAlt_MainForm"));
        QCOMPARE(Cell(captions, 0, 3), main->windowTitle());
        // Row 0 is the window itself, so the action's row must come after it.
        const int row = RowOf(captions, 1, QStringLiteral("Act_ToolDBInfo"));
        QVERIFY(row > 0);
        QCOMPARE(Cell(captions, row, 3), QStringLiteral("Adatbázis-információ"));

        // Columns 1 and 3 take no typing.
        TypeIntoCell(captions, row, 3, QStringLiteral("x"));
        QCOMPARE(Cell(captions, row, 3), QStringLiteral("Adatbázis-információ"));
        // Apply with no new value changes nothing.
        MenuCommand(editor, "MIApply")->trigger();
        QCOMPARE(dbInfo->text(), QStringLiteral("Adatbázis-információ"));

        // Column 2 is the only column that takes typing here. The live action keeps its old text
        // until MIApply.
        TypeIntoCell(captions, row, 2, QStringLiteral("Adatlap"));
        QCOMPARE(Cell(captions, row, 2), QStringLiteral("Adatlap"));
        MenuCommand(editor, "MIApply")->trigger();
        QCOMPARE(dbInfo->text(), QStringLiteral("Adatlap"));

        // An empty text list means the save showed no error.
        MenuCommand(editor, "MISave")->trigger();
        QVERIFY2(m_ui.TakeTexts().empty(), "no error");
        core::TStringHolder after;
        QVERIFY(after.LoadFromFile(file.toStdString(), false));
        const QString entry =
            QString::fromStdString(after.ReadString("TFAlt_MainForm", "Act_ToolDBInfo", ""));
        // The stored entry must begin with the new caption followed directly by character 166.
        QVERIFY2(entry.startsWith(QStringLiteral("Adatlap") + QChar(166)), qPrintable(entry));
        core::TStringHolder::Lines inheritedAfter;
        after.ReadSection("Inherited", inheritedAfter);
        QCOMPARE(inheritedAfter, inheritedBefore);
        QCOMPARE(after.ReadString("TFToolDBInfo", "LabDBNames", ""),
                 before.ReadString("TFToolDBInfo", "LabDBNames", ""));

        // A restart: the new main window takes its texts from the file.
        main.reset();
        // Made from the same settings after the first window is gone. LoadTextsOf reads the saved
        // file again.
        TFAlt_MainForm restarted(m_ui, m_folder->settings);
        TFInh_SaveForm::LoadTextsOf(restarted);
        QCOMPARE(restarted.Action(QStringLiteral("Act_ToolDBInfo"))->text(),
                 QStringLiteral("Adatlap"));
    }

    // The hint box fills only the new value column; numbers pages take whole numbers only.
    void hintBoxAndNumberPages()
    {
        TFAlt_MainForm main(m_ui, m_folder->settings);
        main.show();
        TFInh_SaveForm::LoadTextsOf(main);
        TFToolWndbrowser browser(m_folder->settings);
        browser.show();
        ClickRow(browser.StrGridWnd(), RowOf(browser.StrGridWnd(), 2, main.windowTitle()));
        TFToolPropEditor editor(m_folder->settings, m_ui, browser);
        editor.show();
        QCoreApplication::processEvents();

        // Page 1 is the hint page: its grid is enabled and the caption grid is disabled.
        editor.TabSet()->setCurrentIndex(1);
        QTableWidget *hints = editor.Grid(TPropType::prtHint);
        QVERIFY(hints->isEnabled());
        QVERIFY(!editor.StrGridPropCaption()->isEnabled());
        const int row = RowOf(hints, 1, QStringLiteral("Act_ToolDBInfo"));
        QVERIFY(row > 0);
        // Column 2 becomes current first. The next click moves the current cell to column 3, and
        // the memo fills with that cell's text.
        ClickRow(hints, row); // column 2
        QTest::mouseClick(hints->viewport(), Qt::LeftButton, {},
                          hints->visualRect(hints->model()->index(row, 3)).center());
        QCOMPARE(editor.MmHintVal()->toPlainText(), Cell(hints, row, 3));
        editor.MmHintVal()->setPlainText(QStringLiteral("Új tip|Hosszú tip"));
        // With column 3 current, the button leaves the new value column empty.
        QTest::mouseClick(editor.BtnSetHintVal(), Qt::LeftButton);
        QCOMPARE(Cell(hints, row, 2), QString()); // column 3 is current
        // Back on column 2, the same text now lands in the new value column.
        ClickRow(hints, row);
        editor.MmHintVal()->setPlainText(QStringLiteral("Új tip|Hosszú tip"));
        QTest::mouseClick(editor.BtnSetHintVal(), Qt::LeftButton);
        QCOMPARE(Cell(hints, row, 2), QStringLiteral("Új tip|Hosszú tip"));
        // At apply, the part before "|" becomes the tooltip and the part after it the status tip.
        MenuCommand(editor, "MIApply")->trigger();
        QAction *dbInfo = main.Action(QStringLiteral("Act_ToolDBInfo"));
        QCOMPARE(dbInfo->toolTip(), QStringLiteral("Új tip"));
        QCOMPARE(dbInfo->statusTip(), QStringLiteral("Hosszú tip"));

        // Page 5 holds the image index grid.
        editor.TabSet()->setCurrentIndex(5);
        QTableWidget *images = editor.Grid(TPropType::prtImageIndex);
        const int imageRow = RowOf(images, 1, QStringLiteral("Act_ToolDBInfo"));
        QVERIFY(imageRow >= 0);
        // Set straight on the item rather than typed, so the non-number reaches MIApply.
        images->item(imageRow, 2)->setText(QStringLiteral("twelve"));
        MenuCommand(editor, "MIApply")->trigger();
        // Exactly one message, and it must name the rejected value.
        const std::vector<std::string> errors = m_ui.TakeTexts();
        QCOMPARE(errors.size(), 1u);
        QVERIFY2(QString::fromStdString(errors[0]).contains(QLatin1String("twelve")),
                 errors[0].c_str());
    }
};

// Builds the application and runs the private slots in declaration order.
QTEST_MAIN(PropEditorTest)
#include "prop_editor_form_test.moc"
