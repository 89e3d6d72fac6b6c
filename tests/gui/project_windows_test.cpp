// The project windows driven as a user does, on real data: the data source dialog chooses a
// dBASE table of a folder alias, an SQLite table, an SQL query with a filter and a CSV file;
// the property grids, key field lists and datasets follow; the project is saved, closed and
// reopened; a database file opens as a listing project through the "Associate database"
// dialog; a PostgreSQL source logs in through the login dialog.
#include "core/datasources/data_source_keys.h"
#include "core/shell/associate_choices.h"
#include "engine/session.h"
#include "engine/sql/sqlite_connection.h"
#include "gui/data_module.h"
#include "gui/datasources/assoc_file_wnd.h"
#include "gui/datasources/db_sourcing_form.h"
#include "gui/db_log_dlg.h"
#include "gui/dialog_interaction.h"
#include "gui/grids/fr_lx_grid.h"
#include "gui/grids/lx_db_search_grid.h"
#include "gui/main_form.h"
#include "gui/options_form.h"
#include "gui/projects/open_database_file.h"
#include "gui/projects/project_classes.h"
#include "gui/projects/torzs_db_compare.h"
#include "gui/projects/torzs_db_list.h"
#include "gui/shell/file_selector_form.h"
#include "gui_test_env.h"
#include "postgres_server.h"
#include "widget_driver.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTableWidget>
#include <QtTest>

#include <filesystem>

using namespace vellum;
using namespace vellum::gui;
using Side = TFInh_Torzs::Side;
using namespace vellum::gui::test;

namespace {

// The ScriptedInteraction of the tests, whose login question is answered by the real login
// dialog (driven by the test).
class LoginDialogInteraction : public core::ScriptedInteraction {
public:
    // Counts each call and hands the request to the real login dialog with no parent; the count
    // lets the PostgreSQL test check that exactly one dialog was shown.
    std::optional<core::LoginAnswer> AskLogin(const core::LoginRequest &request) override
    {
        ++loginDialogs;
        return TFAlt_DBLogDlg::Run(nullptr, request);
    }
    // Never reset between tests, so the check for 1 holds only while no other test in the run
    // reaches a login.
    int loginDialogs = 0;
};

// The text of a property grid row whose caption is given; "" when there is none.
QString GridValue(const QTableWidget *grid, const QString &caption)
{
    // Column 0 holds captions and column 1 values; the first row whose caption matches wins, and
    // rows with no caption item are skipped.
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0) && grid->item(r, 0)->text() == caption)
            return grid->item(r, 1)->text();
    return {};
}

// Item texts in row order; with selectedOnly only the selected ones, as the key field checks use.
QStringList Items(const QListWidget *list, bool selectedOnly)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        if (!selectedOnly || list->item(i)->isSelected())
            items << list->item(i)->text();
    return items;
}

} // namespace

class ProjectWindowsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::ProgramFolder> m_folder;
    std::unique_ptr<LoginDialogInteraction> m_ui;
    std::unique_ptr<TFDM_Compo> m_dm;
    std::unique_ptr<TFAlt_MainForm> m_main;
    // Set in initTestCase to the data folder, which the "files" alias points at and which holds
    // the copied dBASE files, the CSV file and the SQLite database.
    QString m_data; // the folder alias "files"

    // Index of the first question TakeErrors has not yet read; it only grows, since the
    // interaction lives for the whole run.
    std::size_t m_errorsSeen = 0;

    // 2 is the same project type that OpenProject writes as PT=2 for listings; the cast gives
    // nullptr for any other window class, which callers check.
    TFTorzsDBList *NewList() { return dynamic_cast<TFTorzsDBList *>(m_main->NewProject(2)); }
    // The error boxes shown since the last call.
    QStringList TakeErrors()
    {
        // Every question from m_errorsSeen on is passed over, but only error boxes are collected,
        // so each error is returned once and later calls see only newer ones.
        QStringList errors;
        const auto &asked = m_ui->Questions();
        for (; m_errorsSeen < asked.size(); ++m_errorsSeen)
            if (asked[m_errorsSeen].kind == core::MessageKind::Error)
                errors << QString::fromStdString(asked[m_errorsSeen].text);
        return errors;
    }
    // A project file of the type with the given descriptor lines, opened as a user opens it.
    template <class Window>
    Window *OpenProject(const QString &name, int pt, std::vector<std::string> lines)
    {
        // lines is a copy, so the caller's vector is untouched; e.g. TableSource lines become
        // "[ProjectType]", "PT=2", "[DbSource]", and so on.
        lines.insert(lines.begin(), {"[ProjectType]", "PT=" + std::to_string(pt)});
        const std::string path = m_folder->WriteProject(QStringLiteral("Projects/") + name, lines);
        // A refused open gives nullptr, as does a window of another class through the cast.
        if (!m_main->OpenFileGuarded(path))
            return nullptr;
        return dynamic_cast<Window *>(m_main->ActiveProject());
    }
    // The descriptor names both the section and the filter value; with "DbDest" the filter key
    // reads DbDestDBS_BDETFILTER, the same section naming the query test uses for its SQL and
    // filter text.
    static std::vector<std::string> TableSource(const std::string &alias, const std::string &table,
                                                const std::string &descriptor = "DbSource")
    {
        return {"[" + descriptor + "]",   "DBS_DBTYPE=1",
                "DBS_BDETALIAS=" + alias, "DBS_BDETNAME=" + table,
                "DBS_BDETNDXNAME=",       "DBS_BDETTYPE=2",
                "DBS_BDETUPDMODE=0",      "DBS_BDETAUREFRE=0",
                "DBS_BDETEXCL=0",         "DBS_BDETFILTER=" + descriptor + "DBS_BDETFILTER",
                "DBS_BDETFLTMODE1=0",     "DBS_BDETFLTMODE2=0"};
    }
    // Answers the paged dialog that the next command shows modally: fill does what the user
    // does on it, then OK or Cancel is clicked. A dialog left open by a failed check closes.
    static void Answer(TFPar_DBSourcing &dialog, std::function<void(TFPar_DBSourcing &)> fill,
                       bool ok = true)
    {
        // The zero-delay shot runs once the command's modal loop is running; the dialog is
        // captured by reference and fill by copy, so fill outlives the caller's argument.
        QTimer::singleShot(0, &dialog, [&dialog, fill, ok] {
            fill(dialog);
            QTest::mouseClick(Child<QAbstractButton>(dialog, ok ? "BtnOK" : "BtnCancel"),
                              Qt::LeftButton);
            // Without this second click a dialog kept open would hold the modal loop, and the
            // command, and with it the test, would never return.
            if (dialog.isVisible())
                QTest::mouseClick(Child<QAbstractButton>(dialog, "BtnCancel"), Qt::LeftButton);
        });
    }
    // The combo is dropped down as a user does before the index is set; a missing alias gives
    // index -1, which leaves no alias chosen.
    static void PickAlias(TFPar_DBSourcing &d, const char *combo, const QString &alias)
    {
        auto *box = Child<QComboBox>(d, combo);
        DropDown(d, combo);
        box->setCurrentIndex(box->findText(alias));
    }
    // The Table page comes first, then the alias, then the table, the order a user takes on the
    // page.
    static void PickTable(TFPar_DBSourcing &d, const QString &alias, const QString &table)
    {
        ClickPage(d, QStringLiteral("Table"));
        PickAlias(d, "CBoxAlias", alias);
        auto *tables = Child<QComboBox>(d, "CBoxTable");
        DropDown(d, "CBoxTable");
        tables->setCurrentIndex(tables->findText(table));
    }
    // The answer is armed before the trigger, because the trigger blocks in the dialog's modal run
    // until it is answered.
    void ChooseSource(TFInh_Torzs *w, std::function<void(TFPar_DBSourcing &)> fill)
    {
        Answer(m_dm->DBSourcing(), std::move(fill));
        w->ActSourceDB()->trigger();
    }
    static void ClickItem(QListWidget *list, const QString &text)
    {
        // A missing text fails the test here and returns before any click.
        const auto found = list->findItems(text, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        // The click goes to the viewport at the item's centre, so the selection changes through
        // the list's own mouse handling, as a user's click does.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(found.first()).center());
    }

private slots:
    void initTestCase()
    {
        m_folder = std::make_unique<test::ProgramFolder>();
        m_folder->CopyResources();
        m_data = QString::fromStdString(m_folder->Path("data"));
        std::filesystem::create_directories(m_data.toStdString());
        // The .cdx file is copied next to the table; the key field checks expect PAYMENTID, the
        // primary index field, to be chosen.
        for (const char *name : {"payments.dbf", "payments.cdx"})
            std::filesystem::copy_file(std::string(VELLUM_TEST_DATA) + "/dbf/" + name,
                                       m_data.toStdString() + "/" + name);
        QFile csv(m_data + QStringLiteral("/towns.csv"));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        // The blank third header and the IGNORED fourth test the rule that the schema ends at the
        // first blank name; the three data rows give the count of 3 expected after the CSV is
        // chosen.
        csv.write("ID;TOWN;;IGNORED\n1;Pécs;;\n2;Győr;;\n3;Eger;;\n");
        csv.close();

        engine::Alias lite{
            "lite", {{"DRIVER", "SQLITE"}, {"DATABASE", m_folder->Path("data/cities.sqlite")}}};
        {
            engine::SqliteConnection db(lite);
            db.Connect();
            db.Execute("CREATE TABLE cities (id INTEGER PRIMARY KEY, name TEXT, people INTEGER)");
            db.Execute("INSERT INTO cities VALUES (1, 'Budapest', 1700000), (2, 'Debrecen', "
                       "200000), (3, 'Szeged', 160000)");
        }
        engine::AliasStore aliases;
        // The aliases the tests pick by name in the dialogs: "files" for the folder, "lite" for
        // SQLite and "pg" only when a PostgreSQL server runs, which is why the PostgreSQL test
        // skips otherwise.
        aliases.Set(
            engine::Alias{"files", {{"DRIVER", "STANDARD"}, {"PATH", m_data.toStdString()}}});
        aliases.Set(lite);
        const auto &pg = engine::test::PostgresServer::Shared();
        if (pg.Available())
            aliases.Set(pg.ConnectionAlias("pg"));
        // Saved before the data module is created at the end of this method.
        aliases.Save(TFDM_Compo::AliasFileName());

        m_folder->settings.LoadLanguage(-1);
        InstallWindowTexts(m_folder->settings);
        SHSystem().LoadFromFile(m_folder->settings.Language().uiTextFile, false);
        // This interaction shows the real login dialog, so the PostgreSQL test can drive it.
        m_ui = std::make_unique<LoginDialogInteraction>();
        m_dm = std::make_unique<TFDM_Compo>(*m_ui, m_folder->settings,
                                            std::make_unique<core::MemorySecretStore>());
        RegisterProjectWindows(*m_dm);
    }
    void init()
    {
        m_main = std::make_unique<TFAlt_MainForm>(*m_ui, m_folder->settings);
        // m_main is read when the opener runs, so the lambda uses the main window of the current
        // test; opening a database file then goes through OpenDatabaseFile and the associate
        // dialog.
        m_main->DatabaseFileOpener = [this](const std::string &path) {
            return OpenDatabaseFile(*m_main, *m_dm, path);
        };
        m_main->show();
    }
    void cleanup()
    {
        // Clearing Modified lets the windows close without a save question, which no scripted
        // answer covers.
        for (auto *w : m_main->ProjectWindows())
            w->Modified = false;
        m_main.reset();
        // Objects queued for deletion are destroyed before the data module's connections close.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_dm->CloseConnections();
        // Any error box a test did not take fails the test here, so tests that expect an error
        // must take it themselves.
        QCOMPARE(TakeErrors(), QStringList{});
    }
    void openedProjectShowsItsSourceAndKeyFields()
    {
        auto *w = OpenProject<TFTorzsDBList>(QStringLiteral("pay.vpj"), 2,
                                             TableSource("files", "payments.dbf"));
        QVERIFY(w);
        QCOMPARE(GridValue(w->StrGrSdb(), QStringLiteral("Alias name:")), QStringLiteral("files"));
        QCOMPARE(GridValue(w->StrGrSdb(), QStringLiteral("Table name:")),
                 QStringLiteral("payments.dbf"));
        QCOMPARE(GridValue(w->StrGrSdb(), QStringLiteral("Data source:")), QStringLiteral("Table"));
        // The grid's first column is headed "Property".
        QCOMPARE(w->StrGrSdb()->horizontalHeaderItem(0)->text(), QStringLiteral("Property"));
        // The field of the table's primary index is chosen until the user chooses others.
        QCOMPARE(Items(w->LBoxSdbFields(), true), QStringList{QStringLiteral("PAYMENTID")});
        QVERIFY(Items(w->LBoxSdbFields(), false).size() > 3);
        QVERIFY(w->SourceDataset());
        // The listing shows the records read-only on its second page; it has no destination.
        QCOMPARE(w->FR_LxGridView()->MyDBSearchGrid()->model()->rowCount(),
                 static_cast<int>(w->SourceDataset()->RecordCount()));
        QVERIFY(w->FR_LxGridView()->GridReadonly());
        QVERIFY(w->TSFotorzs()->isTabVisible(1));
        QVERIFY(!w->ActDestDB()->isVisible());
        // Opening alone leaves the project unmodified.
        QVERIFY(!w->Modified);
    }
    void chosenKeyFieldsSurviveSavingAndReopening()
    {
        auto *w = OpenProject<TFTorzsDBList>(QStringLiteral("keys.vpj"), 2,
                                             TableSource("files", "payments.dbf"));
        QVERIFY(w);
        const std::string file = w->FileName;
        // Clicking adds PROJECTID to the already chosen PAYMENTID, as the reopened list shows, and
        // the change marks the project modified.
        ClickItem(w->LBoxSdbFields(), QStringLiteral("PROJECTID"));
        QVERIFY(w->Modified);
        // Saves to w->FileName, which was kept above because w is replaced after reopening.
        m_main->Action(QStringLiteral("Act_SaveProj"))->trigger();
        QVERIFY(!w->Modified);
        w->SubWindow()->close();
        // The closed window is destroyed before the check that no project window is left.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_main->ProjectWindows().empty());

        QVERIFY(m_main->OpenFileGuarded(file));
        w = dynamic_cast<TFTorzsDBList *>(m_main->ActiveProject());
        QVERIFY(w);
        QCOMPARE(Items(w->LBoxSdbFields(), true),
                 (QStringList{QStringLiteral("PAYMENTID"), QStringLiteral("PROJECTID")}));
        QVERIFY(w->SourceDataset());
    }
    void aMissingTableIsReportedAndTheWindowStillOpens()
    {
        auto *w = OpenProject<TFTorzsDBList>(QStringLiteral("gone.vpj"), 2,
                                             TableSource("files", "nothere.dbf"));
        QVERIFY(w);
        // Taking the error here keeps cleanup's check from failing; exactly one box names the
        // missing table.
        const QStringList errors = TakeErrors();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QStringLiteral("nothere")), qPrintable(errors[0]));
        // The grid still shows what the file names, though no dataset could be opened.
        QCOMPARE(GridValue(w->StrGrSdb(), QStringLiteral("Table name:")),
                 QStringLiteral("nothere.dbf"));
        QVERIFY(!w->SourceDataset());
        QCOMPARE(w->LBoxSdbFields()->count(), 0);
    }
    void aListingNeverOpensADestination()
    {
        std::vector<std::string> lines = TableSource("files", "payments.dbf");
        // The destination section is the same table under DbDest; the listing (PT=2) ignores it,
        // while the compare project (PT=1) opens it too.
        const auto dest = TableSource("files", "payments.dbf", "DbDest");
        lines.insert(lines.end(), dest.begin(), dest.end());
        auto *list = OpenProject<TFTorzsDBList>(QStringLiteral("nodest.vpj"), 2, lines);
        QVERIFY(list);
        QVERIFY(list->SourceDataset());
        QVERIFY(!list->DestinationDataset());
        // A compare project opens both.
        auto *compare = OpenProject<TFTorzsDBCompare>(QStringLiteral("both.vpj"), 1, lines);
        QVERIFY(compare);
        QVERIFY(compare->SourceDataset());
        QVERIFY(compare->DestinationDataset());
        // The destination key list also defaults to the primary index field.
        QCOMPARE(Items(compare->LBoxDdbFields(), true), QStringList{QStringLiteral("PAYMENTID")});
    }
    void aQueryWithAFilterShowsMemoCells()
    {
        // A query source: the SQL and filter values name the sections that follow, whose lines
        // hold the text.
        auto *w = OpenProject<TFTorzsDBList>(
            QStringLiteral("query.vpj"), 2,
            {"[DbSource]", "DBS_DBTYPE=2", "DBS_BDEQALIAS=lite", "DBS_BDEQSQL=DbSourceDBS_BDEQSQL",
             "DBS_BDEQUPDMODE=0", "DBS_BDEQAUREFRE=0", "DBS_BDEQREQLIVE=0",
             "DBS_BDEQFILTER=DbSourceDBS_BDEQFILTER", "DBS_BDEQFLTMODE1=0", "DBS_BDEQFLTMODE2=0",
             "[DbSourceDBS_BDEQSQL]", "select id, name", "from cities", "[DbSourceDBS_BDEQFILTER]",
             "id > 1"});
        QVERIFY(w);
        // Memo values show a placeholder in the grid instead of their text.
        QCOMPARE(GridValue(w->StrGrSdb(), QStringLiteral("SQL text:")),
                 QStringLiteral("<< Memo >>"));
        QCOMPARE(GridValue(w->StrGrSdb(), QStringLiteral("Filter string:")),
                 QStringLiteral("<< Memo >>"));
        // The hint of a memo cell shows its text.
        QTableWidget *grid = w->StrGrSdb();
        QString sqlHint;
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0)->text() == QStringLiteral("SQL text:"))
                sqlHint = grid->item(r, 1)->toolTip();
        // The tooltip joins the section's lines with a newline.
        QCOMPARE(sqlHint, QStringLiteral("select id, name\nfrom cities"));
        QVERIFY(w->SourceDataset());
        // The filter id > 1 leaves two of the three cities.
        QCOMPARE(w->FR_LxGridView()->MyDBSearchGrid()->model()->rowCount(), 2);
        // The field list follows the select list in order.
        QCOMPARE(Items(w->LBoxSdbFields(), false),
                 (QStringList{QStringLiteral("id"), QStringLiteral("name")}));
    }
    void requireTabShowsThePageFirst()
    {
        TFTorzsDBList *w = NewList();
        QVERIFY(w);
        QCOMPARE(w->TSFotorzs()->currentIndex(), 0);
        // RequireTab returns true when the tab is already current; otherwise it switches to it and
        // returns false, as the next two checks show.
        QVERIFY(w->RequireTab(0));
        QVERIFY(!w->RequireTab(1));
        QCOMPARE(w->TSFotorzs()->currentIndex(), 1);
        QVERIFY(w->FR_LxGridView()->isVisible());
        QVERIFY(w->RequireTab(1));
    }
    void aDbfOfAFolderAliasChosenInTheDialogAndReopened()
    {
        TFTorzsDBList *w = NewList();
        QVERIFY(w);
        ChooseSource(w, [](TFPar_DBSourcing &d) {
            PickTable(d, QStringLiteral("files"), QStringLiteral("payments.dbf"));
        });
        QCOMPARE(GridValue(w->StrGrSdb(), QStringLiteral("Data source:")), QStringLiteral("Table"));
        QCOMPARE(GridValue(w->StrGrSdb(), QStringLiteral("Alias name:")), QStringLiteral("files"));
        QCOMPARE(GridValue(w->StrGrSdb(), QStringLiteral("Table name:")),
                 QStringLiteral("payments.dbf"));
        QCOMPARE(Items(w->LBoxSdbFields(), true), QStringList{QStringLiteral("PAYMENTID")});
        QVERIFY(w->SourceDataset());
        QVERIFY(w->FR_LxGridView()->MyDBSearchGrid()->model()->rowCount() > 0);
        // Choosing a source in the dialog marks the project modified, so Save As below has
        // something to write.
        QVERIFY(w->Modified);

        const std::string file = m_folder->Path("Projects/chosen.vpj");
        // The scripted interaction answers the Save As file question with this path.
        m_ui->PushFile(file);
        m_main->Action(QStringLiteral("Act_SaveAsProj"))->trigger();
        w->SubWindow()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_main->OpenFileGuarded(file));
        w = dynamic_cast<TFTorzsDBList *>(m_main->ActiveProject());
        QVERIFY(w);
        QCOMPARE(GridValue(w->StrGrSdb(), QStringLiteral("Table name:")),
                 QStringLiteral("payments.dbf"));
        QCOMPARE(Items(w->LBoxSdbFields(), true), QStringList{QStringLiteral("PAYMENTID")});
        QVERIFY(w->SourceDataset());
    }
    void anSqliteTableAQueryWithAFilterAndACsvFileChosenInTheDialog()
    {
        TFTorzsDBList *w = NewList();
        QVERIFY(w);
        // Three sources in turn on one window, each replacing the last.
        ChooseSource(w, [](TFPar_DBSourcing &d) {
            PickTable(d, QStringLiteral("lite"), QStringLiteral("cities"));
        });
        // The SQLite table's primary key id is chosen by default.
        QCOMPARE(Items(w->LBoxSdbFields(), true), QStringList{QStringLiteral("id")});
        QCOMPARE(w->FR_LxGridView()->MyDBSearchGrid()->model()->rowCount(), 3);

        ChooseSource(w, [](TFPar_DBSourcing &d) {
            ClickPage(d, QStringLiteral("SQL query"));
            PickAlias(d, "CBoxQueryAlias", QStringLiteral("lite"));
            auto *sql = Child<QPlainTextEdit>(d, "MemoSQL");
            // Return between the two typed parts makes the SQL two lines in the memo.
            TypeInto(sql, QStringLiteral("select id, name"));
            QTest::keyClick(sql, Qt::Key_Return);
            QTest::keyClicks(sql, QStringLiteral("from cities"));
            TypeInto(Child<QLineEdit>(d, "EdQueryFilter"), QStringLiteral("id > 1"));
        });
        QCOMPARE(GridValue(w->StrGrSdb(), QStringLiteral("SQL text:")),
                 QStringLiteral("<< Memo >>"));
        QCOMPARE(GridValue(w->StrGrSdb(), QStringLiteral("Filter string:")),
                 QStringLiteral("<< Memo >>"));
        QCOMPARE(w->FR_LxGridView()->MyDBSearchGrid()->model()->rowCount(), 2);
        std::vector<std::string> filter;
        // The filter is stored as its own section, one line per line of text.
        w->ProjectHolder.ReadSection("DbSourceDBS_BDEQFILTER", filter);
        QCOMPARE(filter, std::vector<std::string>{"id > 1"});

        const QString csv = m_data + QStringLiteral("/towns.csv");
        ChooseSource(w, [csv](TFPar_DBSourcing &d) {
            ClickPage(d, QStringLiteral("Separated text"));
            TypeInto(Child<QLineEdit>(d, "EdTextFileName"), csv);
            // The separator is typed into the editable combo box, not picked from its list.
            TypeInto(Child<QComboBox>(d, "CBoxSeparator"), QStringLiteral(";"));
        });
        QCOMPARE(GridValue(w->StrGrSdb(), QStringLiteral("Text filename:")), csv);
        // Only the first two names are compared, so any further names in the list do not affect
        // the check.
        QCOMPARE(Items(w->LBoxSdbFields(), false).mid(0, 2),
                 (QStringList{QStringLiteral("ID"), QStringLiteral("TOWN")}));
        // The schema keeps the names up to the first blank one.
        std::vector<std::string> schema;
        w->ProjectHolder.ReadSection("DbSourceDBS_TCSVFLDSIZE", schema);
        // The schema section holds one NAME=value line per kept column, and none for the blank or
        // later ones.
        QCOMPARE(schema, (std::vector<std::string>{"ID=60", "TOWN=60"}));
        QCOMPARE(w->FR_LxGridView()->MyDBSearchGrid()->model()->rowCount(), 3);
    }
    void aNewSourceDropsOnlyItsOwnLoginAndKeyFields()
    {
        // A compare project with logins and chosen key fields on both sides, so the test can see
        // which side's entries a new source removes.
        std::vector<std::string> lines = TableSource("files", "payments.dbf");
        const auto dest = TableSource("files", "payments.dbf", "DbDest");
        lines.insert(lines.end(), dest.begin(), dest.end());
        lines.insert(lines.end(), {"[SDBLOGIN]", "USER_NAME=anna", "[DDBLOGIN]", "USER_NAME=bela",
                                   "[LBoxSdbFields]", "1", "[LBoxDdbFields]", "2"});
        auto *w = OpenProject<TFTorzsDBCompare>(QStringLiteral("logins.vpj"), 1, lines);
        QVERIFY(w);
        Answer(m_dm->DBSourcing(), [](TFPar_DBSourcing &d) {
            PickTable(d, QStringLiteral("lite"), QStringLiteral("cities"));
        });
        w->ActSourceDB()->trigger();
        // The new source removes the source side's login and key field sections only; the
        // destination side's user name, key list and table stay as they were.
        QVERIFY(!w->ProjectHolder.SectionExists("SDBLOGIN"));
        QVERIFY(!w->ProjectHolder.SectionExists("LBoxSdbFields"));
        QCOMPARE(w->ProjectHolder.ReadString("DDBLOGIN", "USER_NAME", ""), std::string("bela"));
        std::vector<std::string> keys;
        w->ProjectHolder.ReadSection("LBoxDdbFields", keys);
        QCOMPARE(keys, std::vector<std::string>{"2"});
        // With its key list gone, the new source falls back to its primary key id.
        QCOMPARE(Items(w->LBoxSdbFields(), true), QStringList{QStringLiteral("id")});
        QCOMPARE(w->ProjectHolder.ReadString("DbDest", "DBS_BDETNAME", ""),
                 std::string("payments.dbf"));
        // Cancelling the dialog changes nothing.
        const std::vector<std::string> before = w->ProjectHolder.Strings();
        Answer(
            m_dm->DBSourcing(),
            [](TFPar_DBSourcing &d) {
                PickTable(d, QStringLiteral("files"), QStringLiteral("payments.dbf"));
            },
            false);
        w->ActSourceDB()->trigger();
        QCOMPARE(w->ProjectHolder.Strings(), before);
    }
    void aPostgresSourceLogsInThroughTheLoginDialog()
    {
        const auto &pg = engine::test::PostgresServer::Shared();
        // The skip message says whether PostgreSQL is missing or gives the problem the server
        // helper reports.
        if (!pg.Available())
            QSKIP(pg.Missing() ? "PostgreSQL is not installed" : pg.Problem().c_str());
        try {
            // A separate session with the server's known user sets up the table, so the project
            // window's own connection still has to log in itself.
            engine::Session setup;
            setup.Aliases().Set(pg.ConnectionAlias("setup"));
            engine::SqlConnection &c =
                setup.ConnectAlias("setup", engine::test::PostgresServer::kUser,
                                   engine::test::PostgresServer::kPassword);
            c.Execute("DROP TABLE IF EXISTS towns");
            c.Execute("CREATE TABLE towns (code INTEGER PRIMARY KEY, name VARCHAR(20))");
            c.Execute("INSERT INTO towns VALUES (1, 'Pécs'), (2, 'Eger')");
        } catch (const std::exception &e) {
            // Any setup failure fails the test with the exception text.
            QFAIL(e.what());
        }
        // The login dialog answers when it shows.
        QTimer login;
        bool loggedIn = false;
        // A repeating timer polls for the login dialog, because it opens while the source dialog's
        // answer is being handled, at a moment not known in advance; loggedIn keeps it from
        // answering twice.
        connect(&login, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<TFAlt_DBLogDlg *>(QApplication::activeModalWidget());
            if (!dialog || loggedIn)
                return;
            loggedIn = true;
            TypeInto(Child<QLineEdit>(*dialog, "userName"),
                     QString::fromLatin1(engine::test::PostgresServer::kUser));
            TypeInto(Child<QLineEdit>(*dialog, "password"),
                     QString::fromLatin1(engine::test::PostgresServer::kPassword));
            dialog->accept();
        });
        login.start(20);
        TFTorzsDBList *w = NewList();
        ChooseSource(w, [](TFPar_DBSourcing &d) {
            PickTable(d, QStringLiteral("pg"), QStringLiteral("towns"));
        });
        login.stop();
        QVERIFY(loggedIn);
        // Exactly one login dialog showed for the one source choice.
        QCOMPARE(m_ui->loginDialogs, 1);
        QVERIFY(w->SourceDataset());
        QCOMPARE(w->FR_LxGridView()->MyDBSearchGrid()->model()->rowCount(), 2);
        QCOMPARE(Items(w->LBoxSdbFields(), true), QStringList{QStringLiteral("code")});
        // The user name is kept in the project; the password never is.
        QCOMPARE(w->ProjectHolder.ReadString("SDBLOGIN", "USER_NAME", ""),
                 std::string(engine::test::PostgresServer::kUser));
        QVERIFY(w->ProjectHolder.ReadString("SDBLOGIN", "PASSWORD", "").empty());
        // The first connect, without a login, is refused with the server's message.
        QCOMPARE(TakeErrors().size(), 1);
    }
    void aDatabaseFileOpensAsAListingThroughTheAssociateDialog()
    {
        // Any remembered choice for .dbf is forgotten first, so the associate dialog shows.
        core::ForgetPage(".dbf");
        // The associate dialog is driven by Answer like the source dialog, with the same buttons
        // and pages.
        TFAlt_AssocFileWnd &dialog = m_dm->AssocFileWnd();
        const std::string payments = m_data.toStdString() + "/payments.dbf";
        // Cancelled: nothing opens, nothing is remembered.
        Answer(
            dialog, [](TFPar_DBSourcing &) {}, false);
        // Cancelled, the open returns false.
        QVERIFY(!m_main->OpenFileGuarded(payments));
        QVERIFY(m_main->ProjectWindows().empty());
        QVERIFY(!core::StoredPage(".dbf"));

        Answer(dialog, [](TFPar_DBSourcing &d) {
            // The dialog arrives with the opened file's table already chosen.
            QCOMPARE(Child<QComboBox>(d, "CBoxTable")->currentText(),
                     QStringLiteral("payments.dbf"));
            ClickPage(d, QStringLiteral("Table"));
            // Checking CBoxDontShow makes the answer remembered: StoredPage then holds 1.
            Child<QCheckBox>(d, "CBoxDontShow")->click();
        });
        QVERIFY(m_main->OpenFileGuarded(payments));
        auto *w = dynamic_cast<TFTorzsDBList *>(m_main->ActiveProject());
        QVERIFY(w);
        QCOMPARE(core::StoredPage(".dbf"), std::optional<int>(1));
        QVERIFY(w->Modified);
        // The new listing opens on its second tab.
        QCOMPARE(w->TSFotorzs()->currentIndex(), 1);
        QVERIFY(w->SourceDataset());
        QVERIFY(w->FR_LxGridView()->MyDBSearchGrid()->model()->rowCount() > 0);

        // The answer is remembered: a dropped table file opens without the dialog.
        bool asked = false;
        QTimer watch;
        // The watch cancels the dialog if it ever shows and records that it did, so an unexpected
        // dialog fails the check below instead of blocking the drop.
        connect(&watch, &QTimer::timeout, this, [&] {
            if (dialog.isVisible()) {
                asked = true;
                QTest::mouseClick(Child<QAbstractButton>(dialog, "BtnCancel"), Qt::LeftButton);
            }
        });
        watch.start(20);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(m_data + QStringLiteral("/payments.dbf"))});
        // Drag enter and drop are sent directly to the main window, as a file dropped from outside
        // arrives; sendEvent handles each before returning.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(m_main.get(), &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(m_main.get(), &drop);
        watch.stop();
        QCOMPARE(TakeErrors(), QStringList{});
        QVERIFY(!asked);
        // The dropped file opens a second listing beside the first.
        QCOMPARE(m_main->ProjectWindows().size(), std::size_t(2));
        // The remembered answer is forgotten so later tests start without it.
        core::ForgetPage(".dbf");
    }
    void aTableDoubleClickedInTheFileSelectorOpensAListing()
    {
        // The same remembered value the associate test stores, so the double click opens a listing
        // without the dialog.
        core::StorePage(".dbf", 1);
        TFToolFileSelect selector(m_folder->settings, *m_ui);
        // The selector opens database files through the main window's guarded open.
        selector.OpenDatabaseFile = [this](const std::string &path) {
            return m_main->OpenFileGuarded(path);
        };
        selector.show();
        selector.UpdateActions();
        selector.GoToFolder(m_data);
        QListView *list = selector.FileList();
        // QTRY_VERIFY keeps processing events until the listing holds the file or its time runs
        // out.
        QTRY_VERIFY(selector.ListedFiles().contains(QStringLiteral("payments.dbf")));
        QVERIFY(selector.SelectFile(QStringLiteral("payments.dbf")));
        const QPoint at = list->visualRect(list->currentIndex()).center();
        // A click makes the item current, then the double click and a release follow, as the mouse
        // sends them.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        auto *w = dynamic_cast<TFTorzsDBList *>(m_main->ActiveProject());
        QVERIFY(w);
        QCOMPARE(GridValue(w->StrGrSdb(), QStringLiteral("Table name:")),
                 QStringLiteral("payments.dbf"));
        QVERIFY(w->SourceDataset());
        selector.close();
        core::ForgetPage(".dbf");
    }
    void cleanupTestCase()
    {
        // The data module was given *m_ui, so it is destroyed before the interaction, and the
        // folder, whose settings both use, goes last.
        m_dm.reset();
        m_ui.reset();
        m_folder.reset();
    }
};

// QTEST_MAIN runs initTestCase, then init, each test and cleanup in turn, then cleanupTestCase.
QTEST_MAIN(ProjectWindowsTest)
#include "project_windows_test.moc"
