// The SDF Creator window driven as a user drives it on a 1,000-line fixed-width file: three
// boundaries marked with mouse clicks (and a drag, a click on a marker and the Delete key) on
// the ruler, the file shown in the grid, the copy into a new dBASE table, the schema saved, the
// project saved and run by vellum-cli into the same table, and reopened; a running copy stops.
#include "core/scripted_interaction.h"
#include "core/sdf/sdf_project.h"
#include "engine/dbf/dbf_dataset.h"
#include "engine/dbf/dbf_table.h"
#include "engine/file_io.h"
#include "gui/data_module.h"
#include "gui/grids/fr_lx_grid.h"
#include "gui/grids/lx_db_search_grid.h"
#include "gui/lx_status_bar.h"
#include "gui/main_form.h"
#include "gui/options_form.h"
#include "gui/projects/project_classes.h"
#include "gui/projects/sdf_ruler.h"
#include "gui/projects/sdf_text_view.h"
#include "gui/projects/torzs_sdf_creator.h"
#include "project_window_env.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <fstream>

using namespace vellum;
using namespace vellum::gui;

namespace {

constexpr int kLines = 1000;

// Line i: CODE (5), NAME (12), AMOUNT (6, right-aligned).
std::string SdfLine(int i)
{
    char line[64];
    // Each line is 23 characters wide: "C%04d" gives 5, the name is left-aligned in 12, and the
    // amount is right-aligned in 6. For example, i = 7 gives "C0007", then "Name 7" followed by
    // six spaces, then "    21". This matches the boundaries 5, 17 and 23 that the first test
    // builds.
    std::snprintf(line, sizeof line, "C%04d%-12s%6d", i, ("Name " + std::to_string(i)).c_str(),
                  i * 3);
    return line;
}

void MakeTable(const std::string &path)
{
    // Creating the table anew before each test means every copy starts from an empty table with
    // the three fields.
    std::filesystem::remove(path);
    engine::DbfTable::Create(path, engine::DbfFlavor::DBase3,
                             {{"CODE", 'C', 5}, {"NAME", 'C', 12}, {"AMOUNT", 'N', 6}}, 1252);
}

// The records of the table as "CODE|NAME|AMOUNT" lines.
QStringList TableRows(const std::string &path)
{
    // The dataset reads the table from its file, so the rows reflect what was written to disk
    // rather than what the window holds in memory.
    engine::DbfDataset ds;
    ds.SetFileName(path);
    ds.Open();
    QStringList rows;
    for (ds.First(); !ds.Eof(); ds.Next())
        rows << QString::fromStdString(ds.FieldAt(0).AsString() + "|" + ds.FieldAt(1).AsString() +
                                       "|" + ds.FieldAt(2).AsString());
    return rows;
}

// Item texts are returned in list order, so comparisons also check the order of the layout.
QStringList ListItems(const QListWidget *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

void SendMouse(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons)
{
    // Sending events directly lets each move carry the held left button, which the ruler's drag
    // needs. The release passes NoButton because no button is held after it.
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

// The SDF file is written once for all tests. The table is recreated in init and the main window
// is closed in cleanup, so the tests share only the file.
class SdfWindowTest : public QObject {
    Q_OBJECT

private:
    // This supplies the program folder, the scripted answers and file choices (ui), and the main
    // window.
    test::ProjectWindowEnv m_env;
    // m_sdf is set once in initTestCase; m_table is set again in every init.
    std::string m_sdf, m_table;

    // The project points its data source at m_table, split into folder and file name, and its SDF
    // values at m_sdf with trimming on. The returned path is used both to open the window and to
    // run the command line.
    std::string WriteProject(const QString &name, const std::vector<std::string> &extra)
    {
        const std::filesystem::path table(m_table);
        std::vector<std::string> lines{"[ProjectType]",
                                       "PT=3",
                                       "[DbSource]",
                                       "DBS_DBTYPE=1",
                                       "DBS_BDETALIAS=" + table.parent_path().string(),
                                       "DBS_BDETNAME=" + table.filename().string(),
                                       "DBS_BDETNDXNAME=",
                                       "DBS_BDETTYPE=2",
                                       "DBS_BDETUPDMODE=0",
                                       "DBS_BDETAUREFRE=0",
                                       "DBS_BDETEXCL=0",
                                       "[SDFValues]",
                                       "EditFileN=" + m_sdf,
                                       "ChBoxTrimSpace=1"};
        // Extra lines go after the SDF values, so a caller can add whole sections, such as the
        // ready layout in aRunningCopyStops.
        lines.insert(lines.end(), extra.begin(), extra.end());
        return m_env.folder->WriteProject(name, lines);
    }
    TFTorzsSDFCreator *Open(const std::string &project)
    {
        return m_env.Open<TFTorzsSDFCreator>(project);
    }
    static void Trigger(TFTorzsSDFCreator *w, const char *name) { test::TriggerCommand(w, name); }
    static void ClickRuler(TSdfRuler *ruler, int column)
    {
        // The click lands at the column's centre on the ruler's band, 6 pixels down.
        QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(ruler->ColumnCenter(column), 6));
    }

private slots:
    void initTestCase()
    {
        m_env.Start();
        m_sdf = m_env.folder->Path("people.txt");
        // Binary mode keeps the "\r\n" line ends unchanged on every platform.
        std::ofstream out(m_sdf, std::ios::binary);
        for (int i = 0; i < kLines; ++i)
            out << SdfLine(i) << "\r\n";
    }
    void init()
    {
        m_table = m_env.folder->Path("people.dbf");
        MakeTable(m_table);
        // The main window must be shown and exposed before a project window opens in it.
        m_env.ShowMain();
        m_env.main->resize(1200, 800);
        QVERIFY(QTest::qWaitForWindowExposed(m_env.main.get()));
    }
    void cleanup() { QVERIFY(m_env.CloseMain()); }
    void cleanupTestCase() { m_env.Stop(); }

    void marksTheRulerCopiesSavesAndRunsFromTheCommandLine()
    {
        const std::string project = WriteProject(QStringLiteral("Projects/sdf.vpj"), {});
        TFTorzsSDFCreator *w = Open(project);
        QVERIFY(w);
        QTest::qWait(50); // the maximised window laid out
        QCOMPARE(w->TSFotorzs()->currentIndex(), 0);
        QCOMPARE(w->SynESample()->blockCount(), kLines);
        QCOMPARE(w->EditFileN()->text(), QStringLiteral("people.txt"));
        QVERIFY(w->ChBoxTrimSpace()->isChecked());
        // Copying stays disabled until a layout exists.
        QVERIFY(!w->Command(QStringLiteral("Act_CopyToSchemaDS"))->isEnabled());

        // Three clicks on the ruler's band; a fourth boundary added and removed by a click on
        // its marker; one more removed with Delete; the middle one dragged into place.
        TSdfRuler *ruler = w->PtBSample();
        ClickRuler(ruler, 5);
        ClickRuler(ruler, 12);
        ClickRuler(ruler, 23);
        // Widths are differences between boundaries: 5 − 0 = 5, 12 − 5 = 7, 23 − 12 = 11.
        QCOMPARE(ListItems(w->LBSmlArrPos()), (QStringList{"Field1=5", "Field2=7", "Field3=11"}));
        ClickRuler(ruler, 30);
        // A click on an existing boundary's marker removes it, so the fourth boundary at 30 is
        // gone again.
        QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(ruler->MarkerX(30), 6));
        QCOMPARE(w->LBSmlArrPos()->count(), 3);
        // The boundaries become 5, 12, 20 and 23, so the widths are 5, 7, 8 and 3.
        ClickRuler(ruler, 20);
        w->LBSmlArrPos()->setCurrentRow(2); // Field3 ends at 20
        ruler->setFocus();
        QTest::keyClick(ruler, Qt::Key_Delete);
        QCOMPARE(ListItems(w->LBSmlArrPos()), (QStringList{"Field1=5", "Field2=7", "Field3=11"}));
        // Moving the marker from 12 to 17 gives widths 5, 17 − 5 = 12 and 23 − 17 = 6, which is
        // the layout checked next.
        const QPoint from(ruler->MarkerX(12), 6);
        const QPoint to(ruler->MarkerX(17), 6);
        SendMouse(ruler, QEvent::MouseButtonPress, from, Qt::LeftButton);
        SendMouse(ruler, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        SendMouse(ruler, QEvent::MouseMove, to, Qt::LeftButton);
        SendMouse(ruler, QEvent::MouseButtonRelease, to, Qt::NoButton);
        const QStringList layout{"Field1=5", "Field2=12", "Field3=6"};
        QCOMPARE(ListItems(w->LBSmlArrPos()), layout);
        QCOMPARE(w->Project().Boundaries(), (std::vector<int>{5, 17, 23}));
        QVERIFY(w->Modified);

        // The dataset view: the file's lines cut by the layout.
        w->TSFotorzs()->setCurrentIndex(1);
        // Events must run so that the dataset page fills its grid before the model is read.
        QCoreApplication::processEvents();
        QAbstractItemModel *model = w->FR_LxGridView()->MyDBSearchGrid()->model();
        QCOMPARE(model->rowCount(), kLines);
        QCOMPARE(model->columnCount(), 3);
        QCOMPARE(model->data(model->index(7, 1)).toString(), QStringLiteral("Name 7"));
        // Row 7 holds 7 × 3 = 21; trimming removes the amount's leading spaces and the name's
        // padding.
        QCOMPARE(model->data(model->index(7, 2)).toString(), QStringLiteral("21"));

        // The copy into the new table: the offer to empty it declined.
        m_env.ui->PushAnswer(core::Answer::No);
        Trigger(w, "Act_CopyToSchemaDS");
        QCOMPARE(m_env.ui->TakeTexts(),
                 std::vector<std::string>{"Delete all records from the table?\rAre you sure?"});
        QStringList expected;
        // The expected rows rebuild SdfLine's fields without padding; for i = 7 this is
        // "C0007|Name 7|21".
        for (int i = 0; i < kLines; ++i)
            expected << QStringLiteral("C%1|Name %2|%3")
                            .arg(i, 4, 10, QLatin1Char('0'))
                            .arg(i)
                            .arg(i * 3);
        QCOMPARE(TableRows(m_table), expected);
        // After a successful copy the status bar's main text is left empty.
        QCOMPARE(w->SdfStatusBar()->MainText(), QString());

        // The schema saved as a file of its own.
        const std::string schema = m_env.folder->Path("people_schema.txt");
        // The queued path stands in for the save dialog's choice.
        m_env.ui->PushFile(schema);
        Trigger(w, "Act_SaveSchema");
        // Each layout item is written on its own line, ending in "\r\n".
        QCOMPARE(QString::fromStdString(engine::ReadWholeFile(schema)),
                 QStringLiteral("Field1=5\r\nField2=12\r\nField3=6\r\n"));

        // The project saved and run by the command line: emptied first, the same records.
        QCOMPARE(w->SaveProject(), 1);
        QVERIFY(!w->Modified);
        QProcess cli;
        // The table already holds 1,000 records. Getting the same 1,000 back shows that "--empty"
        // cleared it first; otherwise the run would have appended.
        cli.start(QStringLiteral(VELLUM_CLI),
                  {QStringLiteral("run"), QString::fromStdString(project),
                   QStringLiteral("--empty"), QStringLiteral("--yes")});
        // The command line is given up to 60 seconds to finish; stderr serves as the failure
        // message.
        QVERIFY(cli.waitForFinished(60000));
        const QByteArray err = cli.readAllStandardError();
        QVERIFY2(cli.exitCode() == 0, err.constData());
        QVERIFY2(err.contains("1000 record(s) copied"), err.constData());
        QCOMPARE(TableRows(m_table), expected);

        // Opened again: the file, the options and the layout.
        w->close();
        // This runs any deletion that closing the window posted, so reopening the project creates
        // a fresh window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TFTorzsSDFCreator *again = Open(project);
        QVERIFY(again);
        QCOMPARE(ListItems(again->LBSmlArrPos()), layout);
        // The full path appears here, while EditFileN showed only the file name.
        QCOMPARE(again->EditFileNDir()->text(), QString::fromStdString(m_sdf));
        QVERIFY(again->ChBoxTrimSpace()->isChecked());
        QVERIFY(!again->Modified);
    }

    // "Source file": the schema file's fields become the layout and the key field list, the
    // table goes (nothing to copy into), and the reopened project shows the file as its source.
    // Typed items join the layout.
    void aSchemaFileReplacesTheTableAndTypedItemsJoinTheLayout()
    {
        const std::string project = WriteProject(QStringLiteral("Projects/schema.vpj"), {});
        TFTorzsSDFCreator *w = Open(project);
        QVERIFY(w);
        const std::string schema = m_env.folder->Path("layout.txt");
        // Only CODE and NAME survive from this file, as the next check shows; the "[x]" and
        // "SKIP=0" lines are not taken into the layout.
        std::ofstream(schema, std::ios::binary) << "CODE=5\r\n[x]\r\nSKIP=0\r\nNAME=12\r\n";
        m_env.ui->PushFile(schema);
        Trigger(w, "Act_FileSource");
        QCOMPARE(ListItems(w->LBSmlArrPos()), (QStringList{"CODE=5", "NAME=12"}));
        QCOMPARE(ListItems(w->LBoxSdbFields()), (QStringList{"CODE", "NAME"}));
        QCOMPARE(w->StrGrSdb()->rowCount(), 2);
        QCOMPARE(w->StrGrSdb()->item(0, 1)->text(), QString::fromStdString(schema));
        QCOMPARE(w->Source().Kind(), core::SourceKind::None);
        QTest::keyClicks(w->EditSmlArrPos(), QStringLiteral("AMOUNT=6"));
        QTest::keyClick(w->EditSmlArrPos(), Qt::Key_Return);
        // "code=4" replaces "CODE=5" in its place, while "AMOUNT=6" was appended at the end. Items
        // with the same name regardless of case therefore replace one another.
        QTest::keyClicks(w->EditSmlArrPos(), QStringLiteral("code=4"));
        QTest::keyClick(w->EditSmlArrPos(), Qt::Key_Return);
        QCOMPARE(ListItems(w->LBSmlArrPos()), (QStringList{"code=4", "NAME=12", "AMOUNT=6"}));
        w->TSFotorzs()->setCurrentIndex(1);
        QCoreApplication::processEvents();
        QVERIFY(w->Command(QStringLiteral("DataSetNext"))->isEnabled());
        QVERIFY(!w->Command(QStringLiteral("Act_CopyToSchemaDS"))->isEnabled());
        QCOMPARE(w->SaveProject(), 1);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TFTorzsSDFCreator *again = Open(project);
        QVERIFY(again);
        QCOMPARE(again->StrGrSdb()->item(1, 1)->text(), QStringLiteral("layout.txt"));
        QCOMPARE(ListItems(again->LBoxSdbFields()), (QStringList{"CODE", "NAME"}));
        QCOMPARE(ListItems(again->LBSmlArrPos()), (QStringList{"code=4", "NAME=12", "AMOUNT=6"}));
    }

    // The stop command reaches a running copy through the events its progress lets run.
    void aRunningCopyStops()
    {
        // The [SDFValList] section gives a layout of widths 5, 12 and 6 without any ruler clicks.
        TFTorzsSDFCreator *w = Open(WriteProject(QStringLiteral("Projects/stop.vpj"),
                                                 {"[SDFValList]", "A=5", "B=12", "C=6"}));
        QVERIFY(w);
        w->TSFotorzs()->setCurrentIndex(1);
        QCoreApplication::processEvents();
        // This answers the question about emptying the table that the copy asks first.
        m_env.ui->PushAnswer(core::Answer::No);
        // A zero-delay timer fires only when the running copy lets events run. It checks the state
        // during the copy, then stops it.
        QTimer::singleShot(0, w, [w] {
            QVERIFY(w->Command(QStringLiteral("Act_StopCopy"))->isEnabled());
            QVERIFY(!w->TSFotorzs()->isEnabled());
            w->Command(QStringLiteral("Act_StopCopy"))->trigger();
        });
        const std::int64_t copied = w->CopyToSchemaDataset();
        // At least one record was copied before the stop took effect, but not all 1,000.
        QVERIFY2(copied >= 1 && copied < kLines, qPrintable(QString::number(copied)));
        // The table must hold exactly as many records as the copy reported.
        QCOMPARE(TableRows(m_table).size(), copied);
        // Once the copy returns, the stop command is disabled and copying and the tabs are enabled
        // again.
        QVERIFY(!w->Command(QStringLiteral("Act_StopCopy"))->isEnabled());
        QVERIFY(w->Command(QStringLiteral("Act_CopyToSchemaDS"))->isEnabled());
        QVERIFY(w->TSFotorzs()->isEnabled());
    }
};

// The moc include is required because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(SdfWindowTest)
#include "sdf_window_test.moc"
