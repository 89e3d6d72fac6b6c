// The SQL manager window on an SQLite alias and on a PostgreSQL alias (the test's own server),
// driven as a user does: the alias chosen in the data source dialog, its tables listed, one
// shown read-only, scripts run from the editor with their log, a failing statement named by
// its line, a long script stopped, the history, and an SQL definition saved as ".sqm", listed
// and opened again, without the password anywhere in the file, the log or the history; "User
// SQL open", deleting a definition, and the editor's text to a file and back. Field choose and
// database following reach other windows through the recent window list.
#include "core/holder_cipher.h"
#include "core/sql/sql_definition.h"
#include "engine/file_io.h"
#include "engine/sql/query_dataset.h"
#include "engine/sql/sql_connection.h"
#include "gui/active_window_tracker.h"
#include "gui/data_module.h"
#include "gui/datasources/db_sourcing_form.h"
#include "gui/editor/code_editor.h"
#include "gui/grids/db_grid_plus.h"
#include "gui/grids/fr_lx_grid.h"
#include "gui/grids/lx_db_search_grid.h"
#include "gui/options_form.h"
#include "gui/tools/sql_manager_form.h"
#include "gui_test_env.h"
#include "postgres_server.h"
#include "widget_driver.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <filesystem>

using namespace vellum;
using namespace vellum::gui;
using namespace vellum::gui::test;

class SqlManagerFormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<core::ScriptedInteraction> m_ui;
    std::unique_ptr<TFDM_Compo> m_dm;
    bool m_hasPostgres = false;

    static void SetUpCities(engine::SqlConnection &db)
    {
        db.Execute("DROP TABLE IF EXISTS cities");
        db.Execute("CREATE TABLE cities (id INTEGER PRIMARY KEY, name VARCHAR(40), people "
                   "INTEGER)");
        db.Execute("INSERT INTO cities VALUES (1, 'Budapest', 1700000), (2, 'Debrecen', 200000), "
                   "(3, 'Szeged', 160000)");
    }

    // Chooses the alias in the data source dialog that "Database open" shows.
    void OpenDatabase(TFToolSQLManager &w, const QString &alias)
    {
        TFPar_DBSourcing &dialog = m_dm->DBSourcing();
        QTimer::singleShot(0, &dialog, [&dialog, alias] {
            const CloseOnExit guard(dialog);
            QVERIFY(!Child<QPlainTextEdit>(dialog, "MemoSQL")->isEnabled()); // only the alias
            auto *box = Child<QComboBox>(dialog, "CBoxQueryAlias");
            DropDown(dialog, "CBoxQueryAlias");
            box->setCurrentIndex(box->findText(alias));
            QTest::mouseClick(Child<QAbstractButton>(dialog, "BtnOK"), Qt::LeftButton);
        });
        Click(w, "Act_DBaseOpen");
    }

    // A command as the user gives it: its toolbar button when it has one, else its menu entry.
    static void Click(TFToolSQLManager &w, const char *actionName)
    {
        QAction *action = w.Action(QString::fromLatin1(actionName));
        QVERIFY2(action, actionName);
        QVERIFY2(action->isEnabled(), actionName);
        for (QToolBar *bar : w.findChildren<QToolBar *>())
            if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action))) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        action->trigger();
    }

    static void ClickItem(QListWidget *list, const QString &text)
    {
        const auto found = list->findItems(text, Qt::MatchExactly);
        QVERIFY2(!found.isEmpty(), qPrintable(text + " in " + Items(list).join(',')));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(found.first()).center());
    }

    static QStringList Items(const QListWidget *list)
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        return items;
    }

    static void ClickTab(TFToolSQLManager &w, int index)
    {
        QTabBar *tabs = w.TSSQLMan();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        QCOMPARE(tabs->currentIndex(), index);
    }

    // Types the lines into the SQL editor, replacing its text.
    static void TypeScript(TFToolSQLManager &w, const QStringList &lines)
    {
        CodeEditor *editor = w.MemSQLText();
        editor->setFocus();
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(editor, Qt::Key_Return);
            // Letters beyond ASCII ("é", "ő") go as key events that carry the text only.
            for (const QChar ch : lines[i]) {
                if (ch.unicode() < 128)
                    QTest::keyClick(editor, ch.toLatin1());
                else
                    QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch),
                                        Qt::NoModifier);
            }
        }
        QCOMPARE(editor->PlainText(), lines.join(QLatin1Char('\n')));
    }

    static int GridRows(TFToolSQLManager &w)
    {
        return w.FR_LxSQLGrid()->MyDBSearchGrid()->model()->rowCount();
    }

    static QString Log(TFToolSQLManager &w) { return w.MemSQLError()->toPlainText(); }

private slots:
    void initTestCase()
    {
        m_folder = std::make_unique<ProgramFolder>();
        m_folder->CopyResources();
        m_folder->settings.LoadLanguage(-1);
        InstallWindowTexts(m_folder->settings);
        SHSystem().LoadFromFile(m_folder->settings.Language().uiTextFile, false);

        const std::string litePath = m_folder->Path("cities.sqlite");
        engine::Alias lite{"lite", {{"DRIVER", "SQLITE"}, {"DATABASE", litePath}}};
        {
            std::unique_ptr<engine::SqlConnection> db = engine::MakeConnection(lite);
            db->Connect();
            SetUpCities(*db);
            db->Execute(
                "CREATE TABLE events (id INTEGER PRIMARY KEY, title VARCHAR(20), held DATE)");
            db->Execute("INSERT INTO events VALUES (1, 'Fair', '2024-05-01'), (2, 'Market', "
                        "'2024-06-12'), (3, 'Concert', '2024-07-30')");
        }
        engine::AliasStore aliases;
        aliases.Set(lite);
        engine::test::PostgresServer &pg = engine::test::PostgresServer::Shared();
        m_hasPostgres = pg.Available();
        if (m_hasPostgres) {
            aliases.Set(pg.ConnectionAlias("pg"));
            engine::Alias admin = pg.ConnectionAlias("pg");
            admin.SetParam("USER NAME", engine::test::PostgresServer::kUser);
            admin.SetParam("PASSWORD", engine::test::PostgresServer::kPassword);
            std::unique_ptr<engine::SqlConnection> db = engine::MakeConnection(admin);
            db->Connect();
            SetUpCities(*db);
        }
        aliases.Save(TFDM_Compo::AliasFileName());
        m_ui = std::make_unique<core::ScriptedInteraction>();
        m_dm = std::make_unique<TFDM_Compo>(*m_ui, m_folder->settings,
                                            std::make_unique<core::MemorySecretStore>());
    }

    void cleanupTestCase()
    {
        if (m_dm)
            m_dm->CloseConnections();
    }

    // Field choose writes the selected result field into the string grid of the window used
    // last (a date between double quotes, a number without); database following moves the
    // data grid of a recently used window to the result's record by the follow fields.
    void fieldChooseAndDatabaseFollowing()
    {
        QWidget frame;
        auto *documents = new QMdiArea(&frame);
        ActiveWindowTracker tracker(frame, *documents);
        TFToolSQLManager w(*m_dm);
        w.SetTracker(&tracker);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        OpenDatabase(w, QStringLiteral("lite"));
        ClickItem(w.LBdbsql(), QStringLiteral("events"));
        QCOMPARE(GridRows(w), 3);
        TDBGridPlus *result = w.FR_LxSQLGrid()->MyDBSearchGrid();
        engine::Dataset &events = *w.UserQuery();

        auto other = std::make_unique<QWidget>();
        auto *strings = new QTableWidget(3, 3, other.get());
        other->show();
        other->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(other.get()));
        strings->setFocus();
        strings->setCurrentCell(1, 2);
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));

        const int heldColumn = 2;
        result->setFocus();
        result->setCurrentIndex(result->model()->index(1, heldColumn));
        QCOMPARE(QString::fromStdString(result->SelectedField()->FieldName()),
                 QStringLiteral("held"));
        const QString held = QString::fromStdString(events.FieldByName("held").EditText());
        QVERIFY(!held.isEmpty());
        Click(w, "Act_TBDBFieldChoose");
        QCOMPARE(strings->item(1, 2)->text(), QLatin1Char('"') + held + QLatin1Char('"'));
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        result->setCurrentIndex(result->model()->index(2, 0));
        Click(w, "Act_TBDBFieldChoose");
        QCOMPARE(strings->item(1, 2)->text(), QStringLiteral("3"));
        other.reset(); // gone windows are skipped from now on

        // A data grid over the same table in another window follows the result by "title".
        std::unique_ptr<engine::Dataset> table = m_dm->Session().OpenTable("lite", "events");
        QWidget follower;
        auto *grid = new TDBGridPlus(&follower);
        grid->SetDataset(table.get());
        follower.show();
        follower.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&follower));
        grid->setFocus();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        ClickTab(w, 2);
        QListWidget *fields = w.LBDBChooseFields();
        const QPoint titleAt =
            fields
                ->visualItemRect(
                    fields->findItems(QStringLiteral("title"), Qt::MatchExactly).first())
                .center();
        QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, titleAt);
        QTest::mouseDClick(fields->viewport(), Qt::LeftButton, {}, titleAt);
        Click(w, "Act_TBDBFollowing");
        QVERIFY(w.Action(QStringLiteral("Act_TBDBFollowing"))->isChecked());
        table->First();
        Click(w, "TorzsDataSetLast");
        QCOMPARE(table->FieldByName("title").EditText(), std::string("Concert"));
        Click(w, "TorzsDataSetPrior");
        QCOMPARE(table->FieldByName("title").EditText(), std::string("Market"));
        // Switched off, the grid stays where it is.
        Click(w, "Act_TBDBFollowing");
        Click(w, "TorzsDataSetFirst");
        QCOMPARE(table->FieldByName("title").EditText(), std::string("Market"));
        grid->SetDataset(nullptr);
    }

    // The editor's text saved to a script file and read back from it.
    void editorTextToAndFromAFile()
    {
        TFToolSQLManager w(*m_dm);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ClickTab(w, 1);
        TypeScript(
            w, {QStringLiteral("select 'Pécs'"), QStringLiteral(";"), QStringLiteral("select 2")});
        const std::string path = m_folder->Path("script.sql");
        m_ui->PushFile(path);
        Click(w, "Act_SQLEFileSave");
        QCOMPARE(engine::ReadWholeFile(path), std::string("select 'Pécs'\n;\nselect 2"));
        QCOMPARE(m_ui->FileChoices().back().defaultExt, std::string("sql"));
        TypeScript(w, {QStringLiteral("other")});
        m_ui->PushFile(path);
        Click(w, "Act_SQLEFileOpen");
        QCOMPARE(w.MemSQLText()->PlainText(), QStringLiteral("select 'Pécs'\n;\nselect 2"));
    }

    // "User SQL open" takes an alias and an SQL text, shows the result and keeps it as the
    // temporary definition; Delete removes a definition's file after a Yes.
    void userSqlOpenAndDelete()
    {
        TFToolSQLManager w(*m_dm);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TFPar_DBSourcing &dialog = m_dm->DBSourcing();
        QTimer::singleShot(0, &dialog, [&dialog] {
            const CloseOnExit guard(dialog);
            auto *box = Child<QComboBox>(dialog, "CBoxQueryAlias");
            DropDown(dialog, "CBoxQueryAlias");
            box->setCurrentIndex(box->findText(QStringLiteral("lite")));
            TypeInto(Child<QPlainTextEdit>(dialog, "MemoSQL"),
                     QStringLiteral("select title from events"));
            QTest::mouseClick(Child<QAbstractButton>(dialog, "BtnOK"), Qt::LeftButton);
        });
        Click(w, "Act_UserSQLOpen");
        QCOMPARE(w.Mode(), 1);
        const QString entry = QStringLiteral("vlm_tempsql - Vellum temporary SQL");
        QVERIFY2(Items(w.LBdbsql()).contains(entry), qPrintable(Items(w.LBdbsql()).join(',')));
        QCOMPARE(w.LBdbsql()->currentItem()->text(), entry);
        QCOMPARE(GridRows(w), 3);
        QCOMPARE(w.MemSQLText()->PlainText(), QStringLiteral("select title from events"));
        const std::string file = w.DefinitionFile();
        QVERIFY(engine::FileExists(file));

        m_ui->PushAnswer(core::Answer::No);
        Click(w, "Act_SQLFileDelete");
        QVERIFY(engine::FileExists(file));
        m_ui->PushAnswer(core::Answer::Yes);
        Click(w, "Act_SQLFileDelete");
        QVERIFY(!engine::FileExists(file));
        QVERIFY(!Items(w.LBdbsql()).contains(entry));
        m_ui->TakeTexts();
    }

    void listsRunsSavesAndReopens_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::newRow("SQLite") << QStringLiteral("lite");
        QTest::newRow("PostgreSQL") << QStringLiteral("pg");
    }

    void listsRunsSavesAndReopens()
    {
        QFETCH(QString, alias);
        const bool postgres = alias == QLatin1String("pg");
        if (postgres && !m_hasPostgres) {
            if (engine::test::PostgresServer::Shared().Missing())
                QSKIP("PostgreSQL is not installed");
            QFAIL(engine::test::PostgresServer::Shared().Problem().c_str());
        }
        const std::string password = engine::test::PostgresServer::kPassword;
        if (postgres) // the login dialog's answer for the first connect
            m_ui->PushLogin(core::LoginAnswer{engine::test::PostgresServer::kUser, password, true});

        TFToolSQLManager w(*m_dm);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.TSSQLMan()->tabText(1), QStringLiteral("Editor"));

        // The alias's tables are listed; one is shown read-only in the grid.
        OpenDatabase(w, alias);
        QCOMPARE(w.Mode(), 0);
        if (postgres) // the password was given in the login dialog, so it was there to leak
            QCOMPARE(m_ui->LoginRequests().size(), std::size_t{1});
        QVERIFY2(Items(w.LBdbsql()).contains(QStringLiteral("cities")),
                 qPrintable(Items(w.LBdbsql()).join(',')));
        ClickItem(w.LBdbsql(), QStringLiteral("cities"));
        QCOMPARE(GridRows(w), 3);
        QVERIFY(w.FR_LxSQLGrid()->GridReadonly());
        QVERIFY(w.UserQuery() && !w.UserQuery()->Live());
        QCOMPARE(w.EditTblShortName()->text(), QStringLiteral("cities"));
        QCOMPARE(
            Items(w.LBDBChooseFields()),
            (QStringList{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("people")}));

        // A script of three statements: each is logged with its time.
        ClickTab(w, 1);
        TypeScript(w, {QStringLiteral("insert into cities values (4, 'Pécs', 140000)"),
                       QStringLiteral(";"),
                       QStringLiteral("update cities set people = people + 1 where id = 4"),
                       QStringLiteral(";"), QStringLiteral("delete from cities where id = 1")});
        Click(w, "Act_SQLEsqlBatchrun");
        QString log = Log(w);
        for (const char *expected :
             {"insert into cities values (4, 'Pécs', 140000)\nExecute time 0. row : ",
              "update cities set people = people + 1 where id = 4\nExecute time 2. row : ",
              "delete from cities where id = 1\nExecute time 4. row : "})
            QVERIFY2(log.contains(QString::fromUtf8(expected)), qPrintable(log));
        QCOMPARE(log.count(QStringLiteral("--------------------")), 3);
        QVERIFY(!w.RunProgress()->isVisible());

        // A long script shows its progress and stops between two statements on Stop.
        QStringList inserts;
        for (int i = 0; i < 200; ++i)
            inserts << QStringLiteral("insert into cities values (%1, 'Town %1', 1)").arg(100 + i)
                    << QStringLiteral(";");
        w.MemSQLText()->SetPlainText(inserts.join(QLatin1Char('\n')));
        QTimer::singleShot(0, &w, [&w] {
            QVERIFY(w.RunProgress()->isVisible());
            QCOMPARE(w.RunProgress()->maximum(), 200);
            QVERIFY(!w.Action(QStringLiteral("Act_SQLEsqlexec"))->isEnabled());
            QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("BtnSQLStop")),
                              Qt::LeftButton);
        });
        Click(w, "Act_SQLEsqlBatchrun");
        QVERIFY2(Log(w).endsWith(QStringLiteral("Stopped before line 3.")), qPrintable(Log(w)));
        QVERIFY(!w.RunProgress()->isVisible());
        TypeScript(w, {QStringLiteral("delete from cities where id >= 100")});
        Click(w, "Act_SQLEsqlexec");

        // Five statements, the fourth fails: it is named with its line, the three before stay,
        // the fifth never runs.
        TypeScript(
            w, {QStringLiteral("insert into cities values (5, 'Győr', 130000)"),
                QStringLiteral(";"), QStringLiteral("insert into cities values (6, 'Eger', 50000)"),
                QStringLiteral(";"), QStringLiteral("update cities set people = 1 where id = 6"),
                QStringLiteral(";"), QStringLiteral("// the table is misspelt"),
                QStringLiteral("insert into citys values (7, 'Vác', 33000)"), QStringLiteral(";"),
                QStringLiteral("delete from cities")});
        Click(w, "Act_SQLEsqlBatchrun");
        log = Log(w);
        QVERIFY2(log.contains(QStringLiteral("Error SQL in line: 8\n"
                                             "insert into citys values (7, 'Vác', 33000)\n")),
                 qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("citys")), qPrintable(log));
        ClickTab(w, 0);
        ClickItem(w.LBdbsql(), QStringLiteral("cities"));
        QCOMPARE(GridRows(w), 5); // 2, 3, 4, 5, 6: the delete behind the error never ran

        // Execute runs the first statement only; the history recalls the texts executed.
        ClickTab(w, 1);
        TypeScript(w, {QStringLiteral("update cities set name = 'Pest' where id = 2"),
                       QStringLiteral(";"), QStringLiteral("delete from cities")});
        Click(w, "Act_SQLEsqlexec");
        TypeScript(w, {QStringLiteral("update cities set people = 0 where id = 3")});
        Click(w, "Act_SQLEsqlexec");
        TypeScript(w, {QStringLiteral("select 1")});
        Click(w, "Act_SQLEsqlprev");
        QCOMPARE(w.MemSQLText()->PlainText(),
                 QStringLiteral("update cities set people = 0 where id = 3"));
        Click(w, "Act_SQLEsqlprev");
        QCOMPARE(w.MemSQLText()->PlainText(), QStringLiteral("delete from cities"));
        Click(w, "Act_SQLEsqlprev");
        QCOMPARE(w.MemSQLText()->PlainText(),
                 QStringLiteral("update cities set name = 'Pest' where id = 2"));
        Click(w, "Act_SQLEsqlnext");
        QCOMPARE(w.MemSQLText()->PlainText(), QStringLiteral("delete from cities"));

        // Open makes the first statement the result; it is saved as a definition.
        TypeScript(w, {QStringLiteral("select id, name"), QStringLiteral("from cities"),
                       QStringLiteral("where people > 135000")});
        Click(w, "Act_SQLEsqlopen");
        QCOMPARE(GridRows(w), 2); // Pest and Pécs
        ClickTab(w, 2);
        TypeInto(w.EditTblShortName(), QStringLiteral("big_") + alias);
        TypeInto(w.EditTblLangName(), QStringLiteral("Big cities"));
        // A double click on a field of the result adds it to the follow fields.
        QListWidget *fields = w.LBDBChooseFields();
        const QPoint nameAt = fields->visualItemRect(fields->item(1)).center();
        QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, nameAt);
        QTest::mouseDClick(fields->viewport(), Qt::LeftButton, {}, nameAt);
        QCOMPARE(Items(w.LBFollowFields()), QStringList{QStringLiteral("name")});
        Click(w, "Act_SQLFileSave"); // no file yet: saved as new
        const std::string file = w.DefinitionFile();
        QVERIFY(engine::FileExists(file));
        QCOMPARE(QString::fromStdString(file),
                 QString::fromStdString(m_folder->Path("SQLManFiles/big_")) + alias +
                     QStringLiteral(".sqm"));
        QCOMPARE(w.Mode(), 1);
        const QString entry = QStringLiteral("big_") + alias + QStringLiteral(" - Big cities");
        QVERIFY2(Items(w.LBdbsql()).contains(entry), qPrintable(Items(w.LBdbsql()).join(',')));

        // The file is encrypted and holds no password; nor do the log and the history.
        const std::string bytes = engine::ReadWholeFile(file);
        const std::string plain = core::DecryptHolderBytes(bytes, core::HolderFileKey());
        QVERIFY2(plain.find("where people > 135000") != std::string::npos, plain.c_str());
        QVERIFY(bytes.find("people") == std::string::npos);
        for (const std::string &text : {plain, Log(w).toStdString()})
            QVERIFY2(text.find(password) == std::string::npos &&
                         text.find("PASSWORD") == std::string::npos,
                     text.c_str());
        for (const std::string &line : w.Run().History().Lines())
            QVERIFY(line.find(password) == std::string::npos);

        // Save as new over an existing file asks first and overwrites only on Yes.
        ClickTab(w, 2);
        TypeInto(w.EditTblLangName(), QStringLiteral("Large cities"));
        m_ui->TakeTexts();
        m_ui->PushAnswer(core::Answer::No);
        Click(w, "Act_SQLSaveAsNew");
        const std::vector<std::string> asked = m_ui->TakeTexts();
        QCOMPARE(asked.size(), std::size_t{1});
        QVERIFY2(asked[0].starts_with("File is exists!\r\nOverwrite " + file), asked[0].c_str());
        QCOMPARE(engine::ReadWholeFile(file), bytes);
        m_ui->PushAnswer(core::Answer::Yes);
        Click(w, "Act_SQLSaveAsNew");
        QVERIFY(engine::ReadWholeFile(file) != bytes);
        QCOMPARE(m_ui->TakeTexts().size(), std::size_t{1});
        TypeInto(w.EditTblLangName(), QStringLiteral("Big cities"));
        Click(w, "Act_SQLFileSave"); // the file is there: saved without a question
        const std::vector<std::string> shown = m_ui->TakeTexts();
        QVERIFY2(shown.empty(), shown.empty() ? "" : shown[0].c_str());

        // A new window lists the definition and opens it again.
        TFToolSQLManager again(*m_dm);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        again.CBdbtypes()->setFocus();
        QTest::keyClick(again.CBdbtypes(), Qt::Key_End); // the saved SQL definitions
        QCOMPARE(again.Mode(), 1);
        ClickItem(again.LBdbsql(), entry);
        QCOMPARE(GridRows(again), 2);
        QCOMPARE(again.MemSQLText()->PlainText(),
                 QStringLiteral("select id, name\nfrom cities\nwhere people > 135000"));
        QCOMPARE(again.EditTblLangName()->text(), QStringLiteral("Big cities"));
        QCOMPARE(again.EditTblShortName()->text(), QStringLiteral("big_") + alias);
        QCOMPARE(Items(again.LBFollowFields()), QStringList{QStringLiteral("name")});
        QVERIFY(again.FR_LxSQLGrid()->GridReadonly());
    }
};

QTEST_MAIN(SqlManagerFormTest)
#include "sql_manager_form_test.moc"
