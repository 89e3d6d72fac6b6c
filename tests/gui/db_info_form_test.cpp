// The database info window on a dBASE table with a production index, a Paradox table and a
// PostgreSQL table: the fields and indexes it lists, the physical field mode, and its
// CREATE TABLE text, which run in SQLite makes a table of the same fields.
#include "engine/dbf/dbf_dataset.h"
#include "engine/field_description.h"
#include "engine/paradox/paradox_dataset.h"
#include "engine/sql/query_dataset.h"
#include "engine/sql/sqlite_connection.h"
#include "gui/options_form.h"
#include "gui/tools/db_info_form.h"
#include "gui_test_env.h"
#include "postgres_server.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

#include <filesystem>

using namespace vellum;
using namespace vellum::gui;

// Each slot works on one shared window, created and shown by initTestCase, with its program folder
// and scripted interaction; cleanup clears the window between slots. Members are destroyed in
// reverse order, so the window goes before the interaction and the folder whose settings it was
// given.
class DbInfoFormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ProgramFolder> m_folder;
    std::unique_ptr<core::ScriptedInteraction> m_ui;
    std::unique_ptr<TFToolDBInfo> m_window;

    // Copies the named files from the test data folder into a subfolder of the same name in the
    // program folder, overwriting earlier copies. It returns the path of the first name, so the
    // table comes first and its index or memo files follow: CopyData("dbf", {"payments.dbf",
    // "payments.cdx"}) gives <program folder>/dbf/payments.dbf.
    std::string CopyData(const char *folder, std::initializer_list<const char *> names)
    {
        const std::string target = m_folder->Path(QString::fromLatin1(folder));
        std::filesystem::create_directories(target);
        for (const char *name : names)
            std::filesystem::copy_file(std::string(VELLUM_TEST_DATA) + "/" + folder + "/" + name,
                                       target + "/" + name,
                                       std::filesystem::copy_options::overwrite_existing);
        return target + "/" + *names.begin();
    }

    // Gives one entry per row, with an empty string for a row that has no item, so the list lines
    // up row for row with the expected list it is compared to.
    static QStringList Column(const QTableWidget &grid, int column)
    {
        QStringList cells;
        for (int r = 0; r < grid.rowCount(); ++r)
            cells << (grid.item(r, column) ? grid.item(r, column)->text() : QString());
        return cells;
    }

    static QStringList FieldNames(const engine::Dataset &dataset)
    {
        QStringList names;
        for (const std::string &name : dataset.FieldNames())
            names << QString::fromStdString(name);
        return names;
    }

    // Runs the window's CREATE TABLE text in a new SQLite database and gives the column names
    // and primary key of the table it made.
    engine::TableInfo RunInSqlite(const QString &text, const std::string &table)
    {
        // The file from an earlier call is removed first, so each run starts from an empty
        // database and the earlier run's table of the same name is not there.
        const std::string path = m_folder->Path(QStringLiteral("made.sqlite"));
        std::filesystem::remove(path);
        engine::SqliteConnection db(
            engine::Alias{"made", {{"DRIVER", "SQLITE"}, {"DATABASE", path}}});
        db.Connect();
        db.Execute(text.toStdString());
        // DescribeTable is read back from SQLite itself, so the names checked are those SQLite
        // made from the text, not the text itself.
        return db.DescribeTable(table);
    }

    static QStringList Names(const std::vector<engine::FieldDef> &columns)
    {
        QStringList names;
        for (const engine::FieldDef &c : columns)
            names << QString::fromStdString(c.name);
        return names;
    }

private slots:
    void initTestCase()
    {
        m_folder = std::make_unique<test::ProgramFolder>();
        // The resources are copied before the language is loaded, because the language's UI text
        // file is read from that folder.
        m_folder->CopyResources();
        m_folder->settings.LoadLanguage(-1);
        SHSystem().LoadFromFile(m_folder->settings.Language().uiTextFile, false);
        m_ui = std::make_unique<core::ScriptedInteraction>();
        m_window = std::make_unique<TFToolDBInfo>(m_folder->settings, *m_ui);
        m_window->show();
        // The window must be exposed before the mouse and key clicks that later slots send to its
        // controls.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Clear lets each slot start without the data sources that the previous slot showed.
    void cleanup() { m_window->Clear(); }

    void DbaseTableWithProductionIndex()
    {
        engine::DbfDataset dbf;
        dbf.SetFileName(CopyData("dbf", {"payments.dbf", "payments.cdx"}));
        dbf.Open();
        // The index grid comparison below means something only if the copied .cdx gave the table
        // at least one index.
        QVERIFY(!dbf.IndexDefs().empty());
        m_window->ShowDataSources({{"DbDest", nullptr, nullptr}, {"DbSource", &dbf, nullptr}});
        // Of the two sources, only DbSource has a dataset, so the combo box holds one name.
        QCOMPARE(m_window->CBDBNames()->count(), 1); // the source without a dataset is left out

        QCOMPARE(Column(*m_window->StrGrFldProp(), 1), FieldNames(dbf));
        QCOMPARE(m_window->StrGrFldProp()->horizontalHeaderItem(1)->text(),
                 QStringLiteral("Field name"));
        QStringList indexNames;
        for (const engine::IndexDef &index : dbf.IndexDefs())
            indexNames << QString::fromStdString(index.name);
        QCOMPARE(Column(*m_window->StrGrIndexProp(), 1), indexNames);
        // The statistics memo reports the number of index definitions; with two indexes it would
        // read "Index count = 2".
        QVERIFY(m_window->MemoDSStatics()->toPlainText().contains(
            QStringLiteral("Index count = %1").arg(indexNames.size())));
        QCOMPARE(Column(*m_window->StrGrSdb(), 0).value(0), QStringLiteral("Data source:"));

        const QString text = m_window->MemoDSTblStruct()->toPlainText();
        // The table name is the quoted file name with its extension, and the same name is passed
        // to RunInSqlite below.
        QVERIFY2(text.startsWith(QStringLiteral("CREATE TABLE \"payments.dbf\" (\n")),
                 qPrintable(text));
        QCOMPARE(Names(RunInSqlite(text, "payments.dbf").columns), FieldNames(dbf));
    }

    void ParadoxTableAndPhysicalFields()
    {
        engine::ParadoxDataset table;
        table.SetFileName(
            CopyData("paradox", {"CUSTOMER.DB", "CUSTOMER.PX", "CUSTOMER.MB", "CUSTOMER.X06"}));
        table.Open();
        m_window->ShowDataset(&table, "DbSource");
        QCOMPARE(Column(*m_window->StrGrFldProp(), 1), FieldNames(table));
        const engine::TableInfo made =
            RunInSqlite(m_window->MemoDSTblStruct()->toPlainText(), "CUSTOMER.DB");
        QCOMPARE(Names(made.columns), FieldNames(table));
        // A Paradox table whose .PX primary index came along produces a PRIMARY KEY in the text,
        // which SQLite reports back.
        QVERIFY(!made.primaryKey.empty()); // the table's key came along

        // The physical fields show the engine's field list with its type names in lower case.
        QTest::mouseClick(m_window->FieldModeButton(1), Qt::LeftButton);
        QCOMPARE(m_window->FieldMode(), 1);
        QCOMPARE(Column(*m_window->StrGrFldProp(), 1), FieldNames(table));
        QStringList types;
        // Column 2 of the grid is compared with element 2 of each entry of the engine's field
        // list, lowered, in the same row order as the field names.
        for (const std::vector<std::string> &entry : engine::GetTableFieldList(table, true, false))
            types << QString::fromStdString(entry[2]).toLower();
        QCOMPARE(Column(*m_window->StrGrFldProp(), 2), types);
        QCOMPARE(m_window->StrGrFldProp()->horizontalHeaderItem(2)->text(),
                 QStringLiteral("Physical type"));
        // The window is shared by all slots, so it returns to field mode 0 here.
        QTest::mouseClick(m_window->FieldModeButton(0), Qt::LeftButton);
    }

    void PostgresTableAndChoosingAmongSources()
    {
        // The server object is shared through a static reference. A missing install skips the
        // slot; an installed server that is not reachable fails it with the server's problem text.
        static engine::test::PostgresServer &server = engine::test::PostgresServer::Shared();
        if (server.Missing())
            QSKIP("PostgreSQL is not installed");
        QVERIFY2(server.Available(), server.Problem().c_str());
        engine::Alias alias = server.ConnectionAlias("pg");
        alias.SetParam("USER NAME", engine::test::PostgresServer::kUser);
        alias.SetParam("PASSWORD", engine::test::PostgresServer::kPassword);
        std::unique_ptr<engine::SqlConnection> pg = engine::MakeConnection(alias);
        pg->Connect();
        // A table left over from an interrupted run is dropped, so the CREATE TABLE below can
        // succeed.
        pg->Execute("DROP TABLE IF EXISTS info_people");
        pg->Execute("CREATE TABLE info_people (id integer PRIMARY KEY, name varchar(30) NOT NULL, "
                    "born date, paid numeric(9,2))");
        pg->Execute("CREATE UNIQUE INDEX info_people_name ON info_people (name)");
        std::unique_ptr<engine::QueryDataset> table = pg->OpenTable("info_people");
        std::unique_ptr<engine::QueryDataset> query = pg->NewQuery("SELECT name FROM info_people");
        query->Open();
        // The window shows the first source, the query. A query has no table name or indexes of
        // its own, so the text starts with the tbl_name placeholder and the index grid is empty.
        m_window->ShowDataSources(
            {{"DbSource", query.get(), nullptr}, {"DbDest", table.get(), nullptr}});
        QCOMPARE(m_window->MemoDSTblStruct()->toPlainText().section('\n', 0, 0),
                 QStringLiteral("CREATE TABLE tbl_name ("));
        QCOMPARE(m_window->StrGrIndexProp()->rowCount(), 0);

        m_window->CBDBNames()->setFocus();
        // Down moves the combo box to its second entry, and the grids and the text switch to
        // DbDest's table.
        QTest::keyClick(m_window->CBDBNames(), Qt::Key_Down);
        QCOMPARE(m_window->CBDBNames()->currentText(), QStringLiteral("DbDest"));
        QCOMPARE(Column(*m_window->StrGrFldProp(), 1), FieldNames(*table));
        const QStringList indexes = Column(*m_window->StrGrIndexProp(), 1);
        QVERIFY2(indexes.contains(QStringLiteral("info_people_name")),
                 qPrintable(indexes.join(',')));
        const engine::TableInfo made =
            RunInSqlite(m_window->MemoDSTblStruct()->toPlainText(), "info_people");
        QCOMPARE(Names(made.columns), FieldNames(*table));
        // The PostgreSQL primary key on id carries through the generated text into SQLite.
        QCOMPARE(made.primaryKey, std::vector<std::string>{"id"});
        // The window is cleared while the query and the table it was given still exist, before the
        // table is dropped.
        m_window->Clear();
        pg->Execute("DROP TABLE info_people");
    }
};

QTEST_MAIN(DbInfoFormTest)
#include "db_info_form_test.moc"
