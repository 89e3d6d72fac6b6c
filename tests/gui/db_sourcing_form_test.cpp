// The data source dialog and the "Associate database" dialog driven through their controls over
// real files: a folder of tables (a dBASE table, an indexed FoxPro table, a CSV file) and an
// SQLite database, checking what reaches the descriptor and that it opens.
#include "core/datasources/data_source_descriptor.h"
#include "core/datasources/data_source_keys.h"
#include "core/datasources/secret_store.h"
#include "core/datasources/table_source.h"
#include "core/scripted_interaction.h"
#include "engine/dbf/dbf_dataset.h"
#include "engine/dbf/dbf_table.h"
#include "engine/sql/sqlite_connection.h"
#include "gui/datasources/assoc_file_wnd.h"
#include "gui/datasources/db_sourcing_form.h"
#include "gui/options_form.h"
#include "gui_test_env.h"
#include "widget_driver.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTimer>
#include <QToolBox>
#include <QtTest>

#include <filesystem>
#include <fstream>

using namespace vellum;
using namespace vellum::gui;
namespace fs = std::filesystem;
using namespace vellum::gui::test;
using vellum::core::DBS_BDEQALIAS;
using vellum::core::DBS_BDEQFLTMODE1;
using vellum::core::DBS_BDEQREQLIVE;
using vellum::core::DBS_BDEQUPDMODE;
using vellum::core::DBS_BDETALIAS;
using vellum::core::DBS_BDETNAME;
using vellum::core::DBS_DBTYPE;
using vellum::core::DBS_TCSVFILENAME;

namespace {

// Returns a section's lines as the holder stores them; the tests compare them as "KEY = value"
// lines.
std::vector<std::string> Section(const core::TStringHolder &h, const std::string &name)
{
    std::vector<std::string> lines;
    h.ReadSection(name, lines);
    return lines;
}

// A folder with people.dbf (dBASE), employees.dbf (FoxPro with its .cdx), cities.csv and the
// SQLite database shop.db3 (tables customers and orders); the session knows the folder as
// "files" and the database as "lite".
class DataFolder {
public:
    // Members are constructed before this body runs, so m_dir exists and Path works here.
    DataFolder()
    {
        engine::DbfTable::Create(
            Path("people.dbf"), engine::DbfFlavor::DBase3,
            {{"ID", 'N', 5, 0, false, false}, {"NAME", 'C', 20, 0, false, false}}, 1250);
        engine::DbfDataset people;
        people.SetFileName(Path("people.dbf"));
        people.Open();
        // The names are not plain ASCII; the query in the associate test reads "Kovács Éva" back
        // unchanged.
        for (const auto &[id, name] : {std::pair{1, "Kovács Éva"}, std::pair{2, "Smith Anna"}}) {
            people.Append();
            people.FieldByName("ID").SetAsInteger(id);
            people.FieldByName("NAME").SetAsString(name);
            people.Post();
        }
        people.Close();
        const fs::path fixtures =
            fs::path(VELLUM_SOURCE_RESOURCES) / ".." / "tests" / "data" / "dbf";
        for (const char *file : {"employees.dbf", "employees.cdx", "employees.fpt"})
            fs::copy_file(fixtures / file, Path(file));
        // The file is binary so that the \r\n line ends are written as given. The header's third
        // name is blank, between ";;", and the text page stops its field list there, so CITY is
        // never listed.
        std::ofstream(Path("cities.csv"), std::ios::binary) << "ID;NAME;;CITY\r\n1;Anna;;Pécs\r\n";

        engine::SqliteConnection db(
            engine::Alias{"lite", {{"DRIVER", "SQLITE"}, {"DATABASE", Path("shop.db3")}}});
        db.Connect();
        db.Execute("CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(30))");
        db.Execute("CREATE TABLE orders (id INTEGER PRIMARY KEY, customer INTEGER)");
        // The connection is closed before the session, which reaches the same file through the
        // "lite" alias, is made.
        db.Disconnect();

        engine::AliasStore aliases;
        aliases.Set(engine::Alias{"files", {{"DRIVER", "STANDARD"}, {"PATH", Path()}}});
        aliases.Set(engine::Alias{"lite", {{"DRIVER", "SQLITE"}, {"DATABASE", Path("shop.db3")}}});
        // The session owns the alias store. The dropdown tests see the aliases as "files", then
        // "lite".
        session = std::make_unique<engine::Session>(std::move(aliases));
    }

    // With no name it gives the folder itself, which is also the "files" alias's PATH.
    std::string Path(const char *name = nullptr) const
    {
        return name ? m_dir.filePath(QString::fromUtf8(name)).toStdString()
                    : m_dir.path().toStdString();
    }

    std::unique_ptr<engine::Session> session;
    core::MemorySecretStore secrets;
    core::ScriptedInteraction ui;

private:
    // The temporary directory and the files in it are removed when the DataFolder is destroyed, so
    // each slot gets fresh files.
    QTemporaryDir m_dir;
};

} // namespace

class DbSourcingFormTest : public QObject {
    Q_OBJECT

private slots:
    // The holder is filled first as a query source (DBS_DBTYPE 2) on the "lite" alias. ShowStep
    // reads it into the controls and opens the query page, index 2. The test then switches to the
    // table page, and OK replaces the descriptor with a table descriptor.
    void aQueryReadIntoTheControlsBecomesATableWithOk()
    {
        DataFolder data;
        TFPar_DBSourcing dialog(*data.session, data.secrets, data.ui);
        core::DataSourceChooser &chooser = dialog.Chooser();
        chooser.DescriptorName() = "DbSource";
        core::TStringHolder &h = chooser.SaveStringHolder();
        h.ClearSection("DbSource");
        for (const auto &[key, value] :
             std::initializer_list<std::pair<const char *, const char *>>{{DBS_DBTYPE, "2"},
                                                                          {DBS_BDEQALIAS, "lite"},
                                                                          {DBS_BDEQUPDMODE, "1"},
                                                                          {DBS_BDEQREQLIVE, "1"},
                                                                          {DBS_BDEQFLTMODE1, "1"}})
            h.WriteString("DbSource", key, value);
        // The SQL text lives in its own section, named as descriptor name plus key; MemoSQL shows
        // these two lines below.
        h.ClearSection("DbSourceDBS_BDEQSQL");
        h.Strings().insert(h.Strings().end(), {"select *", "from customers"});

        dialog.ShowStep();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.CurrentPageIndex(), 2);
        QCOMPARE(dialog.focusWidget(), Child<QComboBox>(dialog, "CBoxQueryAlias"));
        QCOMPARE(Child<QComboBox>(dialog, "CBoxQueryAlias")->currentText(), QStringLiteral("lite"));
        QCOMPARE(Child<QPlainTextEdit>(dialog, "MemoSQL")->toPlainText(),
                 QStringLiteral("select *\nfrom customers"));
        QCOMPARE(Child<QComboBox>(dialog, "CBoxQueryUpdMode")->currentText(),
                 QStringLiteral("Where changed"));
        auto *requestLive = Child<QComboBox>(dialog, "CBoxRequestLive");
        QCOMPARE(requestLive->currentText(), QStringLiteral("Yes"));
        // Request live shows the stored "Yes" but cannot be changed.
        QVERIFY(!requestLive->isEnabled());
        QCOMPARE(Child<QListWidget>(dialog, "ChkLstQueryFilterOpt")->item(0)->checkState(),
                 Qt::Checked);

        // The user turns to the table page and fills it.
        ClickPage(dialog, QStringLiteral("Table"));
        QCOMPARE(dialog.CurrentPageIndex(), 1);
        auto *alias = Child<QComboBox>(dialog, "CBoxAlias");
        QCOMPARE(dialog.focusWidget(), alias);
        TypeInto(alias, QStringLiteral("files"));
        TypeInto(Child<QComboBox>(dialog, "CBoxTable"), QStringLiteral("people.dbf"));
        auto *type = Child<QComboBox>(dialog, "CBoxTableType");
        QCOMPARE(type->currentText(), QStringLiteral("Default"));
        type->setFocus();
        // Up moves the type off "Default", and OK stores DBS_BDETTYPE = 1. Down on exclusive
        // stores DBS_BDETEXCL = 1.
        QTest::keyClick(type, Qt::Key_Up);
        auto *exclusive = Child<QComboBox>(dialog, "CBoxExclusive");
        exclusive->setFocus();
        QTest::keyClick(exclusive, Qt::Key_Down);
        TypeInto(Child<QLineEdit>(dialog, "EdTableFilter"), QStringLiteral("ID > 1"));
        auto *options = Child<QListWidget>(dialog, "ChkLstTableFilterOpt");
        options->setFocus();
        options->setCurrentRow(1);
        // Space toggles filter option row 1, giving DBS_BDETFLTMODE2 = 1 while FLTMODE1 stays 0.
        QTest::keyClick(options, Qt::Key_Space);

        QTest::mouseClick(Child<QAbstractButton>(dialog, "BtnOK"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QVERIFY(chooser.Confirmed());
        // OK rewrites the whole section as a table descriptor, so no query key survives. The
        // filter text goes into its own section, and DBS_BDETFILTER holds that section's name.
        QCOMPARE(Section(h, "DbSource"),
                 (std::vector<std::string>{
                     "DBS_DBTYPE = 1", "DBS_BDETALIAS = files", "DBS_BDETNAME = people.dbf",
                     "DBS_BDETNDXNAME = ", "DBS_BDETTYPE = 1", "DBS_BDETUPDMODE = 0",
                     "DBS_BDETAUREFRE = 1", "DBS_BDETEXCL = 1",
                     "DBS_BDETFILTER = DbSourceDBS_BDETFILTER", "DBS_BDETFLTMODE1 = 0",
                     "DBS_BDETFLTMODE2 = 1"}));
        QCOMPARE(Section(h, "DbSourceDBS_BDETFILTER"), std::vector<std::string>{"ID > 1"});

        // The descriptor opens the table with its filter.
        core::TableSource table(*data.session);
        core::ApplyTableDescriptor(h, "DbSource", table);
        table.Settings().exclusive = false;
        table.Open();
        // The filter ID > 1 leaves only record 2, so the first visible record is Smith Anna.
        QCOMPARE(table.Dataset().FieldByName("NAME").AsString(), std::string("Smith Anna"));
        // Opening through the descriptor put no message in front of the user.
        QVERIFY(data.ui.TakeTexts().empty());
    }

    void theTextPageWritesTheFieldsUpToTheFirstBlankName()
    {
        DataFolder data;
        TFPar_DBSourcing dialog(*data.session, data.secrets, data.ui);
        dialog.Chooser().DescriptorName() = "DbSource";
        dialog.ShowStep();
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // A descriptor with no stored type opens the text page, with ";" as the separator and a
        // field size of 60, limited to 10 to 255.
        QCOMPARE(dialog.CurrentPageIndex(), 0);
        QCOMPARE(dialog.focusWidget(), Child<QLineEdit>(dialog, "EdTextFileName"));
        QCOMPARE(Child<QComboBox>(dialog, "CBoxSeparator")->currentText(), QStringLiteral(";"));
        auto *size = Child<QSpinBox>(dialog, "SpinFieldSize");
        QCOMPARE(size->value(), 60);
        QCOMPARE(size->minimum(), 10);
        QCOMPARE(size->maximum(), 255);

        TypeInto(Child<QLineEdit>(dialog, "EdTextFileName"),
                 QString::fromStdString(data.Path("cities.csv")));
        // Entering the field list reads the file's first line.
        size->setFocus();
        // Tabbing into the memo reads the header "ID;NAME;;CITY" and lists ID and NAME; the blank
        // third name ends the list, so CITY is left out.
        QTest::keyClick(size, Qt::Key_Tab);
        auto *memo = Child<QPlainTextEdit>(dialog, "MemoFields");
        QCOMPARE(QApplication::focusWidget(), memo);
        QCOMPARE(memo->toPlainText(), QStringLiteral("ID\nNAME"));
        // Then the page's buttons and the dialog's.
        for (const char *next : {"BtnFileClear", "BtnCreateFile", "BtnOK", "BtnCancel"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), Child<QWidget>(dialog, next));
        }

        QTest::mouseClick(Child<QAbstractButton>(dialog, "BtnOK"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        const core::TStringHolder &h = dialog.Chooser().SaveStringHolder();
        QCOMPARE(Section(h, "DbSource"),
                 (std::vector<std::string>{"DBS_DBTYPE = 0",
                                           "DBS_TCSVFILENAME = " + data.Path("cities.csv"),
                                           "DBS_TCSVSEPCHAR = ;", "DBS_TCSVFLDSIZE = 60"}));
        // Each listed field gets the spin box's size, 60, in a section named after the descriptor
        // and the size key.
        QCOMPARE(Section(h, "DbSourceDBS_TCSVFLDSIZE"),
                 (std::vector<std::string>{"ID=60", "NAME=60"}));
        // The field memo is emptied when OK is accepted.
        QVERIFY(memo->toPlainText().isEmpty());
    }

    void createFileWritesTheTypedNamesWithTheChosenSeparator()
    {
        DataFolder data;
        TFPar_DBSourcing dialog(*data.session, data.secrets, data.ui);
        dialog.ShowStep();
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        TypeInto(Child<QLineEdit>(dialog, "EdTextFileName"),
                 QString::fromStdString(data.Path("new.txt")));
        auto *separator = Child<QComboBox>(dialog, "CBoxSeparator");
        QCOMPARE(Items(separator), (QStringList{"Tab", ";", ",", ".", "Space", "|"}));
        // Index 0 is "Tab", so the created file's header is "CODE\tTITLE", with no line end after
        // it.
        separator->setCurrentIndex(0);
        // The file is not made yet: entering the list keeps what the user types.
        auto *memo = Child<QPlainTextEdit>(dialog, "MemoFields");
        memo->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(memo, QStringLiteral("CODE"));
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, QStringLiteral("TITLE"));
        QTest::mouseClick(Child<QAbstractButton>(dialog, "BtnCreateFile"), Qt::LeftButton);
        // The scripted interaction records the one message that Create file shows.
        QCOMPARE(data.ui.TakeTexts(), std::vector<std::string>{"File created succesfully!"});
        std::ifstream in(data.Path("new.txt"), std::ios::binary);
        QCOMPARE(std::string(std::istreambuf_iterator<char>(in), {}), std::string("CODE\tTITLE"));
    }

    void cancelLeavesTheHolderUnchangedAndOkConfirms()
    {
        DataFolder data;
        TFPar_DBSourcing dialog(*data.session, data.secrets, data.ui);
        core::TStringHolder &h = dialog.Chooser().SaveStringHolder();
        h.ClearSection("DBSource");
        h.WriteString("DBSource", DBS_DBTYPE, "1");
        h.WriteString("DBSource", DBS_BDETALIAS, "files");
        h.WriteString("DBSource", DBS_BDETNAME, "people.dbf");
        // A copy of every line, so the check after Cancel covers the whole holder and not just one
        // key.
        const std::vector<std::string> before = h.Strings();

        // The zero-delay shot runs once Execute's modal loop has started. It edits the table name
        // and then cancels.
        QTimer::singleShot(0, &dialog, [&] {
            TypeInto(Child<QComboBox>(dialog, "CBoxTable"), QStringLiteral("employees.dbf"));
            QTest::mouseClick(Child<QAbstractButton>(dialog, "BtnCancel"), Qt::LeftButton);
        });
        QVERIFY(!dialog.Execute());
        // Cancel leaves the holder unchanged line for line, though the table box was edited.
        QCOMPARE(h.Strings(), before);

        QTimer::singleShot(0, &dialog, [&] {
            // Shown again, the dialog reads the descriptor afresh.
            if (Child<QComboBox>(dialog, "CBoxTable")->currentText() == "people.dbf")
                TypeInto(Child<QComboBox>(dialog, "CBoxTable"), QStringLiteral("employees.dbf"));
            // This time OK is pressed, so Execute returns true and the new table name reaches the
            // holder.
            QTest::mouseClick(Child<QAbstractButton>(dialog, "BtnOK"), Qt::LeftButton);
        });
        QVERIFY(dialog.Execute());
        QCOMPARE(h.ReadString("DBSource", DBS_BDETNAME, ""), std::string("employees.dbf"));
    }

    void okWithAMissingTextFileShowsTheErrorAndStaysOpen()
    {
        DataFolder data;
        TFPar_DBSourcing dialog(*data.session, data.secrets, data.ui);
        core::TStringHolder &h = dialog.Chooser().SaveStringHolder();
        h.ClearSection("DBSource");
        h.WriteString("DBSource", DBS_DBTYPE, "0");
        h.WriteString("DBSource", DBS_TCSVFILENAME, data.Path("missing.csv"));
        const std::vector<std::string> before = h.Strings();
        dialog.ShowStep();
        dialog.show();
        // OK on a text descriptor whose file does not exist shows the error with the full path.
        // The dialog stays open, the chooser stays unconfirmed and the holder is unchanged.
        QTest::mouseClick(Child<QAbstractButton>(dialog, "BtnOK"), Qt::LeftButton);
        QCOMPARE(data.ui.TakeTexts(),
                 std::vector<std::string>{"Cannot open file " + data.Path("missing.csv")});
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.Chooser().Confirmed());
        QCOMPARE(h.Strings(), before);
    }

    void dropDownsListAliasesTablesAndIndexes()
    {
        DataFolder data;
        TFPar_DBSourcing dialog(*data.session, data.secrets, data.ui);
        dialog.ShowStep();
        dialog.SelectPage(1);
        dialog.show();
        // Both alias lists hold the session's aliases in the same order.
        QCOMPARE(DropDown(dialog, "CBoxAlias"), (QStringList{"files", "lite"}));
        QCOMPARE(DropDown(dialog, "CBoxQueryAlias"), (QStringList{"files", "lite"}));

        auto *alias = Child<QComboBox>(dialog, "CBoxAlias");
        TypeInto(alias, QStringLiteral("files"));
        // The "files" table list is sorted and shows only the table files: the .cdx, .fpt and
        // shop.db3 files in the same folder are not listed.
        QCOMPARE(DropDown(dialog, "CBoxTable"),
                 (QStringList{"cities.csv", "employees.dbf", "people.dbf"}));
        TypeInto(Child<QComboBox>(dialog, "CBoxTable"), QStringLiteral("employees.dbf"));
        // The index list comes from employees.cdx, but no index is chosen until the user picks
        // one.
        QVERIFY(DropDown(dialog, "CBoxIndex").contains(QStringLiteral("PRIMARYKEY")));
        QCOMPARE(Child<QComboBox>(dialog, "CBoxIndex")->currentText(), QString());

        TypeInto(alias, QStringLiteral("lite"));
        // With "lite" the list switches to the SQLite database's tables, and no error is shown.
        QCOMPARE(DropDown(dialog, "CBoxTable"), (QStringList{"customers", "orders"}));
        QVERIFY(data.ui.TakeTexts().empty());

        // An alias that names nothing: the error box and an empty list.
        TypeInto(alias, QStringLiteral("nowhere"));
        // An unknown alias shows exactly one error, which names the alias, and leaves the table
        // list empty.
        QVERIFY(DropDown(dialog, "CBoxTable").isEmpty());
        const auto errors = data.ui.TakeTexts();
        QCOMPARE(errors.size(), std::size_t(1));
        QVERIFY(errors[0].find("nowhere") != std::string::npos);
    }

    void theAssociateDialogFillsThePagesFromThePathAndAppliesAPage()
    {
        DataFolder data;
        TFAlt_AssocFileWnd dialog(*data.session, data.secrets, data.ui);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Associate database"));
        core::TStringHolder &h = dialog.Chooser().SaveStringHolder();
        h.ClearSection("DbSource");
        h.WriteString("DbSource", DBS_DBTYPE, "2");
        const std::string file = data.Path("people.dbf");
        // SetPath empties the holder, removing the DBS_DBTYPE line written just before.
        dialog.SetPath(file);
        QVERIFY(h.Strings().empty());
        dialog.ShowStep();
        // One path fills every page: the text page with the full file path, the table page with
        // the folder path itself as alias and the file as table, and the query page with a select
        // on the quoted file name.
        QCOMPARE(dialog.CurrentPageIndex(), 0);
        const QString folder = QString::fromStdString(data.Path());
        QCOMPARE(Child<QLineEdit>(dialog, "EdTextFileName")->text(), QString::fromStdString(file));
        QCOMPARE(Child<QComboBox>(dialog, "CBoxAlias")->currentText(), folder);
        QCOMPARE(Child<QComboBox>(dialog, "CBoxTable")->currentText(),
                 QStringLiteral("people.dbf"));
        QCOMPARE(Child<QComboBox>(dialog, "CBoxQueryAlias")->currentText(), folder);
        QCOMPARE(Child<QPlainTextEdit>(dialog, "MemoSQL")->toPlainText(),
                 QStringLiteral("select *\nfrom \"people.dbf\""));
        QVERIFY(!dialog.DontShowAgain());
        Child<QCheckBox>(dialog, "CBoxDontShow")->click();
        QVERIFY(dialog.DontShowAgain());
        // In the focus chain the "don't show again" box is followed by OK.
        QCOMPARE(Child<QWidget>(dialog, "CBoxDontShow")->nextInFocusChain(),
                 Child<QWidget>(dialog, "BtnOK"));

        // A stored choice: the page is applied without showing the dialog.
        dialog.ApplyPage(1);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.CurrentPageIndex(), 1);
        QCOMPARE(h.ReadString("DbSource", DBS_DBTYPE, ""), std::string("1"));
        QCOMPARE(h.ReadString("DbSource", DBS_BDETALIAS, ""), data.Path());
        QCOMPARE(h.ReadString("DbSource", DBS_BDETNAME, ""), std::string("people.dbf"));
        core::TableSource table(*data.session);
        core::ApplyTableDescriptor(h, "DbSource", table);
        table.Open();
        // people.dbf was given two records, so the table opened through the descriptor has two.
        QCOMPARE(table.Dataset().RecordCount(), 2);
        table.Close();

        // The query page reads the same file through its quoted name.
        dialog.ApplyPage(2);
        QCOMPARE(Section(h, "DbSourceDBS_BDEQSQL"),
                 (std::vector<std::string>{"select *", "from \"people.dbf\""}));
        core::QuerySource query(*data.session);
        core::ApplyQueryDescriptor(h, "DbSource", query);
        query.Open();
        QCOMPARE(query.Dataset().FieldByName("NAME").AsString(), std::string("Kovács Éva"));
        QVERIFY(data.ui.TakeTexts().empty());
    }

    // Every control that the user reads has its texts in both languages' component files, and
    // the Hungarian dialog shows no English caption.
    void everyControlHasItsTextsInBothLanguages()
    {
        test::ProgramFolder folder;
        folder.CopyResources();
        folder.SetOption("OPT_Lang", "1");
        folder.settings.LoadLanguage(-1);
        // The window texts are installed before the dialog is built, so ApplyComponentTexts finds
        // the component texts of the chosen language.
        InstallWindowTexts(folder.settings);
        SHSystem().LoadFromFile(folder.settings.Language().uiTextFile, false);
        DataFolder data;
        TFAlt_AssocFileWnd dialog(*data.session, data.secrets, data.ui);
        dialog.ApplyComponentTexts();
        dialog.ShowStep();
        // For each language's Components.ini, both dialog sections must exist. Every named widget
        // that shows text must then have a "name=" line in each section, unless it is a
        // Qt-internal qt_ widget, has no parent, sits inside OLOpt_Items or is one of the three
        // base buttons.
        for (const char *language : {"en", "hu"}) {
            core::TStringHolder texts;
            QVERIFY(texts.LoadFromFile(
                folder.Path(QStringLiteral("%1/Components.ini").arg(QLatin1String(language))),
                false));
            for (const char *section : {"TFPar_DBSourcing", "TFAlt_AssocFileWnd"}) {
                std::vector<std::string> lines = Section(texts, section);
                QVERIFY2(!lines.empty(), section);
                for (QWidget *w : dialog.findChildren<QWidget *>()) {
                    const std::string name = w->objectName().toStdString();
                    const bool shown =
                        qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w) ||
                        qobject_cast<QComboBox *>(w) || qobject_cast<QLineEdit *>(w) ||
                        qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QSpinBox *>(w) ||
                        qobject_cast<QListWidget *>(w);
                    // rfind with position 0 is a prefix test, here for the "qt_" prefix and,
                    // below, for "name=".
                    if (!shown || name.empty() || name.rfind("qt_", 0) == 0 || !w->parentWidget() ||
                        w->parentWidget()->objectName() == "OLOpt_Items")
                        continue;
                    const bool base = name == "BtnOK" || name == "BtnCancel" || name == "BtnHelp";
                    const bool listed =
                        std::any_of(lines.begin(), lines.end(), [&](const std::string &line) {
                            return line.rfind(name + "=", 0) == 0;
                        });
                    // CBoxDontShow is not checked against the TFPar_DBSourcing section; only
                    // TFAlt_AssocFileWnd's section must list it.
                    if (name == "CBoxDontShow" && std::string(section) == "TFPar_DBSourcing")
                        continue;
                    QVERIFY2(base || listed,
                             (std::string(language) + " " + section + ": " + name).c_str());
                }
            }
        }
        // After the texts were applied, the title, label, button and combo item show the Hungarian
        // texts.
        QCOMPARE(dialog.windowTitle(), QString::fromUtf8("Adatbázis társítása"));
        QCOMPARE(Child<QLabel>(dialog, "LblTableName")->text(), QString::fromUtf8("Tábla neve:"));
        QCOMPARE(Child<QAbstractButton>(dialog, "BtnCancel")->text(), QString::fromUtf8("&Mégsem"));
        QCOMPARE(Child<QComboBox>(dialog, "CBoxTableType")->itemText(2),
                 QString::fromUtf8("Alapértelmezett"));
        QCOMPARE(dialog.SHPanelItems.GetField(2, 2), std::string("SQL lekérdezés"));
        // The component text loader and the UI strings are global, so they are reset here.
        TFInh_SaveForm::SetComponentTextLoader(nullptr);
        SHSystem().Strings().clear();
    }
};

QTEST_MAIN(DbSourcingFormTest)
#include "db_sourcing_form_test.moc"
