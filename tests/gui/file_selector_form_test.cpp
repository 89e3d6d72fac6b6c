// The file selector driven as a user does: an alias typed into the combo and added, chosen
// again from the combo's list, files opened by double click and Enter, "Reassociate file"
// forgetting the remembered page, the tree's popup asking for a name, and deleting an alias
// written in another case. "System.ini" and "AssociateFiles.ini" are checked on disk.
#include "core/shell/associate_choices.h"
#include "core/shell/folder_aliases.h"
#include "gui/dialog_interaction.h"
#include "gui/options_form.h"
#include "gui/shell/file_selector_form.h"
#include "gui_test_env.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

using namespace vellum;
using namespace vellum::gui;

namespace {

// Creates or truncates the file and writes one byte, so it exists for the listing. On failure
// QVERIFY2 returns from this helper, naming the path in the message.
void Touch(const QString &path)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write("x");
}

// Finds the tool button whose default action is the given action. The tests click that button so
// the command arrives as a user's click would. If no button matches, qFatal ends the whole run.
QToolButton *ButtonOf(QWidget &window, QAction *action)
{
    for (QToolButton *button : window.findChildren<QToolButton *>())
        if (button->defaultAction() == action)
            return button;
    qFatal("no button for %s", qPrintable(action->objectName()));
}

// Reads the folder alias section from the system ini file on disk each time it is called.
// Comparisons therefore see what was actually written to the file, not state held in memory.
std::vector<std::string> AliasLines()
{
    core::TStringHolder holder;
    holder.LoadFromFile(core::SystemIniSettings::FileName(), false);
    std::vector<std::string> lines;
    holder.ReadSection(core::kFolderAliasSection, lines);
    return lines;
}

} // namespace

// init and cleanup give each test slot a fresh program folder, a fresh data folder and an emptied
// interaction script.
class FileSelectorFormTest : public QObject {
    Q_OBJECT

private:
    // Holds the copied resources and the settings that each tool is built from; it is replaced
    // before every test.
    std::unique_ptr<test::ProgramFolder> m_folder;
    // Holds four files and an "archive" subfolder. Only three of the files match the selector's
    // mask.
    std::unique_ptr<QTemporaryDir> m_data;
    core::ScriptedInteraction m_ui;

    // With an empty name this returns the data folder itself; otherwise it returns the named entry
    // inside that folder.
    QString Data(const QString &name = {}) const
    {
        return name.isEmpty() ? m_data->path() : m_data->filePath(name);
    }

    // Clicks the alias's entry in the combo's drop-down list.
    void ChooseFromCombo(QComboBox *combo, const QString &name)
    {
        // The alias must already be in the list; if it is not, QVERIFY returns before the popup is
        // opened.
        const int row = combo->findText(name);
        QVERIFY(row >= 0);
        combo->showPopup();
        QAbstractItemView *list = combo->view();
        // The popup window has to be exposed first, or visualRect could give a rectangle that the
        // click misses.
        QVERIFY(QTest::qWaitForWindowExposed(list->window()));
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        // Waits until the popup closes, which is the sign that the click was taken as a choice.
        QTRY_VERIFY(!list->window()->isVisible());
    }

    // Polls until the file is listed, then makes it current so that visualRect points at its row.
    // It clicks that row once, or completes a double click when twice is true.
    void ClickFile(TFToolFileSelect &tool, const QString &name, bool twice)
    {
        QListView *list = tool.FileList();
        QTRY_VERIFY(tool.ListedFiles().contains(name));
        QVERIFY(tool.SelectFile(name));
        const QPoint at = list->visualRect(list->currentIndex()).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        if (twice) { // the second press of a double click arrives as the double click event
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        }
    }

private slots:
    // Resources are copied before the language is loaded, and the UI text file named by that
    // language fills SHSystem. notes.doc and the archive folder are there to show what the list
    // leaves out.
    void init()
    {
        m_folder = std::make_unique<test::ProgramFolder>();
        m_folder->CopyResources();
        m_folder->settings.LoadLanguage(-1);
        SHSystem().LoadFromFile(m_folder->settings.Language().uiTextFile, false);
        m_data = std::make_unique<QTemporaryDir>();
        for (const char *name : {"customers.dbf", "ORDERS.DBF", "stock.csv", "notes.doc"})
            Touch(Data(QString::fromLatin1(name)));
        QDir(Data()).mkdir(QStringLiteral("archive"));
        m_ui.Reset();
    }
    // The data folder goes first, then the program folder. SHSystem's strings are cleared so that
    // the next test's init loads them fresh.
    void cleanup()
    {
        m_data.reset();
        m_folder.reset();
        SHSystem().Strings().clear();
    }

    void aliasAddedThroughTheComboLeadsToTheFolderWhoseFilesOpen()
    {
        // The tool is built on the scripted interaction, so any message it shows lands in m_ui
        // instead of a dialog.
        TFToolFileSelect tool(m_folder->settings, m_ui);
        std::vector<std::string> opened;
        tool.OpenDatabaseFile = [&](const std::string &path) {
            opened.push_back(path);
            return true;
        };
        tool.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tool));
        // The default mask when nothing else is configured: dBASE, Paradox, text and CSV.
        QCOMPARE(tool.FileMask(), QStringList({"*.dbf", "*.db", "*.txt", "*.csv"}));

        // The folder is visited before the alias is added, because the new alias takes the current
        // folder as its path.
        tool.GoToFolder(Data());
        QComboBox *aliases = tool.AliasCombo();
        QTest::keyClicks(aliases->lineEdit(), QStringLiteral("Data"));
        QTest::mouseClick(ButtonOf(tool, tool.Action(QStringLiteral("ActAddAlias"))),
                          Qt::LeftButton);
        // An empty list means no error message was shown for the name "Data".
        QCOMPARE(m_ui.TakeTexts(), std::vector<std::string>{});
        // Stored as NAME=path, e.g. "Data=" followed by the temporary folder's path.
        QCOMPARE(AliasLines(), std::vector<std::string>{"Data=" + Data().toStdString()});
        QCOMPARE(aliases->findText(QStringLiteral("Data")), 0);

        // Elsewhere, then back through the alias.
        tool.GoToFolder(QDir::rootPath());
        // On this platform QDir::rootPath() is "/".
        QCOMPARE(tool.CurrentFolder(), QStringLiteral("/"));
        ChooseFromCombo(aliases, QStringLiteral("Data"));
        QCOMPARE(tool.CurrentFolder(), Data());
        // The mask's extensions in any case; other files and folders stay out.
        QTRY_COMPARE(tool.ListedFiles(), QStringList({"customers.dbf", "ORDERS.DBF", "stock.csv"}));

        // A double click on customers.dbf hands its full path to OpenDatabaseFile.
        ClickFile(tool, QStringLiteral("customers.dbf"), true);
        QCOMPARE(opened, std::vector<std::string>{Data("customers.dbf").toStdString()});
        ClickFile(tool, QStringLiteral("ORDERS.DBF"), false);
        QCOMPARE(opened.size(), std::size_t(1)); // a single click only chooses
        // Enter opens the current file, which the single click above made ORDERS.DBF.
        QTest::keyClick(tool.FileList(), Qt::Key_Return);
        QCOMPARE(opened.back(), Data("ORDERS.DBF").toStdString());

        // Saving the preferences keeps the aliases that the file selector wrote.
        TFPar_Options options(m_folder->settings, m_ui);
        // Loads and saves the preferences as the options form would. The alias line has to survive
        // this round trip.
        options.LoadSettings();
        QVERIFY(options.SaveSettings());
        QCOMPARE(AliasLines(), std::vector<std::string>{"Data=" + Data().toStdString()});
    }

    void reassociateForgetsTheStoredPageFirst()
    {
        // Two stored pages, so the test can show that reassociating forgets only the .dbf one.
        core::StorePage(".dbf", 1);
        core::StorePage(".csv", 0);
        // The tool is built before OpenDatabaseFile is assigned, so the commands start out
        // disabled.
        TFToolFileSelect tool(m_folder->settings, m_ui);
        tool.show();
        tool.GoToFolder(Data());
        ClickFile(tool, QStringLiteral("customers.dbf"), false);
        QAction *associate = tool.Action(QStringLiteral("ActAssociate"));
        QAction *reassociate = tool.Action(QStringLiteral("ActReassociate"));
        // Nobody opens files yet: the commands say why they are off.
        QVERIFY(!associate->isEnabled());
        QVERIFY(!reassociate->isEnabled());
        QVERIFY(associate->toolTip().startsWith(QStringLiteral("Not available")));

        // Records the stored .dbf page at the moment each open happens. Associate sees 1;
        // reassociate sees nullopt because it clears the page before opening.
        std::vector<std::optional<int>> pagesSeen;
        tool.OpenDatabaseFile = [&](const std::string &) {
            pagesSeen.push_back(core::StoredPage(".dbf"));
            return true;
        };
        // Called after the callback is assigned, so that the enabled state is worked out again.
        tool.UpdateActions();
        QVERIFY(reassociate->isEnabled());
        QTest::mouseClick(ButtonOf(tool, associate), Qt::LeftButton);
        QTest::mouseClick(ButtonOf(tool, reassociate), Qt::LeftButton);
        QCOMPARE(pagesSeen, (std::vector<std::optional<int>>{1, std::nullopt}));
        // The .csv page keeps its value 0.
        QCOMPARE(core::StoredPage(".csv"), std::optional<int>(0));

        // No file chosen: nothing to open.
        tool.GoToFolder(Data(QStringLiteral("archive")));
        QVERIFY(!associate->isEnabled());
        QCOMPARE(associate->toolTip(), QStringLiteral("Choose a file in the list first"));
    }

    void popupAddsAnAliasAndDeleteFindsItInAnotherCase()
    {
        // Added before the tool is built, so the combo lists it from the start (count 1).
        core::FolderAliases().Add("Data", Data().toStdString());
        TFToolFileSelect tool(m_folder->settings, m_ui);
        tool.show();
        QComboBox *aliases = tool.AliasCombo();
        QCOMPARE(aliases->count(), 1);

        tool.GoToFolder(Data(QStringLiteral("archive")));
        // Padded on purpose: the stored line reads "Archive", so the name is trimmed before
        // saving.
        m_ui.PushText(std::string("  Archive  "));
        QMenu *popup = tool.TreePopup();
        // The tree's popup has a single item, the add-alias command.
        QCOMPARE(popup->actions().size(), 1);
        popup->actions().front()->trigger();
        // The name was asked for with the title "Add alias" and the prompt "NewValue".
        QCOMPARE(m_ui.TextRequests().front(),
                 (std::pair<std::string, std::string>{"Add alias", "NewValue"}));
        // The new alias is stored after the existing one and takes the archive folder's path.
        QCOMPARE(AliasLines(),
                 (std::vector<std::string>{"Data=" + Data().toStdString(),
                                           "Archive=" + Data("archive").toStdString()}));
        m_ui.PushText(std::nullopt); // cancelled: nothing
        popup->actions().front()->trigger();
        QCOMPARE(AliasLines().size(), std::size_t(2));

        // The errors of a blank and of a taken name.
        for (const auto &[typed, error] :
             {std::pair{"", "Alias name is empty, fill it!"},
              std::pair{"archive", "Alias name exists, select another name!"}}) {
            aliases->setEditText(QString::fromLatin1(typed));
            tool.Action(QStringLiteral("ActAddAlias"))->trigger();
            QCOMPARE(m_ui.TakeTexts(), std::vector<std::string>{error});
        }

        // Clears the edit text before typing, so the text is exactly "DATA".
        aliases->setEditText(QString());
        QTest::keyClicks(aliases->lineEdit(), QStringLiteral("DATA"));
        QAction *remove = tool.Action(QStringLiteral("ActDelAlias"));
        QVERIFY(remove->isEnabled());
        // Deleting "DATA" removes the alias stored as "Data", and the combo entry goes with it.
        QTest::mouseClick(ButtonOf(tool, remove), Qt::LeftButton);
        QCOMPARE(AliasLines(),
                 std::vector<std::string>{"Archive=" + Data("archive").toStdString()});
        QCOMPARE(aliases->findText(QStringLiteral("Data")), -1);
        // No alias is left that matches the typed text, so delete is off.
        QVERIFY(!remove->isEnabled());

        // "Modify alias" gives the chosen alias the current folder.
        tool.GoToFolder(Data());
        // The lowercase "archive" picks the stored "Archive". The line keeps its stored case and
        // takes the current folder.
        aliases->setEditText(QStringLiteral("archive"));
        tool.Action(QStringLiteral("ActModifyAlias"))->trigger();
        QCOMPARE(AliasLines(), std::vector<std::string>{"Archive=" + Data().toStdString()});
    }

    // The desktop's input box: the popup's title and prompt, the typed name.
    void popupAsksInTheDesktopsInputBox()
    {
        // Real desktop dialogs here rather than the scripted answers.
        DialogInteraction desktop;
        TFToolFileSelect tool(m_folder->settings, desktop);
        tool.show();
        tool.GoToFolder(Data());
        QString title, prompt;
        // trigger below blocks in the input box's own event loop. This zero-delay timer fires
        // inside that loop, reads the box, types a name and accepts.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            prompt = box->labelText();
            QTest::keyClicks(box->findChild<QLineEdit *>(), QStringLiteral("Work"));
            box->accept();
        });
        // Returns only after the timer above has accepted the box.
        tool.TreePopup()->actions().front()->trigger();
        QCOMPARE(title, QStringLiteral("Add alias"));
        QCOMPARE(prompt, QStringLiteral("NewValue"));
        QCOMPARE(AliasLines(), std::vector<std::string>{"Work=" + Data().toStdString()});
    }
};

// QTEST_MAIN supplies main with a QApplication. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(FileSelectorFormTest)
#include "file_selector_form_test.moc"
