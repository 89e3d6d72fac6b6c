// The database alias replacement window between real project windows: cells dragged from the
// left grid and dropped on the right become pairs, and "Done" replaces the target's data source,
// which the target opens again over the real tables.
#include "core/tables/table_drivers.h"
#include "engine/file_table_drivers.h"
#include "engine/sql/sqlite_connection.h"
#include "gui/projects/torzs_db_impexp.h"
#include "gui/projects/torzs_db_list.h"
#include "gui/tools/db_alias_drop_form.h"
#include "project_window_env.h"

#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <filesystem>

using namespace vellum;
using namespace vellum::gui;

namespace {

const char *const kNames[] = {"Abbot", "Baker", "Clark", "Dobbs", "Evans"};

std::string CellOf(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text().toStdString() : std::string();
}

int RowOfFile(const QTableWidget *grid, const std::string &file)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (CellOf(grid, r, 1) == file)
            return r;
    return -1;
}

} // namespace

class DbAliasDropTest : public QObject {
    Q_OBJECT

    test::ProjectWindowEnv m_env;
    std::string m_folder;
    std::string m_sqlite;

    // A listing project over the five-row .dbf table, with a filter and a key field choice.
    std::string ListingProject()
    {
        return m_env.folder->WriteProject(
            QStringLiteral("Projects/list.vpj"),
            {"[ProjectType]", "PT=2", "[DbSource]", "DBS_DBTYPE=1", "DBS_BDETALIAS=" + m_folder,
             "DBS_BDETNAME=people.dbf", "DBS_BDETNDXNAME=", "DBS_BDETTYPE=2", "DBS_BDETUPDMODE=0",
             "DBS_BDETAUREFRE=0", "DBS_BDETEXCL=0", "DBS_BDETFILTER=DbSourceDBS_BDETFILTER",
             "DBS_BDETFLTMODE1=0", "DBS_BDETFLTMODE2=0", "[DbSourceDBS_BDETFILTER]",
             "NAME <> 'Clark'", "[LBoxSdbFields]", "1"});
    }
    // An import/export project between the two tables of the SQLite file.
    std::string ImpExpProject()
    {
        std::vector<std::string> lines{"[ProjectType]", "PT=0"};
        for (const char *side : {"DbSource", "DbDest"})
            for (const std::string &line : std::vector<std::string>{
                     std::string("[") + side + "]", "DBS_DBTYPE=1", "DBS_BDETALIAS=" + m_sqlite,
                     std::string("DBS_BDETNAME=") + (side[2] == 'S' ? "src" : "dst"),
                     "DBS_BDETTYPE=2"})
                lines.push_back(line);
        return m_env.folder->WriteProject(QStringLiteral("Projects/copy.vpj"), lines);
    }

    // Drags the cell of the left grid onto the cell of the right grid as the mouse does.
    static bool DragAndDrop(TFToolDbAliasdrop &tool, int fromRow, int fromColumn, int toRow,
                            int toColumn)
    {
        std::unique_ptr<QMimeData> data(tool.DragData(fromRow, fromColumn));
        if (!data)
            return false;
        QTableWidget *grid = tool.StrGrDropProj();
        const QPoint at = grid->visualRect(grid->model()->index(toRow, toColumn)).center();
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->viewport(), &move);
        if (!move.isAccepted())
            return false;
        QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->viewport(), &drop);
        return drop.isAccepted();
    }

private slots:
    void initTestCase()
    {
        m_env.Start();
        m_folder = m_env.folder->Path(QStringLiteral("tables"));
        std::filesystem::create_directories(m_folder);
        const std::string dbf = m_folder + "/people.dbf";
        const engine::FileTableDriver *driver = core::DriverOfTable(dbf, "");
        QVERIFY(driver && driver->create);
        driver->create(dbf, {{"NAME", engine::FieldType::ftString, 12},
                             {"AMOUNT", engine::FieldType::ftInteger}});
        auto ds = driver->open(dbf);
        ds->Open();
        int amount = 10;
        for (const char *name : kNames) {
            ds->Append();
            ds->FieldByName("NAME").SetAsString(name);
            ds->FieldByName("AMOUNT").SetAsInteger(amount++);
            ds->Post();
        }
        ds->Close();
        m_sqlite = m_folder + "/copy.sqlite";
        engine::SqliteConnection db(
            engine::Alias{"make", {{"DRIVER", "SQLITE"}, {"DATABASE", m_sqlite}}});
        db.Connect();
        db.Execute("CREATE TABLE src (ID INTEGER, NAME VARCHAR(12))");
        db.Execute("CREATE TABLE dst (ID INTEGER, NAME VARCHAR(12))");
        db.Execute("INSERT INTO src VALUES (1, 'Solo')");
    }
    void cleanupTestCase() { m_env.Stop(); }
    void init() { m_env.ShowMain(); }
    void cleanup() { QVERIFY(m_env.CloseMain()); }

    // The listing's source dropped on the import/export project's destination: the target
    // takes the descriptor under its destination names, with filter and key fields, opens the
    // .dbf table as its destination, and its saved project holds the new sections.
    void sourceDroppedOnAnotherProjectsDestination()
    {
        auto *list = m_env.Open<TFTorzsDBList>(ListingProject());
        auto *copy = m_env.Open<TFTorzsDBImpExp>(ImpExpProject());
        QVERIFY(list && copy);
        QCOMPARE(copy->DestinationDataset()->RecordCount(), 0);

        TFToolDbAliasdrop tool(*m_env.main);
        tool.show();
        QTableWidget *drag = tool.StrGrDragProj();
        const int listRow = RowOfFile(drag, "list.vpj");
        const int copyRow = RowOfFile(tool.StrGrDropProj(), "copy.vpj");
        QVERIFY(listRow >= 0 && copyRow >= 0);
        QCOMPARE(CellOf(drag, listRow, 3), std::string()); // a listing has one side
        QCOMPARE(CellOf(drag, copyRow, 3), std::string("Destination"));

        // The file name column and the empty destination of the listing cannot be dragged; a
        // drop on the file name column is refused.
        QVERIFY(!tool.DragData(listRow, 1));
        QVERIFY(!tool.DragData(listRow, 3));
        QVERIFY(!DragAndDrop(tool, listRow, 2, copyRow, 1));
        QVERIFY(DragAndDrop(tool, listRow, 2, copyRow, 3));
        const auto pairs = tool.Pairs();
        QCOMPARE(pairs.size(), 1u);
        QCOMPARE(pairs[0].dragged, "(" + std::to_string(listRow + 1) + ".) list.vpj Source");
        QCOMPARE(pairs[0].dropped, "(" + std::to_string(copyRow + 1) + ".) copy.vpj Destination");

        QTest::mouseClick(tool.BtnDone(), Qt::LeftButton);
        QVERIFY(tool.Pairs().empty());
        QCOMPARE(tool.StrGrDDRes()->rowCount(), 1);
        QVERIFY(copy->Modified);
        // The target opened the .dbf table with the copied filter and key field choice.
        engine::Dataset *dest = copy->DestinationDataset();
        QVERIFY(dest);
        QVERIFY(dest->FindField("AMOUNT"));
        QCOMPARE(dest->RecordCount(), 4);
        QVERIFY(copy->LBoxDdbFields()->count() >= 2);
        QVERIFY(copy->LBoxDdbFields()->item(1)->isSelected());
        // The source side and the from project stay as they were.
        QCOMPARE(copy->SourceDataset()->RecordCount(), 1);
        QCOMPARE(list->SourceDataset()->RecordCount(), 4);

        QCOMPARE(copy->SaveProject(), 1);
        core::TStringHolder saved;
        QVERIFY(saved.LoadFromFile(copy->FileName, true));
        QCOMPARE(saved.ReadString("DbDest", "DBS_BDETNAME", ""), std::string("people.dbf"));
        QCOMPARE(saved.ReadString("DbDest", "DBS_BDETFILTER", ""),
                 std::string("DbDestDBS_BDETFILTER"));
        core::TStringHolder::Lines filter;
        saved.ReadSection("DbDestDBS_BDETFILTER", filter);
        QCOMPARE(filter, core::TStringHolder::Lines{"NAME <> 'Clark'"});
        QCOMPARE(saved.ReadString("DbSource", "DBS_BDETNAME", ""), std::string("src"));
    }

    // Source onto source: the listing takes the SQLite table; its former filter section goes.
    void sourceOntoSourceReplacesTheListingsTable()
    {
        auto *list = m_env.Open<TFTorzsDBList>(ListingProject());
        auto *copy = m_env.Open<TFTorzsDBImpExp>(ImpExpProject());
        QVERIFY(list && copy);
        TFToolDbAliasdrop tool(*m_env.main);
        tool.show();
        const int listRow = RowOfFile(tool.StrGrDropProj(), "list.vpj");
        const int copyRow = RowOfFile(tool.StrGrDragProj(), "copy.vpj");
        QVERIFY(DragAndDrop(tool, copyRow, 2, listRow, 2));
        QTest::mouseClick(tool.BtnDone(), Qt::LeftButton);
        QVERIFY(list->Modified);
        QCOMPARE(list->SourceDataset()->RecordCount(), 1);
        QVERIFY(!list->ProjectHolder.SectionExists("DbSourceDBS_BDETFILTER"));
        QCOMPARE(list->ProjectHolder.ReadString("DbSource", "DBS_BDETNAME", ""),
                 std::string("src"));
    }

    // "Cancel" on the second of three pairs leaves the first and the third; a pair whose window
    // moved in the order of the documents before "Done" is skipped.
    void cancelAndMovedWindows()
    {
        auto *list = m_env.Open<TFTorzsDBList>(ListingProject());
        auto *copy = m_env.Open<TFTorzsDBImpExp>(ImpExpProject());
        QVERIFY(list && copy);
        TFToolDbAliasdrop tool(*m_env.main);
        tool.show();
        const int listRow = RowOfFile(tool.StrGrDragProj(), "list.vpj");
        const int copyRow = RowOfFile(tool.StrGrDragProj(), "copy.vpj");
        QVERIFY(DragAndDrop(tool, listRow, 2, copyRow, 3));
        QVERIFY(DragAndDrop(tool, copyRow, 2, copyRow, 3));
        QVERIFY(DragAndDrop(tool, copyRow, 3, copyRow, 2));
        const auto three = tool.Pairs();
        QCOMPARE(three.size(), 3u);
        tool.StrGrDDRes()->setCurrentCell(1, 1);
        QTest::mouseClick(tool.BtnCancel(), Qt::LeftButton);
        const auto two = tool.Pairs();
        QCOMPARE(two.size(), 2u);
        QCOMPARE(two[0].dropped, three[0].dropped);
        QCOMPARE(two[1].dragged, three[2].dragged);

        // The other window comes to the front: the rows of the pairs name other windows now.
        m_env.main->MdiArea()->setActiveSubWindow(
            list == m_env.main->ActiveProject() ? copy->SubWindow() : list->SubWindow());
        QCoreApplication::processEvents();
        copy->Modified = false;
        QTest::mouseClick(tool.BtnDone(), Qt::LeftButton);
        QVERIFY(!copy->Modified);
        QVERIFY(tool.Pairs().empty());
        QCOMPARE(copy->DestinationDataset()->RecordCount(), 0);

        QVERIFY(DragAndDrop(tool, 0, 2, 0, 2));
        QTest::mouseClick(tool.BtnCancelall(), Qt::LeftButton);
        QVERIFY(tool.Pairs().empty());
        QCOMPARE(tool.StrGrDDRes()->rowCount(), 1);
    }
};

QTEST_MAIN(DbAliasDropTest)
#include "db_alias_drop_form_test.moc"
