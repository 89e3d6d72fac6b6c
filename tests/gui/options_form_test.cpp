// The preferences dialog driven through its controls: first-start defaults, the round trip of
// "System.ini", cancel dropping changes, folders in their "<VELLUM>" form and the folder
// chooser, and the live language and scheme switches of open windows.
#include "core/program_dir.h"
#include "gui/intro_form.h"
#include "gui/main_form.h"
#include "gui/mdi_child_form.h"
#include "gui/options_form.h"
#include "gui/select_directory.h"
#include "gui/tool_form.h"
#include "gui_test_env.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>

using namespace vellum;
using namespace vellum::gui;

namespace vellum::gui {
// A tool window with a list, as the tool windows of the program are.
class TFToolSample : public TFInh_ToolForm {
    Q_OBJECT
public:
    // Passes the settings to the base window and fills its ClientArea with a 50-row list. The
    // scheme test later reads this list's font, palette and vertical scroll bar.
    explicit TFToolSample(core::Settings &settings) : TFInh_ToolForm(settings)
    {
        // The name contains "Tool". The scheme test relies on this, because a window with "Tool"
        // in its name gets the tool font size from the scheme.
        setObjectName(QStringLiteral("FToolSample"));
        auto *layout = new QVBoxLayout(ClientArea());
        list = new QListWidget(ClientArea());
        for (int i = 0; i < 50; ++i)
            list->addItem(QStringLiteral("row %1").arg(i));
        layout->addWidget(list);
    }
    // Public so the tests can reach the list without a lookup. The list is parented to ClientArea,
    // so the window owns it.
    QListWidget *list;
};
} // namespace vellum::gui

namespace {

// Reads the whole file as bytes. If the open fails, readAll gives an empty result, so every later
// find on it fails instead of crashing.
std::string FileText(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll().toStdString();
}

// Finds a descendant by object name at any depth. qFatal stops the whole run when the name is
// absent, so callers never dereference a null child.
template <typename T> T *Child(QWidget &parent, const char *name)
{
    T *child = parent.findChild<T *>(QString::fromLatin1(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

} // namespace

class OptionsFormTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all test slots, so every dialog and main window built later finds the plain
    // project windows registered.
    void initTestCase() { test::RegisterPlainProjectWindows(); }
    // Deletes System.ini first, so LoadSettings has to create it with defaults. The one expected
    // message is the settings file name followed by " file bad position!".
    void firstStartWritesTheDefaultsAndTheDialogShowsThem()
    {
        test::ProgramFolder folder;
        QFile::remove(QString::fromStdString(core::SystemIniSettings::FileName()));
        core::ScriptedInteraction ui;
        TFPar_Options dialog(folder.settings, ui);
        dialog.LoadSettings();
        const auto messages = ui.TakeTexts();
        // Exactly one message: writing the defaults must not raise further messages.
        QCOMPARE(messages.size(), std::size_t(1));
        QCOMPARE(messages[0], core::SystemIniSettings::FileName() + " file bad position!");
        const std::string ini = FileText(core::SystemIniSettings::FileName());
        // Spot-checks the written defaults. Colours are stored as a "$" followed by eight hex
        // digits, and flags and indexes as plain integers.
        for (const char *line : {"OPT_BoxHint = 1", "OPT_BMP = 1", "OPT_GRSTARTCOLOR = $00FFFFFF",
                                 "OPT_Lang = 0", "OPT_Shema = 0", "OPT_AutoSaveProj = 0"})
            QVERIFY2(ini.find(line) != std::string::npos, line);
        // The dialog shows what it has just written: hints on, and auto-save and ask-on-exit off.
        QVERIFY(Child<QCheckBox>(dialog, "CBShowHints")->isChecked());
        QVERIFY(!Child<QCheckBox>(dialog, "CBAutoSave")->isChecked());
        QVERIFY(!Child<QCheckBox>(dialog, "CBAskOnExit")->isChecked());
        // Without "schemes.shf" the list holds the two default names.
        auto *schemes = Child<QComboBox>(dialog, "CBScheme");
        // With only the default scheme names, index 1 is the second name, "Black matic".
        QCOMPARE(schemes->count(), 2);
        QCOMPARE(schemes->itemText(1), QStringLiteral("Black matic"));
        // The temporary folder is made.
        QVERIFY(QDir(QString::fromStdString(folder.Path("Temp"))).exists());
    }

    // Applies changes, edits again and cancels. It then checks the file and a fresh dialog, to
    // prove that only the applied values were kept.
    void settingsMakeTheRoundTripAndCancelDropsChanges()
    {
        test::ProgramFolder folder;
        folder.CopyResources();
        core::ScriptedInteraction ui;
        {
            TFPar_Options dialog(folder.settings, ui);
            // The dialog is shown first so that the isVisible checks after Apply and Cancel mean
            // something.
            dialog.show();
            dialog.LoadSettings();
            Child<QLineEdit>(dialog, "EdUserName")->setText(QString::fromUtf8("Kiss Éva"));
            Child<QLineEdit>(dialog, "EdEMail")->setText(QStringLiteral("eva@example.org"));
            Child<QCheckBox>(dialog, "CBShowHints")->setChecked(false);
            Child<QCheckBox>(dialog, "CBAutoDrop")->setChecked(true);
            // The copied resources hold a third scheme, read back below as "High contrast".
            // Language row 1 is read back as "Magyar", short name "hu".
            Child<QComboBox>(dialog, "CBScheme")->setCurrentIndex(2);
            Child<QListWidget>(dialog, "LstLanguages")->setCurrentRow(1);
            // Apply stores the values to the settings and the file without closing the dialog.
            QTest::mouseClick(Child<QAbstractButton>(dialog, "BtnApply"), Qt::LeftButton);
            QVERIFY(dialog.isVisible()); // "&Alkalmaz" stays open

            // This edit comes after Apply. After Cancel, the field must show the applied name
            // again, not "Unsaved".
            Child<QLineEdit>(dialog, "EdUserName")->setText(QStringLiteral("Unsaved"));
            QTest::mouseClick(Child<QAbstractButton>(dialog, "BtnCancel"), Qt::LeftButton);
            QVERIFY(!dialog.isVisible());
            QCOMPARE(Child<QLineEdit>(dialog, "EdUserName")->text(), QString::fromUtf8("Kiss Éva"));
        }
        // The file is read after the first dialog is gone, so it holds only what Apply wrote.
        const std::string ini = FileText(core::SystemIniSettings::FileName());
        QVERIFY(ini.find("OPT_Felhnev = Kiss Éva") != std::string::npos);
        QVERIFY(ini.find("OPT_Shema = 2") != std::string::npos);
        // The keys keep their order.
        QVERIFY(ini.find("OPT_Felhnev") < ini.find("OPT_EMail"));
        QVERIFY(ini.find("OPT_EMail") < ini.find("OPT_BoxHint"));
        // "OPT_Lang" keeps its place before "OPT_BMP" even though its value changed to 1.
        QVERIFY(ini.find("OPT_Lang = 1") < ini.find("OPT_BMP = 1"));

        // A new dialog reads the same values, and the settings object sees them.
        TFPar_Options again(folder.settings, ui);
        // A second dialog on the same settings loads the applied values, which shows they were
        // stored and not only held by the first dialog's controls.
        again.LoadSettings();
        QCOMPARE(Child<QLineEdit>(again, "EdEMail")->text(), QStringLiteral("eva@example.org"));
        QVERIFY(!Child<QCheckBox>(again, "CBShowHints")->isChecked());
        QVERIFY(Child<QCheckBox>(again, "CBAutoDrop")->isChecked());
        QCOMPARE(Child<QComboBox>(again, "CBScheme")->currentText(),
                 QStringLiteral("High contrast"));
        QCOMPARE(Child<QListWidget>(again, "LstLanguages")->currentItem()->text(),
                 QStringLiteral("Magyar"));
        // The shared settings object answers with the applied values too. The language index 1
        // maps to short name "hu".
        QVERIFY(!folder.settings.ShowHints());
        QVERIFY(folder.settings.AutoDropTools());
        QCOMPARE(folder.settings.Language().shortName, std::string("hu"));
        // No message was raised during the whole round trip.
        QVERIFY(ui.TakeTexts().empty());
    }

    // Stores OPT_UseBDE = 1, then checks that no visible control offers it and that an Apply keeps
    // the stored 1 in the file.
    void theLocalEngineFlagIsNotOfferedAndKeepsItsStoredValue()
    {
        test::ProgramFolder folder;
        folder.SetOption("OPT_UseBDE", "1");
        core::ScriptedInteraction ui;
        TFPar_Options dialog(folder.settings, ui);
        dialog.show();
        dialog.LoadSettings();
        // Absent or hidden: a check box on a page not shown just now is not visible either.
        for (QCheckBox *check : dialog.findChildren<QCheckBox *>())
            QVERIFY2(check->isHidden() || !check->text().contains(QLatin1String("BDE")),
                     qPrintable(check->text()));
        auto *useBde = dialog.findChild<QWidget *>(QStringLiteral("CBUseBDE"));
        // A missing control or a hidden one both count as not offered.
        QVERIFY(!useBde || useBde->isHidden());
        QTest::mouseClick(Child<QAbstractButton>(dialog, "BtnApply"), Qt::LeftButton);
        QVERIFY(FileText(core::SystemIniSettings::FileName()).find("OPT_UseBDE = 1") !=
                std::string::npos);
    }

    // Folders are shown with the placeholder expanded. A folder without the placeholder shows as
    // empty, and the chooser stores its answer in the placeholder form.
    void foldersExpandAndTheChooserStoresThemCollapsed()
    {
        test::ProgramFolder folder;
        // Creates Lang/Extra so the folder the chooser answers with exists inside the program
        // folder.
        QDir(QString::fromStdString(folder.Path())).mkpath(QStringLiteral("Lang/Extra"));
        // The lowercase "<vellum>" placeholder is also accepted here. It expands to the program
        // folder, so row 1 shows the test folder's "Lang/" path.
        folder.SetOption("OPT_Dir_Input", "<vellum>/Lang/");
        folder.SetOption("OPT_Dir_Output", "/elsewhere/out/");
        core::ScriptedInteraction ui;
        TFPar_Options dialog(folder.settings, ui);
        dialog.LoadSettings();
        auto *grid = Child<QTableWidget>(dialog, "StrGridDir");
        QCOMPARE(grid->item(1, 1)->text(), QString::fromStdString(folder.Path("Lang/")));
        QCOMPARE(grid->item(2, 1)->text(), QString()); // no placeholder: no folder
        // Column 0 holds the caption and column 1 the path. Row 1 is the input folder and row 2
        // the output folder.
        QCOMPARE(grid->item(1, 0)->text(), QStringLiteral("Input folder"));

        QString offered;
        // Replaces the folder dialog with a lambda that records the start folder. It answers
        // "Lang/Extra" without a trailing slash, so the test sees the slash added and the
        // placeholder put back.
        dialog.ChooseFolder = [&](const QString &start) -> std::optional<QString> {
            offered = start;
            return QString::fromStdString(folder.Path("Lang/Extra"));
        };
        // Row 2's cell was empty because its stored folder had no placeholder.
        dialog.ChooseGridRow(2);
        QCOMPARE(offered, QString::fromStdString(core::ProgramDir())); // empty: the program folder
        // Written into the settings at once, reaching the file with the next save.
        QCOMPARE(folder.settings.Option("OPT_Dir_Output", ""), std::string("<VELLUM>/Lang/Extra/"));
        // Until SaveSettings runs, the file still has no trace of the new folder.
        QVERIFY(FileText(core::SystemIniSettings::FileName()).find("Extra") == std::string::npos);
        // The grid shows the expanded path again, now with the trailing slash.
        QCOMPARE(grid->item(2, 1)->text(), QString::fromStdString(folder.Path("Lang/Extra/")));
        // SaveSettings reports success with true, and only then is the collapsed form in the file.
        QVERIFY(dialog.SaveSettings());
        QVERIFY(FileText(core::SystemIniSettings::FileName())
                    .find("OPT_Dir_Output = <VELLUM>/Lang/Extra/") != std::string::npos);
    }

    // The chooser is rooted at the program folder, which starts out selected. Paths that climb out
    // of the root are refused with false.
    void selectDirectoryOffersOnlyFoldersInsideTheRoot()
    {
        test::ProgramFolder folder;
        const QString root = QString::fromStdString(folder.Path());
        QDir(root).mkpath(QStringLiteral("Data/Sub"));
        TSelectDirectory chooser(root);
        QCOMPARE(chooser.windowTitle(), QStringLiteral("Select directory"));
        QCOMPARE(chooser.SelectedFolder(), root);
        // Both refused paths end in "..", so they resolve to a parent of the temporary folder or
        // of the root.
        QVERIFY(!chooser.SetSelectedFolder(QDir::tempPath() + QStringLiteral("/..")));
        QVERIFY(!chooser.SetSelectedFolder(root + QStringLiteral("../")));
        QVERIFY(chooser.SetSelectedFolder(root + QStringLiteral("Data/Sub")));
        // An accepted folder is normalised with a trailing slash.
        QCOMPARE(chooser.SelectedFolder(), root + QStringLiteral("Data/Sub/"));
        // The tree's root index reports its path without the trailing slash, so one is added
        // before the compare.
        QCOMPARE(chooser.Tree()->rootIndex().data(QFileSystemModel::FilePathRole).toString() +
                     QLatin1Char('/'),
                 root);
    }

    void languageSwitchReCaptionsTheOpenWindows()
    {
        test::ProgramFolder folder;
        folder.CopyResources();
        folder.SetOption("OPT_AskOnExit", "1");
        core::ScriptedInteraction ui;
        // Installs the window texts before any window is built, so the main window, dialog and
        // tool window get captions and hints from the start.
        InstallWindowTexts(folder.settings);
        TFAlt_MainForm main(ui, folder.settings);
        TFPar_Options dialog(folder.settings, ui);
        TFToolSample tool(folder.settings);
        tool.show();
        main.show();
        // The dialog is prepared before the first checks and before it is first shown.
        dialog.Prepare();
        QAction *open = main.Action(QStringLiteral("Act_OpenProj"));
        QCOMPARE(open->text(), QStringLiteral("Open Project..."));
        QCOMPARE(open->statusTip(), QStringLiteral("Opens a project file"));
        // The action's icon comes from the shared icon set, not from the language texts, so it
        // must not be null.
        QVERIFY(!open->icon().isNull()); // from the shared icon set
        QCOMPARE(Child<QMenu>(main, "MenuFile")->title(), QStringLiteral("&File"));

        dialog.show();
        Child<QListWidget>(dialog, "LstLanguages")->setCurrentRow(1);
        // OK applies the language and closes the dialog. The checks below show the switch reached
        // the main window's action and menu, the dialog's own texts and the tool window's close
        // button.
        QTest::mouseClick(Child<QAbstractButton>(dialog, "BtnOK"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(open->text(), QString::fromUtf8("Projekt megnyitása..."));
        QCOMPARE(Child<QMenu>(main, "MenuFile")->title(), QString::fromUtf8("&Fájl"));
        QCOMPARE(dialog.windowTitle(), QString::fromUtf8("Környezeti beállítások"));
        QCOMPARE(Child<QCheckBox>(dialog, "CBShowHints")->text(),
                 QString::fromUtf8("Tippek mutatása"));
        QCOMPARE(Child<QToolButton>(tool, "FBtnClose")->toolTip(), QString::fromUtf8("Bezárás"));
        // The buttons keep their texts in both languages.
        QCOMPARE(Child<QAbstractButton>(dialog, "BtnCancel")->text(), QString::fromUtf8("&Mégsem"));

        // And back.
        dialog.show();
        // Row 0 switches back to English, this time through Apply, which leaves the dialog open.
        Child<QListWidget>(dialog, "LstLanguages")->setCurrentRow(0);
        QTest::mouseClick(Child<QAbstractButton>(dialog, "BtnApply"), Qt::LeftButton);
        QCOMPARE(open->text(), QStringLiteral("Open Project..."));
        QCOMPARE(Child<QLabel>(dialog, "LblUserName")->text(), QStringLiteral("User &name:"));
        // Closes the tool window before the scope ends.
        tool.close();
        // The text loader is static on TFInh_SaveForm. Clearing it keeps later tests in this
        // process from using the installed texts.
        TFInh_SaveForm::SetComponentTextLoader(nullptr);
    }

    void schemeSwitchRestylesOpenWindowsButNotTheAboutBox()
    {
        test::ProgramFolder folder;
        folder.CopyResources();
        folder.SetOption("OPT_AskOnExit", "1");
        core::ScriptedInteraction ui;
        TFAlt_MainForm main(ui, folder.settings);
        TFPar_Options dialog(folder.settings, ui);
        // A static hook that passes every styled window through dialog.ApplyTo. It captures the
        // local dialog by reference, so it is cleared again before the test returns.
        TFInh_SaveForm::SetLookApplier([&dialog](QWidget &w) { dialog.ApplyTo(w); });
        main.show();
        // A project child window that carries a LabProjectType label, whose palette and font the
        // test follows.
        TFInh_MDIChildForm *project = main.NewProject(2);
        auto *label = project->findChild<QLabel *>(QStringLiteral("LabProjectType"));
        QVERIFY(label);
        TFToolSample tool(folder.settings);
        tool.show();
        TFAlt_Intro about;
        about.show();
        // The about box's palette is captured before any switch, so the compare after Apply shows
        // the about box was not restyled.
        const QPalette aboutPalette = about.palette();
        dialog.Prepare();

        // Loads the three schemes by the same indexes that the combo box uses, to get the expected
        // colours and sizes.
        const auto light = core::LoadLookScheme(folder.settings.SchemeFileName(), 0);
        const auto dark = core::LoadLookScheme(folder.settings.SchemeFileName(), 1);
        const auto contrast = core::LoadLookScheme(folder.settings.SchemeFileName(), 2);
        // Before any switch, the open windows carry scheme 0.
        QCOMPARE(project->palette().color(QPalette::Window), ToQColor(light->normColor));
        QCOMPARE(label->palette().color(QPalette::WindowText), ToQColor(light->fontColor));
        QCOMPARE(main.MdiArea()->background().color(), ToQColor(light->appBgColor));
        QCOMPARE(label->font().pointSize(), light->normFontSize);
        // A window with "Tool" in its name gets the tool font.
        QCOMPARE(tool.list->font().pointSize(), light->toolFontSize);

        dialog.show();
        Child<QComboBox>(dialog, "CBScheme")->setCurrentIndex(1);
        // Apply with index 1 restyles the project window, its label, the tool list, the MDI
        // background and the dialog itself.
        QTest::mouseClick(Child<QAbstractButton>(dialog, "BtnApply"), Qt::LeftButton);
        QCOMPARE(project->palette().color(QPalette::Window), ToQColor(dark->normColor));
        QCOMPARE(label->palette().color(QPalette::WindowText), ToQColor(dark->fontColor));
        QCOMPARE(tool.list->palette().color(QPalette::Base), ToQColor(dark->normColor));
        QCOMPARE(main.MdiArea()->background().color(), ToQColor(dark->appBgColor));
        QCOMPARE(dialog.palette().color(QPalette::Window), ToQColor(dark->normColor));
        QCOMPARE(about.palette(), aboutPalette);

        // High contrast: wide flat scroll bars in the tool window and larger type.
        Child<QComboBox>(dialog, "CBScheme")->setCurrentIndex(2);
        QTest::mouseClick(Child<QAbstractButton>(dialog, "BtnApply"), Qt::LeftButton);
        QScrollBar *bar = tool.list->verticalScrollBar();
        // The extent is read through the scroll bar's own style, so it reflects the scheme's
        // toolScrSize for this widget.
        QCOMPARE(bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar),
                 contrast->toolScrSize);
        QCOMPARE(tool.list->font().pointSize(), contrast->toolFontSize);
        QCOMPARE(label->font().pointSize(), contrast->normFontSize);
        dialog.hide();
        tool.close();
        // Clears the project's modified flag before the windows are destroyed at the end of the
        // scope.
        project->Modified = false;
        // Clears the static hook so no later window reaches the destroyed dialog.
        TFInh_SaveForm::SetLookApplier(nullptr);
    }
};

QTEST_MAIN(OptionsFormTest)
#include "options_form_test.moc"
