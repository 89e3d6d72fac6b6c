// The fast report builder and its preview driven as a user does: from a listing window's grid
// the builder takes the columns, three are chosen with a new width, the preview pages, zooms,
// turns pages by commands, keys and dragging, saves the report and loads it back with the same
// pages, and the exports write the records in order; long work stops on request; the grid's
// "Nyomtatás" opens the builder on that grid; closing the listing window closes the preview
// that reads it.
#include "core/reports/report_export.h"
#include "core/scripted_interaction.h"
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
#include "gui/projects/torzs_db_list.h"
#include "gui/reports/grid_report_form.h"
#include "gui/reports/report_preview.h"
#include "gui/reports/report_preview_control.h"
#include "gui_test_env.h"
#include "widget_driver.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <sstream>

using namespace vellum;
using namespace vellum::gui;

namespace {

// 300 records are enough for more than two pages. The CSV check expects kRecords + 1 lines.
constexpr int kRecords = 300;

// Splits the whole file at '\n' and drops a trailing '\r', so both line endings compare alike. A
// final newline adds no empty last line.
QStringList Lines(const std::string &file)
{
    QStringList lines;
    std::istringstream in(engine::ReadWholeFile(file));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines << QString::fromStdString(line);
    }
    return lines;
}

} // namespace

// The folder, m_ui, the data module and the table are made once. The main window and the builder
// are remade for each test in init and destroyed in cleanup.
class ReportBuilderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ProgramFolder> m_folder;
    std::unique_ptr<core::ScriptedInteraction> m_ui;
    std::unique_ptr<TFDM_Compo> m_dm;
    std::unique_ptr<TFAlt_MainForm> m_main;
    std::unique_ptr<TFToolGridReport> m_builder;
    std::string m_table;

    // Writes a project that points at the table's folder and file name, then opens it through the
    // main window. Returns null when the open fails or the active project is not a listing window.
    // Otherwise it shows page 1 of the tab set and focuses the search grid, which the tests then
    // expect as the builder's source grid.
    TFTorzsDBList *OpenTable()
    {
        const std::filesystem::path p(m_table);
        const std::string project = m_folder->WriteProject(
            QStringLiteral("Projects/list.vpj"),
            {"[ProjectType]", "PT=2", "[DbSource]", "DBS_DBTYPE=1",
             "DBS_BDETALIAS=" + p.parent_path().string(), "DBS_BDETNAME=" + p.filename().string(),
             "DBS_BDETNDXNAME=", "DBS_BDETTYPE=2", "DBS_BDETUPDMODE=0", "DBS_BDETAUREFRE=0",
             "DBS_BDETEXCL=0", "DBS_BDETFILTER=DbSourceDBS_BDETFILTER", "DBS_BDETFLTMODE1=0",
             "DBS_BDETFLTMODE2=0"});
        if (!m_main->OpenFileGuarded(project))
            return nullptr;
        auto *w = dynamic_cast<TFTorzsDBList *>(m_main->ActiveProject());
        if (w) {
            w->TSFotorzs()->setCurrentIndex(1);
            w->FR_LxGridView()->MyDBSearchGrid()->setFocus();
            QCoreApplication::processEvents();
        }
        return w;
    }

    // Looks up a field by the label in column 2 of the builder's choose grid, or returns -1.
    int RowOf(const QString &label) const
    {
        QTableWidget *grid = m_builder->StrGridRepChooseFld();
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 2) && grid->item(r, 2)->text() == label)
                return r;
        return -1;
    }

    // Clicks via the item's rect, so the cell must have an item.
    void ClickCell(int row, int column)
    {
        QTableWidget *grid = m_builder->StrGridRepChooseFld();
        const QRect cell = grid->visualItemRect(grid->item(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // Builds the report of ID, NAME (150 pixels) and AMOUNT with the title "People" and gives
    // its preview window.
    TFAlt_ReportPreview *BuildReport()
    {
        // Each step that can fail returns null, so the caller's QVERIFY fails instead of crashing.
        m_main->Action(QStringLiteral("Act_ToolReport"))->trigger();
        // Activation takes the source grid again and rebuilds the rows: choose after it.
        if (!QTest::qWaitForWindowActive(m_builder.get()))
            return nullptr;
        QCoreApplication::processEvents();
        if (!m_builder->SourceGrid())
            return nullptr;
        QTableWidget *grid = m_builder->StrGridRepChooseFld();
        // Every shown column starts flagged; CITY and NOTE are clicked off.
        for (const char *label : {"CITY", "NOTE"})
            ClickCell(RowOf(QString::fromLatin1(label)), 1);
        // Column 3 holds the width. F2 opens the cell editor, and selectAll makes "150" replace
        // the old width instead of adding to it.
        const int name = RowOf(QStringLiteral("NAME"));
        grid->setCurrentCell(name, 3);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2);
        auto *editor = grid->viewport()->findChild<QLineEdit *>();
        if (!editor)
            return nullptr;
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("150"));
        QTest::keyClick(editor, Qt::Key_Return);
        test::TypeInto(m_builder->EditRepName(), QStringLiteral("People"));
        // OK opens the preview as the new active project. qobject_cast gives null if anything else
        // is active.
        QTest::mouseClick(m_builder->BtnOK(), Qt::LeftButton);
        QCoreApplication::processEvents();
        return qobject_cast<TFAlt_ReportPreview *>(m_main->ActiveProject());
    }

private slots:
    void initTestCase()
    {
        m_folder = std::make_unique<test::ProgramFolder>();
        m_folder->CopyResources();
        m_folder->settings.LoadLanguage(-1);
        SHSystem().LoadFromFile(m_folder->settings.Language().uiTextFile, false);
        InstallWindowTexts(m_folder->settings);
        // Made before the data module, which takes it by reference.
        m_ui = std::make_unique<core::ScriptedInteraction>();
        m_dm = std::make_unique<TFDM_Compo>(*m_ui, m_folder->settings,
                                            std::make_unique<core::MemorySecretStore>());
        // Lets opening a project of this type create its listing window.
        RegisterProjectWindows(*m_dm);
        m_table = m_folder->Path("people.dbf");
        // Five fields with code page 1252. Record i holds ID i, "Name i", City i%7, AMOUNT 3*i and
        // a memo note, so record 300 has AMOUNT 900.
        engine::DbfTable::Create(m_table, engine::DbfFlavor::DBase3,
                                 {{"ID", 'N', 6},
                                  {"NAME", 'C', 12},
                                  {"CITY", 'C', 12},
                                  {"AMOUNT", 'N', 8},
                                  {"NOTE", 'M'}},
                                 1252);
        engine::DbfDataset ds;
        ds.SetFileName(m_table);
        ds.Open();
        for (int i = 1; i <= kRecords; ++i) {
            ds.Append();
            ds.FieldByName("ID").SetAsInteger(i);
            ds.FieldByName("NAME").SetAsString("Name " + std::to_string(i));
            ds.FieldByName("CITY").SetAsString("City " + std::to_string(i % 7));
            ds.FieldByName("AMOUNT").SetAsInteger(i * 3);
            ds.FieldByName("NOTE").SetAsString("Note " + std::to_string(i));
            ds.Post();
        }
    }
    void init()
    {
        m_main = std::make_unique<TFAlt_MainForm>(*m_ui, m_folder->settings);
        m_builder = std::make_unique<TFToolGridReport>(m_folder->settings, *m_ui);
        // Connects the builder to the main window so that Act_ToolReport reaches it.
        InstallReportBuilder(*m_main, *m_builder);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    }
    // The builder goes before the main window. Flushing deferred deletes ends the closed windows
    // before the next test. AllAnswersUsed fails the test if a pushed file or text was never asked
    // for.
    void cleanup()
    {
        m_builder.reset();
        m_main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_ui->AllAnswersUsed());
        m_ui->Reset();
    }
    // The data module is released before the folder that holds its table.
    void cleanupTestCase()
    {
        m_dm.reset();
        m_folder.reset();
    }

    void choosePreviewNavigateSaveLoadAndExport()
    {
        TFTorzsDBList *listing = OpenTable();
        QVERIFY(listing);
        TFAlt_ReportPreview *preview = BuildReport();
        QVERIFY(preview);
        QCOMPARE(m_builder->SourceGrid(), listing->FR_LxGridView()->MyDBSearchGrid());
        QCOMPARE(m_builder->StrGridRepChooseFld()->item(RowOf(QStringLiteral("NAME")), 3)->text(),
                 QStringLiteral("150"));
        QVERIFY2(preview->windowTitle().endsWith(QStringLiteral(" (People)")),
                 qPrintable(preview->windowTitle()));

        // Three columns, NAME 150 pixels wide, the records in order over the pages.
        const core::ReportDocument &report = *preview->Report();
        const int pages = report.PageCount();
        QVERIFY(pages > 2);
        const core::ReportPage first = report.Page(0);
        // Band 1 holds the header texts: three remain after CITY and NOTE were clicked off.
        QCOMPARE(first.bands[1].texts.size(), std::size_t{3});
        QCOMPARE(QString::fromStdString(first.bands[1].texts[1].text), QStringLiteral("NAME"));
        // 150 pixels at 96 per inch are stored in millimetres: 150 / 96 * 25.4 = 39.6875.
        QVERIFY(qAbs(first.bands[1].texts[1].width - 150 / 96.0 * 25.4) < 1e-9);
        QCOMPARE(QString::fromStdString(first.bands[2].texts[1].text), QStringLiteral("Name 1"));
        QCOMPARE(preview->MainStatusBar()->MainText(),
                 QStringLiteral("People - %1 pages FINISHED").arg(pages));
        QCOMPARE(preview->SePage()->maximum(), pages);
        QCOMPARE(preview->SeZoom()->value(), 100);
        QVERIFY(preview->Command(QStringLiteral("Act_ZoomTo100"))->isChecked());

        // Zoom by the spin box: at 300 % the page is larger than the view both ways.
        TFURQRPreview *control = preview->Preview();
        // At 300 % the image must be three times this width, within 3 pixels for rounding.
        const int width100 = control->PageImage().width();
        preview->SeZoom()->setValue(300);
        QCOMPARE(control->Zoom(), 300);
        QVERIFY(qAbs(control->PageImage().width() - 3 * width100) <= 3);
        QScrollBar *h = control->horizontalScrollBar();
        QScrollBar *v = control->verticalScrollBar();
        QVERIFY(h->maximum() > 0 && v->maximum() > 0);

        // Page commands and keys: S at the bottom of a page goes on, W at the top goes back
        // to the previous page's bottom.
        preview->Command(QStringLiteral("Act_LastPage"))->trigger();
        QCOMPARE(control->PageNumber(), pages);
        QCOMPARE(preview->SePage()->value(), pages);
        // Next page on the last page stays there.
        preview->Command(QStringLiteral("Act_NextPage"))->trigger();
        QCOMPARE(control->PageNumber(), pages);
        preview->Command(QStringLiteral("Act_FirstPage"))->trigger();
        QCOMPARE(control->PageNumber(), 1);
        // S scrolls one step, and Ctrl+S jumps to the bottom while staying on page 1. S at the
        // bottom then moves to page 2 with the scroll at the top.
        QTest::keyClick(control, Qt::Key_S);
        QCOMPARE(v->value(), v->singleStep());
        QTest::keyClick(control, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(v->value(), v->maximum());
        QCOMPARE(control->PageNumber(), 1);
        QTest::keyClick(control, Qt::Key_S);
        QCOMPARE(control->PageNumber(), 2);
        QCOMPARE(preview->SePage()->value(), 2);
        QCOMPARE(v->value(), 0);
        QTest::keyClick(control, Qt::Key_W);
        QCOMPARE(control->PageNumber(), 1);
        QCOMPARE(v->value(), v->maximum());
        // Ctrl+D scrolls fully right.
        QTest::keyClick(control, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(h->value(), h->maximum());

        // Dragging the page to the right scrolls it back by one increment.
        h->setValue(h->maximum() / 2);
        const int before = h->value();
        QTest::mousePress(control->viewport(), Qt::LeftButton, {}, QPoint(200, 200));
        // The move goes three increments right, yet the check expects the value to drop by exactly
        // one. The event is built by hand so it carries the held left button.
        const QPointF to(200 + 3 * h->singleStep(), 200);
        QMouseEvent move(QEvent::MouseMove, to, control->viewport()->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(control->viewport(), &move);
        QTest::mouseRelease(control->viewport(), Qt::LeftButton, {}, QPoint(200, 200));
        QCOMPARE(h->value(), before - h->singleStep());
        // Zoom to width unchecks 100 % and sets the spin box to the control's zoom.
        preview->Command(QStringLiteral("Act_ZoomToWidth"))->trigger();
        QVERIFY(preview->Command(QStringLiteral("Act_ZoomToWidth"))->isChecked());
        QVERIFY(!preview->Command(QStringLiteral("Act_ZoomTo100"))->isChecked());
        QCOMPARE(preview->SeZoom()->value(), control->Zoom());
        preview->Command(QStringLiteral("Act_LastPage"))->trigger();

        // Saved under a name without extension: ".qrp" is added; loaded back the pages are
        // the same, drawn the same.
        std::vector<std::string> original;
        // Page descriptions are taken before saving, to compare with the loaded report.
        for (int p = 0; p < pages; ++p)
            original.push_back(core::DescribePage(report.Page(p)));
        // Back to 100 % on page 1, because the loaded report opens on page 1 and its image must
        // equal this one.
        preview->SeZoom()->setValue(100);
        preview->Command(QStringLiteral("Act_FirstPage"))->trigger();
        const QImage firstImage = control->PageImage();
        const std::string saved = m_folder->Path("result");
        // Answers the save dialog with a name that has no extension.
        m_ui->PushFile(saved);
        preview->Command(QStringLiteral("Act_SaveReport"))->trigger();
        QVERIFY(std::filesystem::exists(saved + ".qrp"));
        m_ui->PushFile(saved + ".qrp");
        preview->Command(QStringLiteral("Act_LoadReport"))->trigger();
        // Loading replaces the report object with a new one.
        QVERIFY(preview->Report() != &report);
        QCOMPARE(preview->Report()->PageCount(), pages);
        for (int p = 0; p < pages; ++p)
            QCOMPARE(core::DescribePage(preview->Report()->Page(p)),
                     original[static_cast<std::size_t>(p)]);
        QCOMPARE(control->PageNumber(), 1);
        QCOMPARE(control->PageImage(), firstImage);
        preview->Command(QStringLiteral("Act_LastPage"))->trigger();
        QCOMPARE(control->PageNumber(), pages);

        // Exports of the loaded pages: CSV with the separator asked for, HTML and PDF.
        const std::string csv = m_folder->Path("people.csv");
        m_ui->PushFile(csv);
        // Answers the separator request. Only the file name differs between the CSV, HTML and PDF
        // saves.
        m_ui->PushText(std::string(";"));
        preview->Command(QStringLiteral("Act_SaveReport"))->trigger();
        QCOMPARE(m_ui->TextRequests().back(),
                 (std::pair<std::string, std::string>("Adatbekérés", "Elválasztó karakter:")));
        const QStringList lines = Lines(csv);
        QCOMPARE(lines.size(), kRecords + 1);
        QCOMPARE(lines[0], QStringLiteral("ID;NAME;AMOUNT"));
        for (int i = 1; i <= kRecords; ++i)
            QCOMPARE(lines[i], QStringLiteral("%1;Name %1;%2").arg(i).arg(i * 3));
        const std::string html = m_folder->Path("people.html");
        m_ui->PushFile(html);
        preview->Command(QStringLiteral("Act_SaveReport"))->trigger();
        // The last record must appear as a row: 300, "Name 300", 900.
        QVERIFY(
            Lines(html).contains(QStringLiteral("<tr><td>%1</td><td>Name %1</td><td>%2</td></tr>")
                                     .arg(kRecords)
                                     .arg(kRecords * 3)));
        const std::string pdf = m_folder->Path("people.pdf");
        m_ui->PushFile(pdf);
        preview->Command(QStringLiteral("Act_SaveReport"))->trigger();
        // rfind at position 0 checks only that the file starts with the PDF header.
        QVERIFY(engine::ReadWholeFile(pdf).rfind("%PDF-", 0) == 0);

        // A file that is not there.
        const std::string missing = m_folder->Path("missing.qrp");
        // Clears earlier texts so the compare sees only the load error.
        m_ui->TakeTexts();
        m_ui->PushFile(missing);
        preview->Command(QStringLiteral("Act_LoadReport"))->trigger();
        QCOMPARE(m_ui->TakeTexts(),
                 std::vector<std::string>{"Unable load selected file: " + missing});
    }

    // The timer fires while the save is still running, which the stopEnabled check proves. It then
    // stops the save, which must leave no file, no message and the commands as they are when idle.
    void stopEndsLongWorkWithoutAFile()
    {
        QVERIFY(OpenTable());
        TFAlt_ReportPreview *preview = BuildReport();
        QVERIFY(preview);
        const std::string pdf = m_folder->Path("stopped.pdf");
        m_ui->PushFile(pdf);
        bool stopEnabled = false;
        QTimer::singleShot(0, preview, [&] {
            stopEnabled = preview->Command(QStringLiteral("Act_Stop"))->isEnabled();
            preview->Command(QStringLiteral("Act_Stop"))->trigger();
        });
        preview->Command(QStringLiteral("Act_SaveReport"))->trigger();
        QVERIFY(stopEnabled);
        QVERIFY(!std::filesystem::exists(pdf));
        QVERIFY(!preview->Busy());
        QVERIFY(!preview->Command(QStringLiteral("Act_Stop"))->isEnabled());
        QVERIFY(preview->Command(QStringLiteral("Act_SaveReport"))->isEnabled());
        QVERIFY(m_ui->TakeTexts().empty()); // a stop is silent
    }

    // The grid's popup print must open the hidden builder on that grid, with one row for each of
    // the table's five fields.
    void gridPopupPrintOpensTheBuilderOnThatGrid()
    {
        TFTorzsDBList *listing = OpenTable();
        QVERIFY(listing);
        QVERIFY(!m_builder->isVisible());
        auto *print =
            listing->FR_LxGridView()->findChild<QAction *>(QStringLiteral("MGrNyomtatas"));
        QVERIFY(print);
        QVERIFY(print->isEnabled());
        print->trigger();
        QVERIFY(m_builder->isVisible());
        QCOMPARE(m_builder->SourceGrid(), listing->FR_LxGridView()->MyDBSearchGrid());
        QCOMPARE(m_builder->StrGridRepChooseFld()->rowCount(), 5);
    }

    void closingTheListingClosesItsPreview()
    {
        TFTorzsDBList *listing = OpenTable();
        QVERIFY(listing);
        // A QPointer becomes null once the preview is deleted, and QTRY_VERIFY waits for that.
        QPointer<TFAlt_ReportPreview> preview = BuildReport();
        QVERIFY(preview);
        listing->SubWindow()->close();
        // Runs the deferred deletes that closing the listing window leaves.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(preview.isNull());
    }
};

// Builds the application and runs the slots in order, with init and cleanup around each one.
QTEST_MAIN(ReportBuilderTest)
#include "report_builder_test.moc"
