// Screenshots for checking the look by eye: the main window with an open project and a tool
// window, the preferences dialog in both languages and two schemes, the file selector and the
// "Associate other files" dialog, a project's data source page, the data source dialog's pages,
// the compare window stepping and showing its result, the import/export window's pages, a run
// and the function tester, the SQL manager with a result and with a script's log, the fast
// report builder with its preview, the SDF creator with its ruler, the barcode selector with
// scanned codes, and the script editor paused at a breakpoint, in both languages, written as
// PNGs to $VELLUM_SCREENSHOT_DIR. Runs under Xvfb; skipped without it.
#include "core/barcode/bar_code_settings.h"
#include "core/datasources/data_source_keys.h"
#include "core/datasources/secret_store.h"
#include "core/encrypted_files.h"
#include "core/scripted_interaction.h"
#include "engine/alias_store.h"
#include "engine/dbf/dbf_dataset.h"
#include "engine/dbf/dbf_table.h"
#include "engine/sql/query_dataset.h"
#include "engine/sql/sqlite_connection.h"
#include "gui/data_module.h"
#include "gui/datasources/db_sourcing_form.h"
#include "gui/editor/code_editor.h"
#include "gui/editor/ide_editor.h"
#include "gui/grids/fr_grid_plus.h"
#include "gui/grids/fr_lx_grid.h"
#include "gui/grids/lx_db_search_grid.h"
#include "gui/listing/dupl_rec_form.h"
#include "gui/listing/filter_fields_form.h"
#include "gui/listing/find_fields_form.h"
#include "gui/listing/sort_table_form.h"
#include "gui/lx_status_bar.h"
#include "gui/main_form.h"
#include "gui/mdi_child_form.h"
#include "gui/message_translator.h"
#include "gui/options_form.h"
#include "gui/projects/func_tester_form.h"
#include "gui/projects/project_classes.h"
#include "gui/projects/torzs_db_compare.h"
#include "gui/projects/torzs_db_impexp.h"
#include "gui/projects/torzs_db_list.h"
#include "gui/projects/torzs_sdf_creator.h"
#include "gui/reports/grid_report_form.h"
#include "gui/reports/report_preview.h"
#include "gui/shell/assoc_files_form.h"
#include "gui/shell/file_selector_form.h"
#include "gui/tool_form.h"
#include "gui/tools/bar_code_scaner.h"
#include "gui/tools/barcode_sel_form.h"
#include "gui/tools/db_alias_drop_form.h"
#include "gui/tools/db_info_form.h"
#include "gui/tools/prop_editor_form.h"
#include "gui/tools/sql_manager_form.h"
#include "gui/tools/wnd_browser_form.h"
#include "gui_test_env.h"
#include "pseudo_terminal.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace vellum;
using namespace vellum::gui;

// A minimal tool window: the base class supplies the frame and ClientArea(), and the constructor
// only fills that area with a three-entry list, so the unrolled and rolled-up shots have something
// to show.
class TFToolSample : public TFInh_ToolForm {
    Q_OBJECT
public:
    explicit TFToolSample(core::Settings &settings) : TFInh_ToolForm(settings)
    {
        setWindowTitle(QStringLiteral("SQL manager"));
        // Both the layout and the list are parented to ClientArea(), so the tool window's widget
        // tree owns them and they need no deleting here.
        auto *layout = new QVBoxLayout(ClientArea());
        auto *list = new QListWidget(ClientArea());
        list->addItems({QStringLiteral("Customers by town"), QStringLiteral("Open invoices"),
                        QStringLiteral("Stock below minimum")});
        layout->addWidget(list);
    }
};

// Each slot builds its own program folder, drives its windows into the state to be pictured and
// writes PNGs through Save into m_out. initTestCase fills m_out before any slot runs. Slots that
// make a data module end each pass by clearing the component text loader, and some end by calling
// RegisterPlainProjectWindows again.
class ScreenshotsTest : public QObject {
    Q_OBJECT

private:
    // Folder every PNG is written to; set once in initTestCase and afterwards only read through
    // filePath.
    QDir m_out;

    // Writes one screenshot of w to m_out under name. It waits until the window is exposed and
    // lets 200 ms of events pass so pending paints and layouts settle. It then grabs the window
    // from the screen by its native id and checks that the file was written and holds more than
    // 1000 bytes. The QVERIFY macros return only from Save, so a failed shot is recorded as a test
    // failure while the calling slot carries on with its next steps.
    void Save(QWidget &w, const QString &name)
    {
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(200);
        // Grabbing the screen area of the native window, rather than rendering the widget,
        // captures what the X server shows, so the window has to be mapped and exposed; that is
        // why the exposure wait comes first.
        const QPixmap shot = w.screen()->grabWindow(w.winId());
        const QString file = m_out.filePath(name);
        QVERIFY2(shot.save(file), qPrintable(file));
        // The size floor rejects files too small to hold a real picture of a window.
        QVERIFY(QFileInfo(file).size() > 1000);
        qInfo("wrote %s", qPrintable(file));
    }

    // The folder's language in force for the windows made next: component texts and messages.
    static void InstallLanguage(test::ProgramFolder &folder, MessageTranslator &messages)
    {
        // Order matters: the window texts and the message file are both taken from the language
        // that LoadLanguage has just put into the settings, so calling them first would install
        // the previous language.
        folder.settings.LoadLanguage(-1);
        InstallWindowTexts(folder.settings);
        messages.Switch(MessageFileOf(folder.settings.Language()));
    }

private slots:
    // Runs once before any slot. The plain project window registration is made even when the run
    // is then skipped; a QSKIP in initTestCase skips every slot, since none of them can grab a
    // screen without the xcb platform.
    void initTestCase()
    {
        test::RegisterPlainProjectWindows();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("screenshots need an X server (Xvfb)");
        // The output folder is the first non-empty of VELLUM_SCREENSHOT_DIR,
        // VELLUM_SCREENSHOT_DEFAULT_DIR and a screenshots folder under the working directory.
        // mkpath creates it with any parents it lacks, and the run fails here if it cannot.
        QString dir = qEnvironmentVariable("VELLUM_SCREENSHOT_DIR");
        if (dir.isEmpty())
            dir = qEnvironmentVariable("VELLUM_SCREENSHOT_DEFAULT_DIR");
        if (dir.isEmpty())
            dir = QDir::current().filePath(QStringLiteral("screenshots"));
        QVERIFY(QDir().mkpath(dir));
        m_out = QDir(dir);
    }

    // Pictures the main window tiled with projects open, then a tool window unrolled and rolled
    // up, all on the same folder settings.
    void mainWindowWithAProjectAndAToolWindow()
    {
        test::ProgramFolder folder;
        core::ScriptedInteraction ui;
        // The project file is written first and passed through SetStartupFiles before show(), so
        // it is in place before the form appears.
        const std::string project = folder.WriteProject(QStringLiteral("Projects/customers.vpj"),
                                                        {"[ProjectType]", "PT = 0"});
        TFAlt_MainForm main(ui, folder.settings);
        main.SetStartupFiles({project});
        main.resize(1100, 700);
        main.show();
        main.NewProject(1);
        main.URStatusBar()->showMessage(QStringLiteral("Open|Opens a project file"));
        // Vertical tiling is triggered only after the new project has been added, so it lays out
        // every project window present at that point.
        main.Action(QStringLiteral("Act_TileVert"))->trigger();
        Save(main, QStringLiteral("main_window.png"));

        // The tool window is built on the same settings object as the main form and placed at a
        // fixed geometry, so both its shots have the same size and position.
        TFToolSample tool(folder.settings);
        tool.setGeometry(200, 200, 280, 260);
        tool.show();
        Save(tool, QStringLiteral("tool_window.png"));
        // The rolled-up shot uses the same window and geometry as the one before it, so the two
        // pictures differ only in that state.
        tool.SetRolledUp(true);
        Save(tool, QStringLiteral("tool_window_rolled_up.png"));
        tool.close();
        // Every project window is marked unmodified and OPT_AskOnExit is written before main is
        // destroyed at the end of the slot, so the teardown runs with those values in place.
        for (auto *w : main.ProjectWindows())
            w->Modified = false;
        folder.SetOption("OPT_AskOnExit", "1");
    }

    // The data source page of a compare project: a dBASE table of a folder alias against an
    // SQLite query with a filter; the key fields chosen.
    void projectDataSourcePageInBothLanguages()
    {
        // Each pass builds a fresh program folder, so the English pass (0, suffix en) and the
        // Hungarian pass (1, suffix hu) share no settings, aliases or files.
        for (int language : {0, 1}) {
            test::ProgramFolder folder;
            folder.CopyResources();
            folder.SetOption("OPT_Lang", std::to_string(language));
            MessageTranslator messages;
            InstallLanguage(folder, messages);
            // The payments table and its index are copied from the test data into a Data folder
            // that serves both as the Accounts alias path and as the place of the Sales SQLite
            // file.
            const std::string data = folder.Path("Data");
            QDir().mkpath(QString::fromStdString(data));
            for (const char *name : {"payments.dbf", "payments.cdx"})
                QFile::copy(QStringLiteral(VELLUM_TEST_DATA "/dbf/") + QLatin1String(name),
                            QString::fromStdString(data + "/" + name));
            {
                // The database is created inside its own block, so this connection object is
                // destroyed before the aliases are saved and the project opens the same file.
                engine::SqliteConnection db(engine::Alias{
                    "Sales", {{"DRIVER", "SQLITE"}, {"DATABASE", data + "/sales.sqlite"}}});
                db.Connect();
                db.Execute("CREATE TABLE payments (paymentid INTEGER PRIMARY KEY, projectid "
                           "INTEGER, amount NUMERIC, paid DATE)");
            }
            // Both aliases are saved to TFDM_Compo's alias file before the data module and the
            // main form are constructed, so anything they read from that file already holds
            // Accounts and Sales.
            engine::AliasStore aliases;
            aliases.Set(engine::Alias{"Accounts", {{"DRIVER", "STANDARD"}, {"PATH", data}}});
            aliases.Set(engine::Alias{
                "Sales", {{"DRIVER", "SQLITE"}, {"DATABASE", data + "/sales.sqlite"}}});
            aliases.Save(TFDM_Compo::AliasFileName());
            core::ScriptedInteraction ui;
            // The options dialog is prepared but not shown here; the slots use such an object only
            // to call ApplyTo on the windows they picture.
            TFPar_Options options(folder.settings, ui);
            options.Prepare();
            TFDM_Compo dm(ui, folder.settings, std::make_unique<core::MemorySecretStore>());
            // Project windows are registered against this pass's dm; after the loop
            // RegisterPlainProjectWindows, the same call initTestCase makes, is run again, because
            // dm is gone by then.
            RegisterProjectWindows(dm);
            // A type 1 project. The destination query's SQL and filter are given as the names of
            // sections, DbDestDBS_BDEQSQL and DbDestDBS_BDEQFILTER, and those sections follow
            // further down in the same file. [LBoxDdbFields] holds the entries 0 and 1.
            const std::string project =
                folder.WriteProject(QStringLiteral("Projects/payments.vpj"),
                                    {"[ProjectType]",
                                     "PT=1",
                                     "[DbSource]",
                                     "DBS_DBTYPE=1",
                                     "DBS_BDETALIAS=Accounts",
                                     "DBS_BDETNAME=payments.dbf",
                                     "DBS_BDETNDXNAME=",
                                     "DBS_BDETTYPE=1",
                                     "DBS_BDETUPDMODE=0",
                                     "DBS_BDETAUREFRE=1",
                                     "DBS_BDETEXCL=0",
                                     "DBS_BDETFILTER=DbSourceDBS_BDETFILTER",
                                     "DBS_BDETFLTMODE1=1",
                                     "DBS_BDETFLTMODE2=0",
                                     "[DbDest]",
                                     "DBS_DBTYPE=2",
                                     "DBS_BDEQALIAS=Sales",
                                     "DBS_BDEQSQL=DbDestDBS_BDEQSQL",
                                     "DBS_BDEQUPDMODE=1",
                                     "DBS_BDEQAUREFRE=0",
                                     "DBS_BDEQREQLIVE=1",
                                     "DBS_BDEQFILTER=DbDestDBS_BDEQFILTER",
                                     "DBS_BDEQFLTMODE1=0",
                                     "DBS_BDEQFLTMODE2=0",
                                     "[DbDestDBS_BDEQSQL]",
                                     "select paymentid, projectid, amount, paid",
                                     "from payments",
                                     "[DbDestDBS_BDEQFILTER]",
                                     "amount > 0",
                                     "[LBoxDdbFields]",
                                     "0",
                                     "1"});
            // The main form is built after the data module and the registration, and its component
            // texts are loaded before show(), so its first paint already uses the pass's language.
            TFAlt_MainForm main(ui, folder.settings);
            TFInh_SaveForm::LoadTextsOf(main);
            main.resize(1100, 720);
            main.show();
            // OpenFileGuarded reports whether the project opened; if it did not, the slot fails
            // here instead of saving a picture of an empty main form.
            QVERIFY(main.OpenFileGuarded(project));
            Save(main, QStringLiteral("project_data_sources_%1.png")
                           .arg(QLatin1String(language ? "hu" : "en")));
            for (auto *w : main.ProjectWindows())
                w->Modified = false;
            folder.SetOption("OPT_AskOnExit", "1");
            main.close();
            // The component text loader is a class-wide setting of TFInh_SaveForm. It is cleared
            // at the end of each pass, so the next pass, or the next slot, starts without this
            // pass's language.
            TFInh_SaveForm::SetComponentTextLoader(nullptr);
        }
        test::RegisterPlainProjectWindows();
    }

    // A listing window on a dBASE table, with its four tool windows: sort, filter, find and
    // replace, duplicate removal.
    void listingWindowAndItsToolWindowsInBothLanguages()
    {
        for (int language : {0, 1}) {
            const QString suffix = QLatin1String(language ? "hu" : "en");
            test::ProgramFolder folder;
            folder.CopyResources();
            folder.SetOption("OPT_Lang", std::to_string(language));
            MessageTranslator messages;
            InstallLanguage(folder, messages);
            const std::string table = folder.Path("customers.dbf");
            // A dBASE III table with four fields; BALANCE is numeric, ten wide with two decimals,
            // and the last argument is passed through to the table unchanged.
            engine::DbfTable::Create(
                table, engine::DbfFlavor::DBase3,
                {{"NAME", 'C', 24}, {"CITY", 'C', 16}, {"PHONE", 'C', 16}, {"BALANCE", 'N', 10, 2}},
                1250);
            {
                // The dataset lives only in this block, so the rows are appended and posted
                // through an object that is gone before the project opens the same file.
                engine::DbfDataset ds;
                ds.SetFileName(table);
                ds.Open();
                // The last two rows are identical, giving the duplicate removal window a pair to
                // find. Three rows are in Leeds, and one row has a negative balance.
                const struct {
                    const char *name, *city, *phone;
                    double balance;
                } rows[] = {{"Abbot, Frances", "Leeds", "+44 113 496 0000", 120.5},
                            {"Baker, Tamás", "Győr", "+36 96 555 0101", -40},
                            {"Kovács, Éva", "Szeged", "+36 62 555 0102", 310.75},
                            {"O'Brien, Sean", "Cork", "+353 21 496 0003", 0},
                            {"Smith, Anna", "Leeds", "+44 113 496 0004", 88},
                            {"Smith, Anna", "Leeds", "+44 113 496 0004", 88}};
                for (const auto &r : rows) {
                    ds.Append();
                    ds.FieldByName("NAME").SetAsString(r.name);
                    ds.FieldByName("CITY").SetAsString(r.city);
                    ds.FieldByName("PHONE").SetAsString(r.phone);
                    ds.FieldByName("BALANCE").SetAsFloat(r.balance);
                    ds.Post();
                }
            }
            core::ScriptedInteraction ui;
            TFPar_Options options(folder.settings, ui);
            options.Prepare();
            TFDM_Compo dm(ui, folder.settings, std::make_unique<core::MemorySecretStore>());
            RegisterProjectWindows(dm);
            // A type 2 project whose DbSource alias is the program folder's path itself, with
            // customers.dbf as the table; [LBoxSdbFields] holds the entries 0 and 1.
            const std::string project = folder.WriteProject(
                QStringLiteral("Projects/customers.vpj"),
                {"[ProjectType]", "PT=2", "[DbSource]", "DBS_DBTYPE=1",
                 "DBS_BDETALIAS=" + folder.Path(), "DBS_BDETNAME=customers.dbf",
                 "DBS_BDETNDXNAME=", "DBS_BDETTYPE=1", "DBS_BDETUPDMODE=0", "DBS_BDETAUREFRE=0",
                 "DBS_BDETEXCL=0", "DBS_BDETFILTER=DbSourceDBS_BDETFILTER", "DBS_BDETFLTMODE1=0",
                 "DBS_BDETFLTMODE2=0", "[LBoxSdbFields]", "0", "1"});
            TFAlt_MainForm main(ui, folder.settings);
            TFInh_SaveForm::LoadTextsOf(main);
            main.resize(1100, 640);
            main.show();
            QVERIFY(main.OpenFileGuarded(project));
            // dynamic_cast checks that the active project window is a listing; a null result fails
            // the slot before any member of it is used.
            auto *list = dynamic_cast<TFTorzsDBList *>(main.ActiveProject());
            QVERIFY(list);
            // Page 1 of the project's tab set is shown before the grid gets the focus, so the
            // listing shot is of that page.
            list->TSFotorzs()->setCurrentIndex(1);
            TDBGridPlus *grid = list->FR_LxGridView()->MyDBSearchGrid();
            grid->setFocus();
            // Model row 2 is the third appended record, the first whose NAME and CITY both hold
            // accented letters.
            grid->setCurrentIndex(grid->model()->index(2, 0));
            grid->setColumnWidth(0, 180);
            Save(main, QStringLiteral("listing_window_%1.png").arg(suffix));

            // The sort window comes from the data module and is prepared on the listing's source
            // dataset. CITY and then NAME are added in that order; row 1 of the sort order list,
            // NAME, is then made current and BtnSortOrder clicked, so the shot shows that entry
            // after its order button has acted.
            TFAlt_SortTable &sort = dm.SortTable();
            sort.Prepare(*list->SourceDataset(), {});
            options.ApplyTo(sort);
            sort.move(150, 120);
            sort.show();
            for (const char *field : {"CITY", "NAME"}) {
                // The field has to be in the list: taking [0] from an empty findItems result is
                // out of range.
                sort.lbFields()->setCurrentItem(
                    sort.lbFields()->findItems(QString::fromLatin1(field), Qt::MatchExactly)[0]);
                sort.Button(QStringLiteral("BtnAdd"))->click();
            }
            sort.lbSortOrder()->setCurrentRow(1);
            sort.Button(QStringLiteral("BtnSortOrder"))->click();
            Save(sort, QStringLiteral("sort_window_%1.png").arg(suffix));
            sort.hide();

            TFAlt_FilterFields &filter = dm.FilterFields();
            filter.SetDataset(list->SourceDataset());
            options.ApplyTo(filter);
            filter.move(150, 120);
            filter.show();
            // On the six rows above this filter matches one record. Three are in Leeds, and only
            // the first of them has a balance over 100: 120.5, against 88 for the two others.
            filter.REFilter()->setPlainText(QStringLiteral("CITY = 'Leeds' and BALANCE > 100"));
            Save(filter, QStringLiteral("filter_window_%1.png").arg(suffix));
            filter.hide();

            TFAlt_FindFields &find = dm.FindFields();
            // The find window gets both the dataset and the grid; SBtnAllFields must be clicked
            // before the cells below are set, because item(r, c) has to exist in StrGrSdb for
            // setText.
            find.Prepare(list->SourceDataset(), grid);
            options.ApplyTo(find);
            find.move(150, 120);
            find.show();
            find.findChild<QToolButton *>(QStringLiteral("SBtnAllFields"))->click();
            find.StrGrSdb()->item(0, 2)->setText(QStringLiteral("Smith"));
            find.StrGrSdb()->item(0, 3)->setText(QStringLiteral("Smyth"));
            // Rows 0 and 1 each get a value in column 2 and another in column 3, the pairs that
            // the find and replace shot shows.
            find.StrGrSdb()->item(1, 2)->setText(QStringLiteral("Leeds"));
            find.StrGrSdb()->item(1, 3)->setText(QStringLiteral("Leeds (UK)"));
            Save(find, QStringLiteral("find_replace_window_%1.png").arg(suffix));
            find.hide();
            // After hiding, the find window is prepared with no dataset and no grid. That is done
            // while the listing still exists, so the window keeps no pointer to the listing's
            // objects when they go with the main form.
            find.Prepare(nullptr, nullptr);

            TFAlt_DuplRec &dupl = dm.DuplRec();
            // The duplicate window is prepared on the listing's source field list, the same list
            // whose entries the project's [LBoxSdbFields] section sets.
            dupl.Prepare(list->LBoxSdbFields(), {});
            options.ApplyTo(dupl);
            dupl.move(150, 120);
            dupl.show();
            Save(dupl, QStringLiteral("duplicates_window_%1.png").arg(suffix));
            dupl.hide();

            // Database info on the project's table and on a table with a production index,
            // which is chosen.
            const std::string payments = folder.Path("payments.dbf");
            // copy_file with overwrite_existing replaces any payments files already in the folder,
            // instead of throwing filesystem_error when one exists.
            for (const char *ext : {".dbf", ".cdx"})
                std::filesystem::copy_file(
                    std::string(VELLUM_TEST_DATA) + "/dbf/payments" + ext,
                    folder.Path(QStringLiteral("payments") + QLatin1String(ext)),
                    std::filesystem::copy_options::overwrite_existing);
            // A second table is opened directly through DbfDataset, not through a project. It
            // provides the entry with a production index, and its source pointer is null because
            // no project owns it.
            engine::DbfDataset paymentsTable;
            paymentsTable.SetFileName(payments);
            paymentsTable.Open();
            TFToolDBInfo info(folder.settings, ui);
            TFInh_SaveForm::LoadTextsOf(info);
            options.ApplyTo(info);
            info.move(20, 20);
            info.resize(1180, 680);
            info.show();
            // Each entry is a name, a dataset and a source. The project's entry passes its Source
            // object, and the directly opened table passes nullptr.
            info.ShowDataSources({{"DbSource", list->SourceDataset(), &list->Source()},
                                  {"Payments", &paymentsTable, nullptr}});
            info.CBDBNames()->setFocus();
            // A key press instead of setCurrentIndex, so the change arrives as user input through
            // the combo's own key handling; Down moves from the current entry to the next one.
            QTest::keyClick(info.CBDBNames(), Qt::Key_Down);
            Save(info, QStringLiteral("db_info_%1.png").arg(suffix));
            // Clear() is called while paymentsTable and the listing still exist; paymentsTable
            // itself is destroyed at the end of the pass.
            info.Clear();
            info.hide();

            for (auto *w : main.ProjectWindows())
                w->Modified = false;
            folder.SetOption("OPT_AskOnExit", "1");
            main.close();
            TFInh_SaveForm::SetComponentTextLoader(nullptr);
        }
        test::RegisterPlainProjectWindows();
    }

    // The SQL manager on an SQLite alias: a table's rows in the result grid, and the editor
    // after a script whose last statement failed, with the log.
    void sqlManagerWithAResultInBothLanguages()
    {
        for (int language : {0, 1}) {
            const QString suffix = QLatin1String(language ? "hu" : "en");
            test::ProgramFolder folder;
            folder.CopyResources();
            folder.SetOption("OPT_Lang", std::to_string(language));
            MessageTranslator messages;
            InstallLanguage(folder, messages);
            const std::string data = folder.Path("towns.sqlite");
            // One alias value is used both to create the database here and to be saved in the
            // alias file, so the manager opens the same file that was filled.
            engine::Alias towns{"Towns", {{"DRIVER", "SQLITE"}, {"DATABASE", data}}};
            {
                engine::SqliteConnection db(towns);
                db.Connect();
                db.Execute("CREATE TABLE towns (id INTEGER PRIMARY KEY, name TEXT, county TEXT, "
                           "people INTEGER, founded DATE)");
                // Six towns are inserted with one statement. The counties table stays empty, for
                // the script on the editor page to write into.
                db.Execute(
                    "INSERT INTO towns VALUES (1, 'Budapest', 'Pest', 1706851, '1873-11-17'),"
                    " (2, 'Debrecen', 'Hajdú-Bihar', 199520, '1361-05-20'),"
                    " (3, 'Szeged', 'Csongrád-Csanád', 158797, '1247-01-01'),"
                    " (4, 'Pécs', 'Baranya', 140237, '1009-08-23'),"
                    " (5, 'Győr', 'Győr-Moson-Sopron', 129301, '1271-01-01'),"
                    " (6, 'Eger', 'Heves', 50967, '1004-01-01')");
                db.Execute("CREATE TABLE counties (name TEXT PRIMARY KEY, seat TEXT)");
            }
            engine::AliasStore aliases;
            aliases.Set(towns);
            aliases.Save(TFDM_Compo::AliasFileName());
            core::ScriptedInteraction ui;
            TFPar_Options options(folder.settings, ui);
            options.Prepare();
            TFDM_Compo dm(ui, folder.settings, std::make_unique<core::MemorySecretStore>());
            // The SQL manager is built directly on dm, with no main form. It reaches the database
            // through the data module's DBSourcing dialog, which the timer below fills in.
            TFToolSQLManager sql(dm);
            options.ApplyTo(sql);
            sql.move(20, 20);
            sql.resize(1080, 620);
            sql.show();
            QVERIFY(QTest::qWaitForWindowExposed(&sql));
            TFPar_DBSourcing &dialog = dm.DBSourcing();
            // Queued with a 0 ms timeout before the open action fires, so its body runs at the
            // next event processing, which the action's dialog provides. It opens and closes the
            // alias popup, picks Towns by its text and presses OK. findText gives -1 if there is
            // no Towns entry, which leaves no alias chosen.
            QTimer::singleShot(0, &dialog, [&dialog] {
                auto *alias = dialog.findChild<QComboBox *>(QStringLiteral("CBoxQueryAlias"));
                alias->showPopup();
                alias->hidePopup();
                alias->setCurrentIndex(alias->findText(QStringLiteral("Towns")));
                dialog.findChild<QAbstractButton *>(QStringLiteral("BtnOK"))->click();
            });
            sql.Action(QStringLiteral("Act_DBaseOpen"))->trigger();
            // Two entries are expected, one for each table created above: towns and counties.
            QCOMPARE(sql.LBdbsql()->count(), 2);
            sql.LBdbsql()->setCurrentRow(1);
            // The list row and ChooseEntry use the same index, 1, so the list's selection and the
            // grid's content agree in the shot.
            sql.ChooseEntry(1);
            TDBGridPlus *grid = sql.FR_LxSQLGrid()->MyDBSearchGrid();
            grid->setFocus();
            // The current cell is row 3, column 1 of the result grid, set after the focus so the
            // grid draws it as the focused cell.
            grid->setCurrentIndex(grid->model()->index(3, 1));
            Save(sql, QStringLiteral("sql_manager_%1.png").arg(suffix));

            // Page 1 of the manager holds the SQL editor; it is shown before the script is set and
            // run, so the shot is of that page.
            sql.TSSQLMan()->setCurrentIndex(1);
            // Five statements, each ended by a line holding only ';', with a comment line before
            // the third. The fourth names countys, a table this database does not hold, so it
            // fails when the batch reaches it.
            sql.MemSQLText()->SetPlainText(
                QStringLiteral("update towns set people = people + 1 where id = 4\n;\n"
                               "insert into counties values ('Heves', 'Eger')\n;\n"
                               "-- the seat of Baranya\n"
                               "insert into counties values ('Baranya', 'Pécs')\n;\n"
                               "insert into countys values ('Pest', 'Budapest')\n;\n"
                               "delete from counties"));
            sql.Action(QStringLiteral("Act_SQLEsqlBatchrun"))->trigger();
            sql.MemSQLText()->setFocus();
            sql.MemSQLText()->setCursorPosition(7, 10);
            // The shot follows the batch run, so it shows the editor text together with whatever
            // the run wrote to the log.
            Save(sql, QStringLiteral("sql_manager_editor_%1.png").arg(suffix));
            sql.hide();
            TFInh_SaveForm::SetComponentTextLoader(nullptr);
        }
    }

    // Four shots cover the two languages and the two schemes, and each opens the dialog on a page
    // of its own.
    void preferencesInBothLanguagesAndTwoSchemes()
    {
        struct Shot {
            int language;
            int scheme;
            int page;
            const char *file;
        };
        // Each entry gives language, scheme, the panel row to open and the file name; the light
        // English shot opens row 0, the dark English shot row 2, the light Hungarian row 1 and the
        // dark Hungarian row 0.
        const Shot shots[] = {{0, 0, 0, "preferences_en_light.png"},
                              {0, 1, 2, "preferences_en_dark.png"},
                              {1, 0, 1, "preferences_hu_light.png"},
                              {1, 1, 0, "preferences_hu_dark.png"}};
        // Each shot gets a fresh program folder, so the options written below are the only ones
        // that differ from the copied resources.
        for (const Shot &shot : shots) {
            test::ProgramFolder folder;
            folder.CopyResources();
            folder.SetOption("OPT_Lang", std::to_string(shot.language));
            folder.SetOption("OPT_Shema", std::to_string(shot.scheme));
            folder.SetOption("OPT_Dir_Input", "<VELLUM>/");
            folder.SetOption("OPT_Dir_Output", "<VELLUM>/");
            folder.SetOption("OPT_Felhnev", "Kiss Anna");
            // The same first two steps as InstallLanguage, without switching a message file.
            folder.settings.LoadLanguage(-1);
            InstallWindowTexts(folder.settings);
            core::ScriptedInteraction ui;
            TFPar_Options dialog(folder.settings, ui);
            dialog.Prepare();
            dialog.show();
            // Field 2 of the row numbered by shot.page in SHPanelItems is read and handed, as
            // text, to ChooseItem, so which panel is shown is given by that table's contents.
            dialog.ChooseItem(QString::fromStdString(dialog.SHPanelItems.GetField(shot.page, 2)));
            Save(dialog, QString::fromLatin1(shot.file));
            dialog.hide();
            TFInh_SaveForm::SetComponentTextLoader(nullptr);
        }
    }

    // A search grid frame over a table with every kind of cell: text, a read-only column,
    // check boxes of a Boolean and of a tagged integer, dates, word-wrapped memos and
    // pictures; typed search text under its column.
    void gridFrameInBothLanguagesAndTwoSchemes()
    {
        struct Shot {
            int language;
            int scheme;
            const char *file;
        };
        // The grid shots: two languages times two schemes; the popup shots below come from the
        // light-scheme entries only.
        const Shot shots[] = {{0, 0, "grid_frame_en_light.png"},
                              {0, 1, "grid_frame_en_dark.png"},
                              {1, 0, "grid_frame_hu_light.png"},
                              {1, 1, "grid_frame_hu_dark.png"}};
        // The database is built once in a temporary folder that is removed when the slot ends, and
        // it is shared by all four shots; each shot opens its own table object on it.
        QTemporaryDir data;
        engine::SqliteConnection db(engine::Alias{
            "shots",
            {{"DRIVER", "SQLITE"}, {"DATABASE", data.filePath("people.db3").toStdString()}}});
        db.Connect();
        // Eight columns in this order: id, name, code, paid, vip, born, note and photo. Grid
        // column 1 is therefore name, and column 6 is note.
        db.Execute(
            "CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(24), code VARCHAR(6), "
            "paid BOOLEAN, vip INTEGER, born DATE, note MEMO, photo BLOB)");
        // The row with vip 5 also has an empty note; every other row has vip 0 or 1 and a note.
        const struct {
            const char *name, *code;
            bool paid;
            int vip;
            const char *born, *note;
            QColor colour;
        } people[] = {
            {"Abbot, Frances", "A-100", true, 1, "1971-03-14",
             "Prefers e-mail. Invoices go to the head office.", QColor(220, 80, 60)},
            {"Baker, Tamás", "B-205", false, 0, "1985-11-02", "Calls on Mondays only.",
             QColor(60, 140, 220)},
            {"Kovács, Éva", "K-310", true, 1, "1990-07-21",
             "Moved to Szeged in May; the new address is in the notes file.", QColor(80, 170, 90)},
            {"O'Brien, Sean", "O-412", false, 5, "1966-01-30", "", QColor(230, 180, 40)},
            {"Smith, Anna", "S-518", true, 0, "2001-09-09", "Student discount until June.",
             QColor(150, 90, 200)},
        };
        for (const auto &p : people) {
            // Each photo is a 48 by 32 white image with a 28-pixel circle in the row's colour,
            // spanning x 10 to 38 and y 2 to 30.
            QImage picture(48, 32, QImage::Format_RGB32);
            picture.fill(Qt::white);
            QPainter painter(&picture);
            painter.setBrush(p.colour);
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QRect(10, 2, 28, 28));
            painter.end();
            // The PNG bytes are written into png through a QBuffer and then hex-encoded into an
            // X'…' blob literal inside the SQL text. Only the six other values are bound as
            // parameters, in column order.
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            db.Execute("INSERT INTO people (name, code, paid, vip, born, note, photo) VALUES "
                       "(?, ?, ?, ?, ?, ?, X'" +
                           png.toHex().toStdString() + "')",
                       {engine::Value::Str(p.name), engine::Value::Str(p.code),
                        engine::Value::Bool(p.paid), engine::Value::Int(p.vip),
                        engine::Value::Str(p.born), engine::Value::Str(p.note)});
        }
        for (const Shot &shot : shots) {
            test::ProgramFolder folder;
            folder.CopyResources();
            folder.SetOption("OPT_Lang", std::to_string(shot.language));
            folder.SetOption("OPT_Shema", std::to_string(shot.scheme));
            folder.settings.LoadLanguage(-1);
            InstallWindowTexts(folder.settings);
            // The message file is switched by hand, from the same language paths that
            // InstallLanguage would use.
            MessageTranslator messages;
            const core::LanguagePaths &language = folder.settings.Language();
            messages.Switch(MessageFileOf(language));
            core::ScriptedInteraction ui;
            TFPar_Options options(folder.settings, ui);
            options.Prepare();

            // A new table object for each shot, so the tags on vip and code are set again on every
            // pass; they are set before the frame is given the dataset.
            auto table = db.OpenTable("people");
            table->FieldByName("vip").SetTag(engine::kFieldTagCheckBox);
            table->FieldByName("code").SetTag(engine::kFieldTagReadOnly);
            // The frame sits in a plain QWidget with zero margins, so the shot shows the frame
            // from edge to edge.
            QWidget window;
            window.setObjectName(QStringLiteral("ListWindow"));
            window.setWindowTitle(QStringLiteral("people.db3"));
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            auto *frame = new TFR_LxGrid(&window);
            layout->addWidget(frame);
            frame->SetDataset(table.get());
            frame->SetGridReadonly(true);
            TLxDBSearchGrid *grid = frame->MyDBSearchGrid();
            // Rows 38 pixels high leave room for the 32-pixel pictures and for wrapped memo text.
            grid->SetDefaultRowHeight(38);
            window.resize(980, 330);
            options.ApplyTo(window);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The name and note columns are widened after the window is exposed; column 6 is the
            // memo column, so its wrapped lines need the extra width.
            grid->setColumnWidth(1, 150);
            grid->setColumnWidth(6, 190);
            // Row 2, column 1 is the third person's name. The grid must hold the focus for
            // keyClicks to reach it, so setFocus comes before the typing.
            grid->setCurrentIndex(grid->model()->index(2, 1));
            grid->setFocus();
            QTest::keyClicks(grid, QStringLiteral("ko"));
            Save(window, QString::fromLatin1(shot.file));
            // Only the light-scheme passes take the popup shot, so it is written once per
            // language.
            if (shot.scheme == 0) {
                // The popup with its commands; those whose windows come later are greyed.
                QMenu *popup = frame->Popup();
                // The menu opens 200, 60 pixels inside the grid's viewport, mapped to global
                // coordinates because QMenu::popup takes a screen position. MGrExport is then made
                // the active action, so it is drawn highlighted.
                popup->popup(grid->viewport()->mapToGlobal(QPoint(200, 60)));
                popup->setActiveAction(frame->Command(QStringLiteral("MGrExport")));
                Save(*popup, QStringLiteral("grid_popup_%1.png")
                                 .arg(shot.language ? QStringLiteral("hu") : QStringLiteral("en")));
                // The popup is hidden before the window, so no popup of this frame is left open
                // when the window and frame are destroyed.
                popup->hide();
            }
            window.hide();
            TFInh_SaveForm::SetComponentTextLoader(nullptr);
        }
    }

    // The file selector on a folder of table files reached through an alias, and the
    // "Associate other files" dialog, in both languages.
    void fileSelectorAndAssociationsInBothLanguages()
    {
        QTemporaryDir data;
        // Seven empty files with different extensions and two empty folders; only the names matter
        // for what the selector lists.
        for (const char *name : {"customers.dbf", "INVOICES.DBF", "orders.dbf", "stock.db",
                                 "prices.csv", "towns.txt", "readme.doc"}) {
            QFile file(data.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        for (const char *name : {"archive", "exports"})
            QVERIFY(QDir(data.path()).mkdir(QString::fromLatin1(name)));
        for (const int language : {0, 1}) {
            const QString suffix = language ? QStringLiteral("hu") : QStringLiteral("en");
            test::ProgramFolder folder;
            folder.CopyResources();
            folder.SetOption("OPT_Lang", std::to_string(language));
            folder.settings.LoadLanguage(-1);
            InstallWindowTexts(folder.settings);
            core::ScriptedInteraction ui;
            TFPar_Options options(folder.settings, ui);
            options.Prepare();

            TFToolFileSelect tool(folder.settings, ui);
            // OpenDatabaseFile is replaced by a function that accepts every path and does nothing
            // else, so selecting a file opens no database in this slot.
            tool.OpenDatabaseFile = [](const std::string &) { return true; };
            options.ApplyTo(tool);
            tool.move(120, 80);
            tool.show();
            tool.GoToFolder(data.path());
            // The alias name is typed into the combo's edit field and AddAlias called while the
            // tool shows the data folder.
            tool.AliasCombo()->setEditText(QStringLiteral("Customers"));
            tool.AddAlias();
            // QTRY_COMPARE retries until six entries are listed or its timeout runs out, so a
            // listing that fills after GoToFolder returns still passes.
            QTRY_COMPARE(tool.ListedFiles().size(), 6);
            // SelectFile reports whether the file was found in the listing; customers.dbf has to
            // be there for the shot to show it selected.
            QVERIFY(tool.SelectFile(QStringLiteral("customers.dbf")));
            tool.FileList()->setFocus();
            QTest::qWait(300);
            // After a 300 ms wait, the folder tree is scrolled so its current folder sits in the
            // middle of the view.
            tool.FolderTree()->scrollTo(tool.FolderTree()->currentIndex(),
                                        QAbstractItemView::PositionAtCenter);
            Save(tool, QStringLiteral("file_selector_%1.png").arg(suffix));
            tool.close();

            // The association dialog gets the program path it is given here; it is built on ui and
            // the texts installed for the pass.
            TFAlt_AssocFiles dialog(ui, "/usr/bin/vellum");
            options.ApplyTo(dialog);
            dialog.show();
            Save(dialog, QStringLiteral("assoc_files_%1.png").arg(suffix));
            dialog.hide();
            TFInh_SaveForm::SetComponentTextLoader(nullptr);
        }
    }

    // The alias replacement window with a pending pair between two projects, the window
    // browser with the main window picked, and the property editor on its caption page.
    void aliasReplacementWindowBrowserAndPropertyEditorInBothLanguages()
    {
        for (int language : {0, 1}) {
            const QString suffix = QLatin1String(language ? "hu" : "en");
            test::ProgramFolder folder;
            folder.CopyResources();
            folder.SetOption("OPT_Lang", std::to_string(language));
            MessageTranslator messages;
            InstallLanguage(folder, messages);
            // The language's UI text file is also loaded into SHSystem(), so the windows made
            // below read their texts from the pass's language.
            SHSystem().LoadFromFile(folder.settings.Language().uiTextFile, false);
            core::ScriptedInteraction ui;
            TFPar_Options options(folder.settings, ui);
            options.Prepare();
            TFDM_Compo dm(ui, folder.settings, std::make_unique<core::MemorySecretStore>());
            RegisterProjectWindows(dm);
            const std::string data = folder.Path("Data");
            QDir().mkpath(QString::fromStdString(data));
            for (const char *name : {"payments.dbf", "payments.cdx"})
                QFile::copy(QStringLiteral(VELLUM_TEST_DATA "/dbf/") + QLatin1String(name),
                            QString::fromStdString(data + "/" + name));
            {
                // The database here only needs its payments table; the connection lives in this
                // block alone.
                engine::SqliteConnection db(engine::Alias{
                    "Sales", {{"DRIVER", "SQLITE"}, {"DATABASE", data + "/sales.sqlite"}}});
                db.Connect();
                db.Execute("CREATE TABLE payments (paymentid INTEGER PRIMARY KEY, amount "
                           "NUMERIC, paid DATE)");
            }
            // Builds one table section: the section name in brackets, table kind 1, the given
            // alias and table name, and DBS_BDETTYPE 2.
            auto table = [&](const char *side, const std::string &alias, const char *name) {
                return std::vector<std::string>{
                    std::string("[") + side + "]", "DBS_DBTYPE=1", "DBS_BDETALIAS=" + alias,
                    std::string("DBS_BDETNAME=") + name, "DBS_BDETTYPE=2"};
            };
            // The listing project (type 2) has a DbSource only. The copy project (type 0) has the
            // same DbSource plus a DbDest whose alias is the SQLite file's path and whose table is
            // payments.
            std::vector<std::string> listing{"[ProjectType]", "PT=2"};
            for (const std::string &line : table("DbSource", data, "payments.dbf"))
                listing.push_back(line);
            std::vector<std::string> copy{"[ProjectType]", "PT=0"};
            for (const std::string &line : table("DbSource", data, "payments.dbf"))
                copy.push_back(line);
            for (const std::string &line : table("DbDest", data + "/sales.sqlite", "payments"))
                copy.push_back(line);
            TFAlt_MainForm main(ui, folder.settings);
            main.resize(900, 600);
            main.show();
            TFInh_SaveForm::LoadTextsOf(main);
            // Both projects are opened into the same main form, so the alias window below lists
            // two projects.
            QVERIFY(main.OpenFileGuarded(
                folder.WriteProject(QStringLiteral("Projects/payments_list.vpj"), listing)));
            QVERIFY(main.OpenFileGuarded(
                folder.WriteProject(QStringLiteral("Projects/payments_to_sales.vpj"), copy)));

            // The alias replacement window is built on the main form, from which it takes the
            // projects it lists.
            TFToolDbAliasdrop alias(main);
            options.ApplyTo(alias);
            alias.move(60, 60);
            alias.show();
            // The listing's source dragged onto the import/export project's destination.
            const QTableWidget *drag = alias.StrGrDragProj();
            // listRow stops at the row whose column 1 reads payments_list.vpj, or at rowCount if
            // none does. copyRow is 1 when the listing is row 0 and 0 otherwise, which matches two
            // rows.
            int listRow = 0;
            while (listRow < drag->rowCount() &&
                   drag->item(listRow, 1)->text() != QLatin1String("payments_list.vpj"))
                ++listRow;
            const int copyRow = listRow == 0 ? 1 : 0;
            // The drag takes column 2 of the listing's row and the drop lands on column 3 of the
            // other project's row. unique_ptr owns the returned mime data and deletes it at the
            // end of the pass, after DropOn has read it.
            std::unique_ptr<QMimeData> cell(alias.DragData(listRow, 2));
            QVERIFY(cell);
            QVERIFY(alias.DropOn(cell.get(), copyRow, 3));
            alias.StrGrDropProj()->setCurrentCell(copyRow, 3);
            Save(alias, QStringLiteral("alias_replacement_%1.png").arg(suffix));
            alias.hide();

            TFToolWndbrowser browser(folder.settings);
            options.ApplyTo(browser);
            browser.move(60, 60);
            browser.resize(1000, 380);
            browser.show();
            // The visible order is set before the search, so rows are compared in the order the
            // shot shows. Each row whose column 2 equals the main form's title becomes current in
            // turn, so the last match wins.
            browser.SetSortOrder(core::WindowSortOrder::Visible);
            QTableWidget *windows = browser.StrGridWnd();
            for (int r = 0; r < windows->rowCount(); ++r)
                if (windows->item(r, 2)->text() == main.windowTitle())
                    windows->setCurrentCell(r, 2);
            // SelectedWindow has to resolve the current row back to the main form object itself.
            QCOMPARE(browser.SelectedWindow(), &main);
            // The user widens the caption column to read the project paths.
            windows->resizeColumnToContents(2);
            Save(browser, QStringLiteral("window_browser_%1.png").arg(suffix));

            // The property editor is given the browser, whose selected window at this point is the
            // main form.
            TFToolPropEditor editor(folder.settings, ui, browser);
            options.ApplyTo(editor);
            editor.move(60, 60);
            editor.resize(640, 440);
            editor.show();
            QVERIFY(QTest::qWaitForWindowExposed(&editor));
            QTableWidget *captions = editor.StrGridPropCaption();
            // Each row whose column 1 is Act_ToolDBInfo has its column 2 caption replaced by the
            // pass's text, and is made current and scrolled to the middle; with one such row, that
            // row is the one shown.
            for (int r = 0; r < captions->rowCount(); ++r)
                if (captions->item(r, 1)->text() == QLatin1String("Act_ToolDBInfo")) {
                    captions->item(r, 2)->setText(
                        QLatin1String(language ? "Adatlap" : "Data sheet"));
                    captions->setCurrentCell(r, 2);
                    captions->scrollToItem(captions->item(r, 2),
                                           QAbstractItemView::PositionAtCenter);
                }
            Save(editor, QStringLiteral("property_editor_%1.png").arg(suffix));
            editor.hide();
            browser.hide();
            // Both projects are marked unmodified before main goes at the end of the pass.
            for (auto *w : main.ProjectWindows())
                w->Modified = false;
            TFInh_SaveForm::SetComponentTextLoader(nullptr);
        }
    }

    // The data source dialog on each of its pages, filled as a user leaves it: a CSV file with
    // its field names, a FoxPro table of a folder alias with an index and a filter, and a query
    // of an SQLite database.
    void dataSourceDialogPagesInBothLanguages()
    {
        using namespace vellum::core;
        for (const int language : {0, 1}) {
            test::ProgramFolder folder;
            folder.CopyResources();
            folder.SetOption("OPT_Lang", std::to_string(language));
            folder.SetOption("OPT_Dir_Input", "<VELLUM>/");
            folder.SetOption("OPT_Dir_Output", "<VELLUM>/");
            folder.settings.LoadLanguage(-1);
            InstallWindowTexts(folder.settings);
            core::ScriptedInteraction ui;
            TFPar_Options options(folder.settings, ui);
            options.Prepare();

            // A one-record CSV written in binary so the CR LF line ends stay as written; the
            // header line gives the names ID, NAME, CITY, PHONE and EMAIL, split by ';'.
            QDir().mkpath(QString::fromStdString(folder.Path("Sales")));
            const std::string csv = folder.Path("Sales/customers.csv");
            std::ofstream(csv, std::ios::binary)
                << "ID;NAME;CITY;PHONE;EMAIL\r\n1;Kovács Éva;Szeged;+36 62 555 "
                   "0101;eva@example.org\r\n";
            // A FoxPro table with three fields in the Sales folder, which the Sales alias below
            // points at.
            engine::DbfTable::Create(folder.Path("Sales/customers.dbf"), engine::DbfFlavor::FoxPro,
                                     {{"ID", 'N', 6, 0, false, false},
                                      {"NAME", 'C', 30, 0, false, false},
                                      {"CITY", 'C', 20, 0, false, false}},
                                     1250);
            engine::AliasStore aliases;
            aliases.Set(
                engine::Alias{"Sales", {{"DRIVER", "STANDARD"}, {"PATH", folder.Path("Sales")}}});
            aliases.Set(engine::Alias{
                "Shop", {{"DRIVER", "SQLITE"}, {"DATABASE", folder.Path("Sales/shop.db3")}}});
            // The aliases are moved into the session, so from here on only session holds them and
            // the local store is not used again.
            engine::Session session(std::move(aliases));
            core::MemorySecretStore secrets;

            TFPar_DBSourcing dialog(session, secrets, ui);
            options.ApplyTo(dialog);
            // h is the chooser's save holder. Each page is prepared by writing into h under the
            // descriptor name DbSource and then calling ShowStep before the dialog is shown.
            core::TStringHolder &h = dialog.Chooser().SaveStringHolder();
            const std::string n = "DbSource";
            dialog.Chooser().DescriptorName() = n;
            const char *suffix = language ? "hu" : "en";
            // DBS_DBTYPE takes the page number: page 0 is the text file, 1 the table and 2 the
            // query, matching the kPages names below.
            for (int page = 0; page < 3; ++page) {
                // The holder's lines are emptied and the section cleared at the start of every
                // page, so no key from an earlier page is left over.
                h.Strings().clear();
                h.ClearSection(n);
                h.WriteString(n, DBS_DBTYPE, std::to_string(page));
                if (page == 0) {
                    h.WriteString(n, DBS_TCSVFILENAME, csv);
                    h.WriteString(n, DBS_TCSVSEPCHAR, ";");
                    h.WriteString(n, DBS_TCSVFLDSIZE, "40");
                } else if (page == 1) {
                    for (const auto &[key, value] :
                         std::initializer_list<std::pair<const char *, const char *>>{
                             {DBS_BDETALIAS, "Sales"},
                             {DBS_BDETNAME, "customers.dbf"},
                             {DBS_BDETNDXNAME, "NAME"},
                             {DBS_BDETTYPE, "3"},
                             {DBS_BDETUPDMODE, "2"},
                             {DBS_BDETAUREFRE, "1"},
                             {DBS_BDETEXCL, "0"},
                             {DBS_BDETFLTMODE1, "1"},
                             {DBS_BDETFLTMODE2, "0"}})
                        h.WriteString(n, key, value);
                    // The filter text goes in its own section, named DbSource followed by the
                    // value of DBS_BDETFILTER; that section is cleared, and the condition line is
                    // then pushed onto the end of the holder's lines.
                    h.ClearSection(n + DBS_BDETFILTER);
                    h.Strings().push_back("CITY = 'Szeged'");
                } else {
                    h.WriteString(n, DBS_BDEQALIAS, "Shop");
                    h.WriteString(n, DBS_BDEQUPDMODE, "2");
                    h.WriteString(n, DBS_BDEQAUREFRE, "1");
                    h.WriteString(n, DBS_BDEQREQLIVE, "0");
                    // The query's SQL follows the same pattern: its section is cleared and the six
                    // lines are appended at the end of the holder's lines.
                    h.ClearSection(n + DBS_BDEQSQL);
                    h.Strings().insert(h.Strings().end(),
                                       {"select c.name, c.city, sum(o.total) as total",
                                        "from customers c", "join orders o on o.customer = c.id",
                                        "where o.year = 2024", "group by c.name, c.city",
                                        "order by total desc"});
                }
                dialog.ShowStep();
                dialog.show();
                if (page == 0) {
                    // Entering the field list reads the names from the file.
                    auto *memo = dialog.findChild<QPlainTextEdit *>(QStringLiteral("MemoFields"));
                    // Focus-in events are delivered only in the active window, so the dialog is
                    // activated and waited for before the memo gets the focus; QTRY_VERIFY then
                    // waits until the names have been filled in.
                    dialog.activateWindow();
                    QVERIFY(QTest::qWaitForWindowActive(&dialog));
                    memo->setFocus(Qt::TabFocusReason);
                    QTRY_VERIFY(!memo->toPlainText().isEmpty());
                }
                // File name parts by page number, in the same order as the DBS_DBTYPE values
                // written above.
                static const char *const kPages[] = {"text", "table", "query"};
                Save(dialog, QStringLiteral("db_sourcing_%1_%2.png")
                                 .arg(QLatin1String(kPages[page]), QLatin1String(suffix)));
                dialog.hide();
            }
            // TakeTexts returns what was shown to the user through ui during all three pages; any
            // text at all fails the slot.
            QVERIFY2(ui.TakeTexts().empty(), "no message while filling the dialog");
            TFInh_SaveForm::SetComponentTextLoader(nullptr);
        }
    }
    void compareWindowSteppingAndResultInBothLanguages()
    {
        for (int language : {0, 1}) {
            const QString suffix = QLatin1String(language ? "hu" : "en");
            test::ProgramFolder folder;
            folder.CopyResources();
            folder.SetOption("OPT_Lang", std::to_string(language));
            MessageTranslator messages;
            InstallLanguage(folder, messages);
            // Two customer tables; every seventh record differs in turn: a changed balance, a
            // customer missing from the destination, a customer only in the destination.
            const std::string file = folder.Path("customers.sqlite");
            {
                // One SQLite file holds both tables; the project below names that file directly as
                // each side's alias.
                engine::SqliteConnection db(
                    engine::Alias{"make", {{"DRIVER", "SQLITE"}, {"DATABASE", file}}});
                db.Connect();
                const char *cities[] = {"Leeds", "Győr", "Szeged", "Cork", "Pécs", "York"};
                for (const char *table : {"customers", "customers_copy"})
                    db.Execute(std::string("CREATE TABLE ") + table +
                               " (ID VARCHAR(6) PRIMARY KEY, NAME VARCHAR(24), CITY "
                               "VARCHAR(16), BALANCE INTEGER)");
                // Inserts one row with bound values; the name is "Customer " followed by n, so the
                // names of the two tables match wherever the ids do.
                auto insert = [&db](const char *table, const std::string &id, int n,
                                    const char *city, int balance) {
                    db.Execute(std::string("INSERT INTO ") + table + " VALUES (?, ?, ?, ?)",
                               {engine::Value::Str(id),
                                engine::Value::Str("Customer " + std::to_string(n)),
                                engine::Value::Str(city), engine::Value::Int(balance)});
                };
                // Sixty customers, C0000 to C0059. The copy matches except where i % 21 is 3, 10
                // or 17. For i = 3, 24 and 45 the copy's balance is 10 higher (i = 3: 111 against
                // 121). Rows 10, 31 and 52 are left out of the copy. Rows 17, 38 and 59 get an
                // extra copy row with the id suffix A and balance 0. Both tables end with 60 rows.
                for (int i = 0; i < 60; ++i) {
                    char id[8];
                    // %04d pads to four digits, so each id is five characters and fits the 8-byte
                    // buffer and the VARCHAR(6) column; with the A suffix it is six.
                    std::snprintf(id, sizeof id, "C%04d", i);
                    const char *city = cities[i % 6];
                    insert("customers", id, i, city, i * 37 % 500);
                    switch (i % 21) {
                    case 3:
                        insert("customers_copy", id, i, city, i * 37 % 500 + 10);
                        break;
                    case 10:
                        break;
                    case 17:
                        insert("customers_copy", id, i, city, i * 37 % 500);
                        insert("customers_copy", std::string(id) + "A", i, city, 0);
                        break;
                    default:
                        insert("customers_copy", id, i, city, i * 37 % 500);
                    }
                }
            }
            // A type 1 project. Both sides are table entries of the same file, and each gets a
            // filter that names a section of its own descriptor, DbSourceDBS_BDETFILTER or
            // DbDestDBS_BDETFILTER.
            std::vector<std::string> lines{"[ProjectType]", "PT=1"};
            for (const auto &[descriptor, table] :
                 {std::pair<std::string, std::string>{"DbSource", "customers"},
                  {"DbDest", "customers_copy"}})
                for (const std::string &line :
                     {"[" + descriptor + "]", std::string("DBS_DBTYPE=1"), "DBS_BDETALIAS=" + file,
                      "DBS_BDETNAME=" + table, std::string("DBS_BDETNDXNAME="),
                      std::string("DBS_BDETTYPE=2"), std::string("DBS_BDETUPDMODE=0"),
                      std::string("DBS_BDETAUREFRE=0"), std::string("DBS_BDETEXCL=0"),
                      "DBS_BDETFILTER=" + descriptor + "DBS_BDETFILTER",
                      std::string("DBS_BDETFLTMODE1=0"), std::string("DBS_BDETFLTMODE2=0")})
                    lines.push_back(line);
            const std::string project =
                folder.WriteProject(QStringLiteral("Projects/customers.vpj"), lines);
            core::ScriptedInteraction ui;
            TFPar_Options options(folder.settings, ui);
            options.Prepare();
            TFDM_Compo dm(ui, folder.settings, std::make_unique<core::MemorySecretStore>());
            RegisterProjectWindows(dm);
            TFAlt_MainForm main(ui, folder.settings);
            TFInh_SaveForm::LoadTextsOf(main);
            main.resize(1200, 760);
            main.show();
            QVERIFY(main.OpenFileGuarded(project));
            auto *compare = dynamic_cast<TFTorzsDBCompare *>(main.ActiveProject());
            QVERIFY(compare);
            // The pairs picked as a user does: a field in each grid, then the command.
            compare->TSFotorzs()->setCurrentIndex(1);
            // Each command acts on the current cells of both field grids, so both are set to the
            // same row first. Row 0 is added with the key-field command and rows 1 to 3 with the
            // compare-field command.
            for (const auto &[row, command] :
                 {std::pair{0, "Act_FldC_KeyFldAdd"}, std::pair{1, "Act_FldC_CompFldAdd"},
                  std::pair{2, "Act_FldC_CompFldAdd"}, std::pair{3, "Act_FldC_CompFldAdd"}}) {
                compare->StrGridSourceDB()->setCurrentCell(row, 1);
                compare->StrGridDestDB()->setCurrentCell(row, 1);
                compare->Command(QString::fromLatin1(command))->trigger();
            }
            // Both grids are put back on row 1 for the fields shot.
            compare->StrGridSourceDB()->setCurrentCell(1, 1);
            compare->StrGridDestDB()->setCurrentCell(1, 1);
            Save(main, QStringLiteral("compare_fields_%1.png").arg(suffix));
            compare->TSFotorzs()->setCurrentIndex(2);
            // StepFirst and then StepNext leave the stepping page one step after the first record
            // pair.
            compare->StepFirst();
            compare->StepNext();
            compare->FR_LxCompGrid1()->MyDBGridPlus()->setFocus();
            Save(main, QStringLiteral("compare_stepping_%1.png").arg(suffix));
            // The comparison into a dataset runs before the result shot; the third comparison grid
            // holds the focus when the window is grabbed.
            compare->StartCompareToDataset();
            compare->FR_LxCompGrid3()->MyDBGridPlus()->setFocus();
            Save(main, QStringLiteral("compare_result_%1.png").arg(suffix));
            // Nothing may have been shown to the user through ui during the field picking, the
            // stepping or the comparison.
            QVERIFY2(ui.TakeTexts().empty(), "no message while comparing");
            compare->Modified = false;
        }
    }
    // The example customer conversion in the import/export window: every page, a run in
    // progress (a larger orders table, stopped once the progress shows) and the function tester.
    void impexpWindowPagesRunAndTesterInBothLanguages()
    {
        for (int language : {0, 1}) {
            const QString suffix = QLatin1String(language ? "hu" : "en");
            test::ProgramFolder folder;
            folder.CopyResources();
            folder.SetOption("OPT_Lang", std::to_string(language));
            MessageTranslator messages;
            InstallLanguage(folder, messages);
            const std::string examples = VELLUM_SOURCE_EXAMPLES;
            // The example table is copied as customer.dbf; the folder path itself is the source's
            // alias below, so that copy is the table the project reads.
            std::filesystem::copy_file(examples + "/customer.dbf", folder.Path("customer.dbf"));
            const std::string db = folder.Path("customers.db3");
            {
                engine::SqliteConnection make(
                    engine::Alias{"make", {{"DRIVER", "SQLITE"}, {"DATABASE", db}}});
                make.Connect();
                std::ifstream sql(examples + "/customers.sql");
                // The whole customers.sql example is read into one string and run with a single
                // Execute call.
                make.Execute(std::string(std::istreambuf_iterator<char>(sql), {}));
                make.Execute("CREATE TABLE orders (ID INTEGER, CUSTOMER VARCHAR(40), AMOUNT REAL)");
                make.Execute("CREATE TABLE orders_copy (ID INTEGER, CUSTOMER VARCHAR(40), "
                             "AMOUNT REAL)");
                // The 200 000 order rows go in between BEGIN and COMMIT as one transaction, so
                // SQLite does not commit each insert on its own.
                make.Execute("BEGIN");
                for (int i = 1; i <= 200000; ++i)
                    make.Execute("INSERT INTO orders VALUES (?, ?, ?)",
                                 {engine::Value::Int(i),
                                  engine::Value::Str("Customer " + std::to_string(i % 97)),
                                  engine::Value::Float(i * 1.25)});
                make.Execute("COMMIT");
            }
            // Builds one table section: the given name, table kind 1, alias, table name and
            // DBS_BDETTYPE, with the index, update mode, refresh and exclusive keys all empty or
            // 0.
            auto side = [](const char *name, const std::string &alias, const char *table,
                           const char *type) {
                return std::vector<std::string>{std::string("[") + name + "]",
                                                "DBS_DBTYPE=1",
                                                "DBS_BDETALIAS=" + alias,
                                                std::string("DBS_BDETNAME=") + table,
                                                "DBS_BDETNDXNAME=",
                                                std::string("DBS_BDETTYPE=") + type,
                                                "DBS_BDETUPDMODE=0",
                                                "DBS_BDETAUREFRE=0",
                                                "DBS_BDETEXCL=0"};
            };
            core::TStringHolder example;
            example.LoadFromFile(examples + "/customers.vpj.txt", false);
            std::vector<std::string> lines{"[ProjectType]", "PT=0"};
            for (const auto &part : {side("DbSource", folder.Path(), "customer", "1"),
                                     side("DbDest", db, "customer", "2")})
                lines.insert(lines.end(), part.begin(), part.end());
            // Only the example project's lines from [ConvResult] to its end are reused, after the
            // new source and destination sections. If there is no such line, find returns end()
            // and nothing is appended.
            const auto conv = std::find(example.Strings().begin(), example.Strings().end(),
                                        std::string("[ConvResult]"));
            lines.insert(lines.end(), conv, example.Strings().end());
            const std::string project =
                folder.WriteProject(QStringLiteral("Projects/customers.vpj"), lines);
            std::vector<std::string> orderLines{"[ProjectType]", "PT=0"};
            for (const auto &part :
                 {side("DbSource", db, "orders", "2"), side("DbDest", db, "orders_copy", "2")})
                orderLines.insert(orderLines.end(), part.begin(), part.end());
            // Three field rules separated by '||', one each for ID, CUSTOMER and AMOUNT. Each
            // names its column on both sides and a type (LargeInt, String and Float), with the
            // items of a rule separated by '|'.
            orderLines.insert(orderLines.end(),
                              {"[ConvResult]", "0", "|", "ID",       "|", "ID",       "|",
                               "LargeInt",     "|", "i", "|",        "i", "|",        "|",
                               "||",           "0", "|", "CUSTOMER", "|", "CUSTOMER", "|",
                               "String",       "|", "t", "|",        "t", "|",        "|",
                               "||",           "0", "|", "AMOUNT",   "|", "AMOUNT",   "|",
                               "Float",        "|", "f", "|",        "f", "|",        "|"});
            const std::string orders =
                folder.WriteProject(QStringLiteral("Projects/orders.vpj"), orderLines);
            // The output folder is set to the program folder before the windows are built, so
            // files the conversion writes end up there.
            folder.SetOption("OPT_Dir_Output", folder.Path());
            std::filesystem::copy_file(examples + "/charchg.txt", folder.Path("charchg.txt"));
            {
                core::TStringHolder tables;
                tables.LoadFromFile(folder.Path("charchg.txt"), false);
                // The character change tables are read from the plain text copy and saved as
                // charchg.lxh, with core::kEncryptedFiles as the save mode.
                tables.SaveToFile(folder.Path("charchg.lxh"), core::kEncryptedFiles);
            }

            core::ScriptedInteraction ui;
            TFPar_Options options(folder.settings, ui);
            options.Prepare();
            TFDM_Compo dm(ui, folder.settings, std::make_unique<core::MemorySecretStore>());
            RegisterProjectWindows(dm);
            TFAlt_MainForm main(ui, folder.settings);
            TFInh_SaveForm::LoadTextsOf(main);
            main.resize(1240, 800);
            main.show();
            QVERIFY(main.OpenFileGuarded(project));
            auto *w = dynamic_cast<TFTorzsDBImpExp *>(main.ActiveProject());
            QVERIFY(w);
            Save(main, QStringLiteral("impexp_sources_%1.png").arg(suffix));
            w->TSFotorzs()->setCurrentIndex(1);
            w->StrGrResult()->setCurrentCell(6, 1); // the macro row, loaded into its editor
            w->StrGrResult()->setFocus();
            Save(main, QStringLiteral("impexp_fields_%1.png").arg(suffix));
            w->TSFotorzs()->setCurrentIndex(2);
            // A name is typed into the character change combo and Act_CharNew triggered, so the
            // page shows a new entry under that name; row 2 of the result copy is then made
            // current.
            w->CBCharKeyCName()->setEditText(QStringLiteral("plain letters"));
            w->Command(QStringLiteral("Act_CharNew"))->trigger();
            w->StrGrCopyOfResult()->setCurrentCell(2, 1);
            Save(main, QStringLiteral("impexp_charchange_%1.png").arg(suffix));
            // One Yes is queued on ui before the start command, for a question the conversion can
            // ask through it.
            ui.PushAnswer(core::Answer::Yes);
            w->TSFotorzs()->setCurrentIndex(1);
            w->Command(QStringLiteral("Act_StartConv"))->trigger();
            Save(main, QStringLiteral("impexp_log_%1.png").arg(suffix));

            // The tester on the macro row.
            w->TSFotorzs()->setCurrentIndex(1);
            w->StrGrResult()->setCurrentCell(6, 1);
            // Set before the click, so it fires even if the click returns only after the tester
            // has closed. After 300 ms it looks through the top-level widgets for a visible
            // function tester, resizes it, saves it and closes it.
            QTimer::singleShot(300, this, [this, suffix] {
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (auto *tester = qobject_cast<TFAlt_FuncTester *>(top);
                        tester && tester->isVisible()) {
                        tester->resize(620, 560);
                        Save(*tester, QStringLiteral("impexp_tester_%1.png").arg(suffix));
                        tester->close();
                    }
            });
            w->findChild<QPushButton *>(QStringLiteral("BtnTestParse"))->click();
            // The customer project is marked unmodified before the orders project is opened into
            // the same main form.
            w->Modified = false;

            // A longer run, shown while it goes on, then stopped.
            QVERIFY(main.OpenFileGuarded(orders));
            auto *run = dynamic_cast<TFTorzsDBImpExp *>(main.ActiveProject());
            QVERIFY(run);
            ui.PushAnswer(core::Answer::Yes);
            // Polled every 50 ms while the conversion runs. It takes one shot once Act_StopConv is
            // enabled and the run's progress has reached 20, and then stops the run. shot limits
            // it to a single shot, and QVERIFY(shot) afterwards fails the slot if the run ended
            // before any tick caught it.
            QTimer shooter;
            shooter.setInterval(50);
            bool shot = false;
            connect(&shooter, &QTimer::timeout, this, [&] {
                QAction *stop = run->Command(QStringLiteral("Act_StopConv"));
                if (shot || !stop->isEnabled() || run->RunStatusBar()->ProgressPosition() < 20)
                    return;
                shot = true;
                Save(main, QStringLiteral("impexp_running_%1.png").arg(suffix));
                stop->trigger();
            });
            shooter.start();
            run->Command(QStringLiteral("Act_StartConv"))->trigger();
            // The timer is stopped once the start command returns, so no tick fires after run,
            // shot or main have gone out of scope.
            shooter.stop();
            QVERIFY(shot);
            run->Modified = false;
        }
    }

    // Opens a customer listing, builds a report from its grid through the report builder, and
    // pictures the builder and the resulting preview in both languages.
    void reportBuilderAndPreviewInBothLanguages()
    {
        for (int language : {0, 1}) {
            const QString suffix = QLatin1String(language ? "hu" : "en");
            test::ProgramFolder folder;
            folder.CopyResources();
            folder.SetOption("OPT_Lang", std::to_string(language));
            folder.SetOption("OPT_Felhnev", "Kovács Éva");
            folder.SetOption("OPT_Felhcim", "Szeged, Kárász utca 6.");
            folder.settings.LoadLanguage(-1);
            SHSystem().LoadFromFile(folder.settings.Language().uiTextFile, false);
            InstallWindowTexts(folder.settings);
            MessageTranslator messages;
            messages.Switch(MessageFileOf(folder.settings.Language()));
            const std::string table = folder.Path("customers.dbf");
            engine::DbfTable::Create(table, engine::DbfFlavor::DBase3,
                                     {{"ID", 'N', 6},
                                      {"NAME", 'C', 24},
                                      {"CITY", 'C', 16},
                                      {"PHONE", 'C', 16},
                                      {"BALANCE", 'N', 10, 2}},
                                     1250);
            {
                engine::DbfDataset ds;
                ds.SetFileName(table);
                ds.Open();
                const char *names[] = {"Abbot, Frances", "Baker, Tamás", "Kovács, Éva",
                                       "O'Brien, Sean",  "Smith, Anna",  "Szabó, Ödön"};
                const char *cities[] = {"Leeds", "Győr", "Szeged", "Cork", "Leeds", "Pécs"};
                // 150 rows. i = 0 gives ID 1 and a balance of -120.25; i = 4 gives 148 - 120.25 =
                // 27.75. Names and cities repeat every six rows, and the phones run from +36 1 555
                // 1000 to +36 1 555 1149.
                for (int i = 0; i < 150; ++i) {
                    ds.Append();
                    ds.FieldByName("ID").SetAsInteger(i + 1);
                    ds.FieldByName("NAME").SetAsString(names[i % 6]);
                    ds.FieldByName("CITY").SetAsString(cities[i % 6]);
                    ds.FieldByName("PHONE").SetAsString("+36 1 555 " + std::to_string(1000 + i));
                    ds.FieldByName("BALANCE").SetAsFloat((i * 37 % 500) - 120.25);
                    ds.Post();
                }
            }
            core::ScriptedInteraction ui;
            TFPar_Options options(folder.settings, ui);
            options.Prepare();
            TFDM_Compo dm(ui, folder.settings, std::make_unique<core::MemorySecretStore>());
            RegisterProjectWindows(dm);
            const std::string project = folder.WriteProject(
                QStringLiteral("Projects/customers.vpj"),
                {"[ProjectType]", "PT=2", "[DbSource]", "DBS_DBTYPE=1",
                 "DBS_BDETALIAS=" + folder.Path(), "DBS_BDETNAME=customers.dbf",
                 "DBS_BDETNDXNAME=", "DBS_BDETTYPE=1", "DBS_BDETUPDMODE=0", "DBS_BDETAUREFRE=0",
                 "DBS_BDETEXCL=0", "DBS_BDETFILTER=DbSourceDBS_BDETFILTER", "DBS_BDETFLTMODE1=0",
                 "DBS_BDETFLTMODE2=0"});
            TFAlt_MainForm main(ui, folder.settings);
            TFInh_SaveForm::LoadTextsOf(main);
            TFToolGridReport builder(folder.settings, ui);
            // The builder is installed into the main form before show(), and its Act_ToolReport
            // action is triggered later through the main form.
            InstallReportBuilder(main, builder);
            main.resize(1180, 800);
            main.show();
            QVERIFY(main.OpenFileGuarded(project));
            auto *list = dynamic_cast<TFTorzsDBList *>(main.ActiveProject());
            QVERIFY(list);
            list->TSFotorzs()->setCurrentIndex(1);
            TDBGridPlus *grid = list->FR_LxGridView()->MyDBSearchGrid();
            grid->setFocus();
            grid->setColumnWidth(1, 180);
            // Pending events are processed after the page change and the column width, before the
            // builder is opened.
            QCoreApplication::processEvents();

            options.ApplyTo(builder);
            builder.move(700, 120);
            // The builder is opened through the main form's action, and SourceGrid() must then be
            // non-null, which shows it got a grid to report on. The click that follows lands at
            // the centre of the cell at row 3, column 1, found through visualItemRect, so it
            // passes through the viewport's own mouse handling.
            main.Action(QStringLiteral("Act_ToolReport"))->trigger();
            QCoreApplication::processEvents();
            QVERIFY(builder.SourceGrid());
            // PHONE is clicked off.
            QTest::mouseClick(builder.StrGridRepChooseFld()->viewport(), Qt::LeftButton, {},
                              builder.StrGridRepChooseFld()
                                  ->visualItemRect(builder.StrGridRepChooseFld()->item(3, 1))
                                  .center());
            builder.EditRepName()->setText(language ? QStringLiteral("Ügyfelek listája")
                                                    : QStringLiteral("Customer list"));
            Save(builder, QStringLiteral("report_builder_%1.png").arg(suffix));

            // OK turns the builder's choices into a preview window, which must be the main form's
            // active project.
            builder.BtnOK()->click();
            QCoreApplication::processEvents();
            auto *preview = qobject_cast<TFAlt_ReportPreview *>(main.ActiveProject());
            QVERIFY(preview);
            // The builder is hidden before the main form is grabbed, so it does not cover the
            // preview.
            builder.hide();
            Save(main, QStringLiteral("report_preview_%1.png").arg(suffix));

            for (auto *w : main.ProjectWindows())
                w->Modified = false;
            folder.SetOption("OPT_AskOnExit", "1");
            main.close();
            TFInh_SaveForm::SetComponentTextLoader(nullptr);
        }
        test::RegisterPlainProjectWindows();
    }

    void barcodeSelectorInBothLanguages()
    {
        for (int language : {0, 1}) {
            const QString suffix = QLatin1String(language ? "hu" : "en");
            test::ProgramFolder folder;
            folder.CopyResources();
            folder.SetOption("OPT_Lang", std::to_string(language));
            MessageTranslator messages;
            InstallLanguage(folder, messages);
            SHSystem().LoadFromFile(folder.settings.Language().uiTextFile, false);
            const std::string table = folder.Path("stock.dbf");
            engine::DbfTable::Create(table, engine::DbfFlavor::DBase3,
                                     {{"CODE", 'C', 5},
                                      {"SUB", 'C', 3},
                                      {"NAME", 'C', 24},
                                      {"SHELF", 'C', 6},
                                      {"QTY", 'N', 6}},
                                     1250);
            {
                engine::DbfDataset ds;
                ds.SetFileName(table);
                ds.Open();
                const char *names[] = {"Ceruza HB",  "Vonalzó 30 cm", "Radír",
                                       "Tűzőgép",    "Füzet A4",      "Golyóstoll kék",
                                       "Mappa zöld", "Ragasztó stift"};
                // Forty rows, two per code. CODE runs from 10001 to 10020 (10001 + i / 2) and SUB
                // alternates 001 and 002. So i = 6 gives 10004 with 001, and i = 23 gives 10012
                // with 002; QTY is i * 13 % 90 + 5.
                for (int i = 0; i < 40; ++i) {
                    ds.Append();
                    ds.FieldByName("CODE").SetAsString(std::to_string(10001 + i / 2));
                    ds.FieldByName("SUB").SetAsString("00" + std::to_string(1 + i % 2));
                    ds.FieldByName("NAME").SetAsString(names[i % 8]);
                    ds.FieldByName("SHELF").SetAsString("A-" + std::to_string(10 + i % 7));
                    ds.FieldByName("QTY").SetAsInteger(i * 13 % 90 + 5);
                    ds.Post();
                }
            }
            // The pseudo terminal's path is saved as the port name in the barcode settings file
            // before the selector exists; Connected() later checks that the selector's scanner
            // reached it.
            test::PseudoTerminal scanner;
            {
                core::BarCodeSettings settings;
                settings.portName = scanner.Path().toStdString();
                core::TStringHolder holder;
                core::WriteBarCodeSettings(holder, settings);
                holder.SaveToFile(core::BarCodeSettingsFile(), false);
            }
            core::ScriptedInteraction ui;
            TFPar_Options options(folder.settings, ui);
            options.Prepare();
            TFDM_Compo dm(ui, folder.settings, std::make_unique<core::MemorySecretStore>());
            RegisterProjectWindows(dm);
            const std::string project = folder.WriteProject(
                QStringLiteral("Projects/stock.vpj"),
                {"[ProjectType]", "PT=2", "[DbSource]", "DBS_DBTYPE=1",
                 "DBS_BDETALIAS=" + folder.Path(), "DBS_BDETNAME=stock.dbf",
                 "DBS_BDETNDXNAME=", "DBS_BDETTYPE=2", "DBS_BDETUPDMODE=0", "DBS_BDETAUREFRE=0",
                 "DBS_BDETEXCL=0", "DBS_BDETFILTER=DbSourceDBS_BDETFILTER", "DBS_BDETFLTMODE1=0",
                 "DBS_BDETFLTMODE2=0"});
            TFAlt_MainForm main(ui, folder.settings);
            TFInh_SaveForm::LoadTextsOf(main);
            TFToolBarcodeSel selector(folder.settings, ui);
            // The selector is installed into the main form before show(), and it is opened later
            // through Act_ToolBarcode.
            InstallBarcodeSelector(main, selector);
            main.resize(1180, 800);
            main.show();
            QVERIFY(main.OpenFileGuarded(project));
            auto *list = dynamic_cast<TFTorzsDBList *>(main.ActiveProject());
            QVERIFY(list);
            list->TSFotorzs()->setCurrentIndex(1);
            list->FR_LxGridView()->MyDBSearchGrid()->setFocus();
            QCoreApplication::processEvents();

            options.ApplyTo(selector);
            selector.move(560, 140);
            main.Action(QStringLiteral("Act_ToolBarcode"))->trigger();
            // The selector has to be the active window before the fields are moved and codes sent.
            QVERIFY(QTest::qWaitForWindowActive(&selector));
            QVERIFY(selector.Scanner().Connected());
            // CODE and then SUB are moved to the selected side, in that order, each by making it
            // current and clicking BtnRight; first() on an empty findItems result is out of range.
            for (const char *key : {"CODE", "SUB"}) {
                selector.LbFields()->setCurrentItem(
                    selector.LbFields()
                        ->findItems(QString::fromLatin1(key), Qt::MatchExactly)
                        .first());
                selector.BtnRight()->click();
            }
            // Three labels, one of them for an article not in stock, and the found row last.
            for (const char *code : {"E10004001X", "E10077001X", "E10012002X"}) {
                // Each code is sent with its terminating zero byte, strlen + 1 bytes, so eleven
                // bytes for these ten-character codes; the slot waits 150 ms after each send.
                QVERIFY(scanner.Send(QByteArray(code, int(std::strlen(code) + 1))));
                QTest::qWait(150);
            }
            // QTRY_COMPARE waits until the barcode memo holds four text blocks after the three
            // sends.
            QTRY_COMPARE(selector.MemoBarcodes()->blockCount(), 4);
            selector.BtnBarCodeOpt()->click();
            Save(selector, QStringLiteral("barcode_selector_%1.png").arg(suffix));
            // The main form is grabbed as well, for the listing grid behind the selector.
            Save(main, QStringLiteral("barcode_selector_grid_%1.png").arg(suffix));
            QVERIFY2(ui.TakeTexts().empty(), "no message in the barcode selector");

            for (auto *w : main.ProjectWindows())
                w->Modified = false;
            folder.SetOption("OPT_AskOnExit", "1");
            // The selector is closed before the main form it was installed into.
            selector.close();
            main.close();
            TFInh_SaveForm::SetComponentTextLoader(nullptr);
        }
        test::RegisterPlainProjectWindows();
    }

    void sdfCreatorWithItsRulerInBothLanguages()
    {
        for (int language : {0, 1}) {
            const QString suffix = QLatin1String(language ? "hu" : "en");
            test::ProgramFolder folder;
            folder.CopyResources();
            folder.SetOption("OPT_Lang", std::to_string(language));
            MessageTranslator messages;
            InstallLanguage(folder, messages);
            // A fixed-width text file in binary mode with CR LF line ends; its columns line up
            // with the SDFValList widths of the project below.
            const std::string sdf = folder.Path("customers.txt");
            {
                std::ofstream out(sdf, std::ios::binary);
                const char *names[] = {"Kovács Anna", "Smith John", "Nagy Péter",
                                       "Brown Mary",  "Szabó Éva",  "Taylor Tom"};
                const char *cities[] = {"Győr", "Leeds", "Szeged", "Cork", "Pécs", "York"};
                for (int i = 0; i < 80; ++i) {
                    char line[96];
                    // The row code is C followed by four digits, five characters, which fills
                    // CODE.
                    std::snprintf(line, sizeof line, "C%04d%s", i, "");
                    std::string text = line;
                    auto pad = [](std::string value, std::size_t width) {
                        // Width in characters: the accented letters take two bytes each.
                        std::size_t chars = 0;
                        // A byte is counted unless it is a UTF-8 continuation byte (10xxxxxx), so
                        // each character counts once. Values as wide as width or wider get no
                        // padding and are not cut; Győr is 5 bytes and 4 characters, so it gets 6
                        // spaces to reach 10.
                        for (unsigned char c : value)
                            chars += (c & 0xC0) != 0x80;
                        return value + std::string(width > chars ? width - chars : 0, ' ');
                    };
                    text += pad(names[i % 6], 18) + pad(cities[i % 6], 10);
                    // %8.2f gives eight characters for these balances (at most 499.5, as "
                    // 499.50"), followed by the date: 20240131 on odd rows, 20231215 on even ones.
                    // i = 3 writes C0003, a name padded to 18, Cork padded to 10, "  111.50" and
                    // 20240131: 49 characters, matching 5 + 18 + 10 + 8 + 8.
                    std::snprintf(line, sizeof line, "%8.2f%s", i * 37 % 500 + 0.5,
                                  i % 2 ? "20240131" : "20231215");
                    out << text << line << "\r\n";
                }
            }
            const std::string table = folder.Path("customers.dbf");
            // The target table has the same five fields and widths as the file's columns, with
            // SINCE as a date field.
            engine::DbfTable::Create(table, engine::DbfFlavor::DBase3,
                                     {{"CODE", 'C', 5},
                                      {"NAME", 'C', 18},
                                      {"CITY", 'C', 10},
                                      {"BALANCE", 'N', 8, 2},
                                      {"SINCE", 'D'}},
                                     1252);
            // A type 3 project: the [SDFValues] section names the text file and the creator's
            // settings, and [SDFValList] gives each field's width in the same order as the file's
            // columns.
            const std::string project = folder.WriteProject(
                QStringLiteral("Projects/customers_sdf.vpj"), {"[ProjectType]",
                                                               "PT=3",
                                                               "[DbSource]",
                                                               "DBS_DBTYPE=1",
                                                               "DBS_BDETALIAS=" + folder.Path(),
                                                               "DBS_BDETNAME=customers.dbf",
                                                               "DBS_BDETNDXNAME=",
                                                               "DBS_BDETTYPE=2",
                                                               "DBS_BDETUPDMODE=0",
                                                               "DBS_BDETAUREFRE=0",
                                                               "DBS_BDETEXCL=0",
                                                               "[SDFValues]",
                                                               "EditFileN=" + sdf,
                                                               "ChBoxTrimSpace=1",
                                                               "SEditMaxCharCol=1024",
                                                               "SEditDigitCountG=4",
                                                               "ChBoxLeadZeroG=1",
                                                               "[SDFValList]",
                                                               "CODE=5",
                                                               "NAME=18",
                                                               "CITY=10",
                                                               "BALANCE=8",
                                                               "SINCE=8"});
            core::ScriptedInteraction ui;
            TFPar_Options options(folder.settings, ui);
            options.Prepare();
            TFDM_Compo dm(ui, folder.settings, std::make_unique<core::MemorySecretStore>());
            RegisterProjectWindows(dm);
            TFAlt_MainForm main(ui, folder.settings);
            TFInh_SaveForm::LoadTextsOf(main);
            main.resize(1200, 760);
            main.show();
            QVERIFY(main.OpenFileGuarded(project));
            auto *sdfWindow = dynamic_cast<TFTorzsSDFCreator *>(main.ActiveProject());
            QVERIFY(sdfWindow);
            // Row 1 of the position list is selected before the first shot, so the ruler shows
            // that entry.
            sdfWindow->LBSmlArrPos()->setCurrentRow(1);
            Save(main, QStringLiteral("sdf_creator_%1.png").arg(suffix));
            // Page 1 shows the target dataset in a grid, which gets the focus before the second
            // shot.
            sdfWindow->TSFotorzs()->setCurrentIndex(1);
            sdfWindow->FR_LxGridView()->MyDBSearchGrid()->setFocus();
            Save(main, QStringLiteral("sdf_dataset_%1.png").arg(suffix));
            QVERIFY2(ui.TakeTexts().empty(), "no message in the SDF creator");
            sdfWindow->Modified = false;
        }
    }

    // Runs a short script in the editor with two breakpoints and grabs the editor at the one
    // inside the function, once for each language and scheme.
    void scriptEditorPausedAtABreakpointInBothLanguagesAndTwoSchemes()
    {
        struct Shot {
            int language;
            int scheme;
            const char *file;
        };
        const Shot shots[] = {{0, 0, "script_editor_en_light.png"},
                              {0, 1, "script_editor_en_dark.png"},
                              {1, 0, "script_editor_hu_light.png"},
                              {1, 1, "script_editor_hu_dark.png"}};
        const QString script =
            QString::fromUtf8("program Invoice;\n"
                              "var\n"
                              "  i, total: Integer;\n"
                              "  customer: string;\n"
                              "\n"
                              "function Discount(amount: Integer): Integer;\n"
                              "begin\n"
                              "  if amount > 100 then\n"
                              "    Result := amount div 10\n"
                              "  else\n"
                              "    Result := 0;\n"
                              "end;\n"
                              "\n"
                              "begin\n"
                              "  customer := 'Kovács Éva';\n"
                              "  total := 0;\n"
                              "  for i := 1 to 5 do\n"
                              "    total := total + i * 30; { item prices }\n"
                              "  total := total - Discount(total);\n"
                              "  ShowMessage(customer + ': ' + IntToStr(total));\n"
                              "end.\n");
        for (const Shot &shot : shots) {
            test::ProgramFolder folder;
            folder.CopyResources();
            folder.SetOption("OPT_Lang", std::to_string(shot.language));
            folder.SetOption("OPT_Shema", std::to_string(shot.scheme));
            MessageTranslator messages;
            InstallLanguage(folder, messages);
            core::ScriptedInteraction ui;
            TFPar_Options options(folder.settings, ui);
            options.Prepare();

            // The editor is put in script mode before its text is set and before it is shown.
            TFAlt_ide_editor editor(ui);
            editor.SetScriptMode(true);
            editor.Editor()->SetPlainText(script);
            editor.resize(1000, 640);
            options.ApplyTo(editor);
            editor.show();
            QVERIFY(QTest::qWaitForWindowExposed(&editor));
            for (int line : {9, 19}) {
                editor.Editor()->GoToLine(line);
                editor.Command(QStringLiteral("actRunSetClearBreakpoint"))->trigger();
            }
            int pauses = 0;
            connect(&editor, &TFAlt_ide_editor::Paused, &editor, [&](int line) {
                ++pauses;
                QTimer::singleShot(0, &editor, [&, line] {
                    if (line == 9) // inside the function: its locals and both line marks
                        Save(editor, QString::fromLatin1(shot.file));
                    editor.Command(QStringLiteral("actRunRun"))->trigger();
                });
            });
            // The first Run starts the script; when it returns, both pauses must have happened, so
            // the two continues queued above ran while it was still going.
            editor.Command(QStringLiteral("actRunRun"))->trigger();
            QCOMPARE(pauses, 2);
            // The text is marked unmodified before the editor is destroyed at the end of the pass.
            editor.Editor()->setModified(false);
            TFInh_SaveForm::SetComponentTextLoader(nullptr);
        }
    }
};

// QTEST_MAIN supplies main with a QApplication, which the widgets need, and the moc include below
// provides the meta-object code for the two Q_OBJECT classes of this file.
QTEST_MAIN(ScreenshotsTest)
#include "screenshots_test.moc"
