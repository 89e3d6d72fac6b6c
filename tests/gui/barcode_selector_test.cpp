// The barcode selector over a listing window of a real dBASE table, with a pseudo-terminal as
// the scanner's port: a missing settings file is reported and created, a scan locates its row
// by two key fields and marks it, an unplugged scanner is reported while the window keeps
// working, codes are written into the edited record (and reach the file) while bad codes are
// refused whole, and the dataset lock keeps the chosen window.
#include "core/barcode/bar_code_settings.h"
#include "core/string_holder.h"
#include "engine/dbf/dbf_dataset.h"
#include "engine/dbf/dbf_table.h"
#include "engine/file_io.h"
#include "gui/grids/fr_lx_grid.h"
#include "gui/grids/lx_db_search_grid.h"
#include "gui/projects/torzs_db_list.h"
#include "gui/tools/bar_code_scaner.h"
#include "gui/tools/barcode_sel_form.h"
#include "project_window_env.h"
#include "pseudo_terminal.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

#include <filesystem>

using namespace vellum;
using namespace vellum::gui;
using test::PseudoTerminal;

namespace {

// One record of the test table, in the order of its fields CODE, SUB and NAME.
struct Article {
    const char *code, *sub, *name;
};
// Two records share CODE 10002 and differ only in SUB. A lookup on CODE alone cannot tell them
// apart, so the scan test needs both keys to reach record 3 (10002/005).
const Article kStock[] = {{"10001", "001", "Pencil"},
                          {"10002", "002", "Ruler"},
                          {"10002", "005", "Long ruler"},
                          {"10003", "001", "Eraser"}};

// Every record of the file as "CODE/SUB/NAME", read afresh.
QStringList RecordsInFile(const std::string &path)
{
    // A new dataset is opened on the file, so the result shows what was written to disk, not what
    // the window holds.
    engine::DbfDataset ds;
    ds.SetFileName(path);
    ds.Open();
    QStringList records;
    for (ds.First(); !ds.Eof(); ds.Next())
        records << QString::fromStdString(ds.FieldByName("CODE").AsString() + "/" +
                                          ds.FieldByName("SUB").AsString() + "/" +
                                          ds.FieldByName("NAME").AsString());
    return records;
}

// Other messages can arrive in the same step, so every text is searched, not just the last.
bool AnyTextContains(const std::vector<std::string> &texts, const char *part)
{
    for (const std::string &text : texts)
        if (text.find(part) != std::string::npos)
            return true;
    return false;
}

} // namespace

// m_env starts once for all tests. init gives each test a new four-record table, no settings file,
// the main window and a new selector.
class BarcodeSelectorTest : public QObject {
    Q_OBJECT

    test::ProjectWindowEnv m_env;
    // cleanup resets the selector before closing the main window.
    std::unique_ptr<TFToolBarcodeSel> m_selector;
    std::string m_table;

    TFTorzsDBList *OpenTable(const std::string &path, const QString &project)
    {
        const std::filesystem::path p(path);
        // The table path is split for the project: the folder goes to DBS_BDETALIAS and the file
        // name to DBS_BDETNAME, for example the test folder and "stock.dbf".
        const std::string file = m_env.folder->WriteProject(
            project,
            {"[ProjectType]", "PT=2", "[DbSource]", "DBS_DBTYPE=1",
             "DBS_BDETALIAS=" + p.parent_path().string(), "DBS_BDETNAME=" + p.filename().string(),
             "DBS_BDETNDXNAME=", "DBS_BDETTYPE=2", "DBS_BDETUPDMODE=0", "DBS_BDETAUREFRE=0",
             "DBS_BDETEXCL=0", "DBS_BDETFILTER=DbSourceDBS_BDETFILTER", "DBS_BDETFLTMODE1=0",
             "DBS_BDETFLTMODE2=0"});
        // Returns null if the project does not open or the active project is not a listing window.
        if (!m_env.main->OpenFileGuarded(file))
            return nullptr;
        auto *w = dynamic_cast<TFTorzsDBList *>(m_env.main->ActiveProject());
        if (w) {
            // Switches the window to its second tab and focuses its grid, then lets queued events
            // run before the caller looks at it.
            w->TSFotorzs()->setCurrentIndex(1);
            w->FR_LxGridView()->MyDBSearchGrid()->setFocus();
            QCoreApplication::processEvents();
        }
        return w;
    }
    static TDBGridPlus *Grid(TFTorzsDBList *w) { return w->FR_LxGridView()->MyDBSearchGrid(); }

    // "BarCPort.ini" with the scanner in use on the port.
    static void WriteSettings(const QString &port)
    {
        // Only the port name is changed; every other setting keeps its default. An empty name
        // gives a port that cannot be opened.
        core::BarCodeSettings s;
        s.portName = port.toStdString();
        core::TStringHolder holder;
        core::WriteBarCodeSettings(holder, s);
        holder.SaveToFile(core::BarCodeSettingsFile(), false);
    }

    // "Barcode selector" from the main window's menu, over the window worked in last.
    bool ShowSelector()
    {
        // InstallBarcodeSelector in init connected this action to m_selector.
        m_env.main->Action(QStringLiteral("Act_ToolBarcode"))->trigger();
        // Fails if the selector does not become the active window within QTest's default wait.
        if (!QTest::qWaitForWindowActive(m_selector.get()))
            return false;
        QCoreApplication::processEvents();
        return true;
    }

    // Moves the fields into the search order as the user does: a click on the field, then on
    // the right arrow.
    void ChooseKeys(const QStringList &names)
    {
        // Keys are added in the order given, and the whole search order is compared at the end, so
        // keys already listed before make the check fail.
        QListWidget *fields = m_selector->LbFields();
        for (const QString &name : names) {
            const QList<QListWidgetItem *> found = fields->findItems(name, Qt::MatchExactly);
            QVERIFY2(!found.isEmpty(), qPrintable(name));
            QTest::mouseClick(fields->viewport(), Qt::LeftButton, {},
                              fields->visualItemRect(found.first()).center());
            QTest::mouseClick(m_selector->BtnRight(), Qt::LeftButton);
        }
        QStringList keys;
        for (int i = 0; i < m_selector->LbSortOrder()->count(); ++i)
            keys << m_selector->LbSortOrder()->item(i)->text();
        QCOMPARE(keys, names);
    }

private slots:
    void initTestCase() { m_env.Start(); }
    void init()
    {
        m_table = m_env.folder->Path("stock.dbf");
        // The file is deleted so that each test starts from the state it expects.
        std::filesystem::remove(m_table);
        std::filesystem::remove(core::BarCodeSettingsFile());
        // Code page 1252 is what the refused-code test relies on for a character the table cannot
        // hold.
        engine::DbfTable::Create(m_table, engine::DbfFlavor::DBase3,
                                 {{"CODE", 'C', 5}, {"SUB", 'C', 3}, {"NAME", 'C', 12}}, 1252);
        engine::DbfDataset ds;
        ds.SetFileName(m_table);
        ds.Open();
        for (const Article &a : kStock) {
            ds.Append();
            ds.FieldByName("CODE").SetAsString(a.code);
            ds.FieldByName("SUB").SetAsString(a.sub);
            ds.FieldByName("NAME").SetAsString(a.name);
            // Each record is posted before the next Append.
            ds.Post();
        }
        ds.Close();
        m_env.ShowMain();
        m_selector = std::make_unique<TFToolBarcodeSel>(m_env.folder->settings, *m_env.ui);
        // Hooks the selector into the main window's menu action that ShowSelector triggers.
        InstallBarcodeSelector(*m_env.main, *m_selector);
    }
    void cleanup()
    {
        // The selector goes first, then the main window must close; a failed close fails the test.
        m_selector.reset();
        QVERIFY(m_env.CloseMain());
    }
    void cleanupTestCase() { m_env.Stop(); }

    void aMissingSettingsFileIsReportedAndCreated()
    {
        QVERIFY(ShowSelector());
        // With no settings file, a message is shown and the file is written afresh, starting with
        // its section heading.
        QVERIFY(AnyTextContains(m_env.ui->TakeTexts(), "BarCPort.ini file bad position!"));
        QVERIFY(!m_selector->Scanner().Connected());
        core::TStringHolder holder;
        QVERIFY(holder.LoadFromFile(core::BarCodeSettingsFile(), false));
        QCOMPARE(holder.Strings().front(), std::string("[BarCPort]"));
        // The settings shown: the scanner in use at 9600 baud, 8 data bits, no flow control.
        for (const auto &[key, value] :
             {std::pair{"PAR_Barcode", "1"}, std::pair{"PAR_BtSec", "7"},
              std::pair{"PAR_DataBit", "3"}, std::pair{"PAR_FlowCtrl", "2"},
              std::pair{"PAR_WWOnly", "1"}, std::pair{"PAR_SelectRow", "1"},
              std::pair{"PAR_AutoSelect", "0"}})
            QCOMPARE(holder.ReadString("BarCPort", key, "?"), std::string(value));

        // Options: "OK" saves what is shown and hides them, "Cancel" reads the file back.
        QTest::mouseClick(m_selector->BtnBarCodeOpt(), Qt::LeftButton);
        // Opening the options shows the panel and widens the client area to kWidthWithOptions; OK
        // narrows it back.
        QVERIFY(m_selector->OptionsPanel()->isVisible());
        QCOMPARE(m_selector->ClientArea()->width(), TFToolBarcodeSel::kWidthWithOptions);
        // The chosen index itself is stored, so index 2 reads back as PAR_Parity=2.
        m_selector->PortCombo(5)->setCurrentIndex(2); // parity "Even"
        QTest::mouseClick(m_selector->ChBAutoSelect(), Qt::LeftButton);
        QTest::mouseClick(m_selector->BtnOK(), Qt::LeftButton);
        QVERIFY(!m_selector->OptionsPanel()->isVisible());
        QCOMPARE(m_selector->ClientArea()->width(), TFToolBarcodeSel::kWidthWithoutOptions);
        QVERIFY(holder.LoadFromFile(core::BarCodeSettingsFile(), false));
        QCOMPARE(holder.ReadString("BarCPort", "PAR_Parity", "?"), std::string("2"));
        QCOMPARE(holder.ReadString("BarCPort", "PAR_AutoSelect", "?"), std::string("1"));
        QTest::mouseClick(m_selector->BtnBarCodeOpt(), Qt::LeftButton);
        m_selector->PortCombo(5)->setCurrentIndex(4);
        QTest::mouseClick(m_selector->BtnCancel(), Qt::LeftButton);
        // Cancel reloads the file, so the unsaved index 4 goes back to the saved 2.
        QCOMPARE(m_selector->PortCombo(5)->currentIndex(), 2);
        m_env.ui->TakeTexts(); // the port without a name cannot be opened
    }

    // The settings delivered with the program (a new user's first show): no message, no port
    // opened, the usual 9600 baud, 8 data bits.
    void theDeliveredSettingsOpenQuietlyWithTheScannerOff()
    {
        // Places the delivered file where the selector looks for its settings.
        std::filesystem::copy_file(std::string(VELLUM_SOURCE_RESOURCES) + "/BarCPort.ini",
                                   core::BarCodeSettingsFile());
        QVERIFY(ShowSelector());
        QCOMPARE(m_env.ui->TakeTexts(), std::vector<std::string>{});
        QVERIFY(!m_selector->Scanner().Connected());
        QVERIFY(!m_selector->ChBBarcodeScan()->isChecked());
        QCOMPARE(m_selector->PortCombo(2)->currentText(), QStringLiteral("9600"));
        QCOMPARE(m_selector->PortCombo(3)->currentText(), QStringLiteral("8"));
    }

    void aScanLocatesItsRowByTwoKeysAndAnUnpluggedScannerIsReported()
    {
        PseudoTerminal pty;
        WriteSettings(pty.Path());
        TFTorzsDBList *w = OpenTable(m_table, QStringLiteral("Projects/stock.vpj"));
        QVERIFY(w);
        QVERIFY(ShowSelector());
        QVERIFY(m_selector->Scanner().Connected());
        QCOMPARE(m_selector->CBDBNames()->currentText(), QStringLiteral("DbSource"));
        QCOMPARE(m_selector->ChosenWindow(), w);
        QVERIFY(m_selector->BtnAutoSelect()->isEnabled());
        ChooseKeys({QStringLiteral("CODE"), QStringLiteral("SUB")});

        // The scanner's "E" prefix: 8 characters from the second, CODE 10002 and SUB 005.
        QVERIFY(pty.Send(QByteArray("E10002005X\0", 11)));
        // 10002005 splits over the key widths into CODE 10002 and SUB 005, which is record 3
        // (RecNo counts from 1) and grid row 2 (counting from 0).
        QTRY_COMPARE(w->SourceDataset()->RecNo(), std::int64_t{3});
        QVERIFY(Grid(w)->selectionModel()->isRowSelected(2, {}));
        QCOMPARE(m_selector->LoggedLines(), QStringList{QStringLiteral("10002005")});

        // A code with no match adds a log line "Not found." after the code, making three lines,
        // and leaves the current record unchanged.
        QVERIFY(pty.Send(QByteArray("99999999\0", 9)));
        QTRY_COMPARE(int(m_selector->LoggedLines().size()), 3);
        QCOMPARE(m_selector->LoggedLines().last().trimmed(), QStringLiteral("Not found."));
        QCOMPARE(w->SourceDataset()->RecNo(), std::int64_t{3});

        // Unplugged: told once, and codes still work on the dataset.
        pty.CloseMaster();
        QTRY_VERIFY(!m_selector->Scanner().Connected());
        QVERIFY(AnyTextContains(m_env.ui->TakeTexts(), "is no longer available"));
        // The loss is also noted in the log, on a line starting with '!'.
        QVERIFY(m_selector->LoggedLines().last().startsWith(QLatin1Char('!')));
        // A code given directly still works without the port: 10001001 finds record 1.
        m_selector->HandleBarCode("10001001");
        QCOMPARE(w->SourceDataset()->RecNo(), std::int64_t{1});

        // "Save": the codes under the line "Barcodes", without the log's notes.
        const std::string saved = m_env.folder->Path("codes.csv");
        // Supplies the file name that the save dialog asks for.
        m_env.ui->PushFile(saved);
        QTest::mouseClick(m_selector->BtnSaveBars(), Qt::LeftButton);
        // Only the codes are written, one per CRLF line under the heading; "Not found." and the
        // '!' note are left out.
        QCOMPARE(QString::fromStdString(engine::ReadWholeFile(saved)),
                 QStringLiteral("Barcodes\r\n10002005\r\n99999999\r\n10001001\r\n"));
    }

    void codesAreWrittenIntoTheEditedRecordAndBadCodesRefusedWhole()
    {
        PseudoTerminal pty;
        WriteSettings(pty.Path());
        TFTorzsDBList *w = OpenTable(m_table, QStringLiteral("Projects/stock.vpj"));
        QVERIFY(w);
        // Writable now, so the appended record below is being edited and codes fill its key fields
        // instead of searching.
        w->DataSetReadOnly()->trigger(); // "Read only dataset" off
        Grid(w)->setFocus();
        QCoreApplication::processEvents();
        QVERIFY(ShowSelector());
        ChooseKeys({QStringLiteral("CODE"), QStringLiteral("SUB")});
        engine::Dataset *ds = w->SourceDataset();
        QVERIFY(ds);
        ds->Append();

        // Three bad codes: one with a control character, one nine characters long where the keys
        // hold 5+3=8, and one with a character outside the table's code page.
        const std::pair<std::string, const char *> refused[] = {
            {"1000\a009", "control characters"},
            {"100090091", "longer than the key fields"},
            {"1000\xC5\x91"
             "09",
             "code page cannot hold"}, // "ő" is not in code page 1252
        };
        for (const auto &[code, reason] : refused) {
            m_selector->HandleBarCode(code);
            QVERIFY2(m_selector->LoggedLines().last().contains(QLatin1String(reason)),
                     qPrintable(m_selector->LoggedLines().last()));
            // Both keys stay empty after each bad code, so no part of it was written.
            QCOMPARE(ds->FieldByName("CODE").AsString(), std::string());
            QCOMPARE(ds->FieldByName("SUB").AsString(), std::string());
        }
        // Through the port, with a CR LF before the terminator.
        QVERIFY(pty.Send(QByteArray("10009009\r\n\0", 11)));
        QTRY_COMPARE(ds->FieldByName("CODE").AsString(), std::string("10009"));
        QCOMPARE(ds->FieldByName("SUB").AsString(), std::string("009"));
        ds->FieldByName("NAME").SetAsString("Stapler");
        ds->Post();
        // Posting writes the new record to disk as the fifth and last one.
        QCOMPARE(RecordsInFile(m_table).last(), QStringLiteral("10009/009/Stapler"));
        QCOMPARE(int(RecordsInFile(m_table).size()), 5);
    }

    void theDatasetLockKeepsTheChosenWindow()
    {
        // An empty port: the selector opens no scanner and shows a message, which is taken away
        // below.
        WriteSettings(QString());
        TFTorzsDBList *first = OpenTable(m_table, QStringLiteral("Projects/first.vpj"));
        QVERIFY(first);
        QVERIFY(ShowSelector());
        m_env.ui->TakeTexts(); // the port without a name
        QCOMPARE(m_selector->ChosenWindow(), first);
        ChooseKeys({QStringLiteral("NAME")});
        QTest::mouseClick(m_selector->BtnDSLock(), Qt::LeftButton);
        // The lock disables the choice of data source.
        QVERIFY(!m_selector->CBDBNames()->isEnabled());

        const std::string other = m_env.folder->Path("other.dbf");
        // init does not remove other.dbf, so an older copy is overwritten.
        std::filesystem::copy_file(m_table, other,
                                   std::filesystem::copy_options::overwrite_existing);
        TFTorzsDBList *second = OpenTable(other, QStringLiteral("Projects/second.vpj"));
        QVERIFY(second);
        QVERIFY(ShowSelector());
        // While locked, the window and its search keys stay those of the first window, even though
        // the second one was opened later.
        QCOMPARE(m_selector->ChosenWindow(), first);
        QCOMPARE(m_selector->LbSortOrder()->count(), 1);

        QTest::mouseClick(m_selector->BtnDSLock(), Qt::LeftButton);
        QVERIFY(m_selector->CBDBNames()->isEnabled());
        // After unlocking, searching again chooses the second window and empties the search order.
        m_selector->FindDataSources();
        QCOMPARE(m_selector->ChosenWindow(), second);
        QCOMPARE(m_selector->LbSortOrder()->count(), 0);
    }
};

// Runs every private slot with init and cleanup around each, and initTestCase and cleanupTestCase
// once around all.
QTEST_MAIN(BarcodeSelectorTest)
#include "barcode_selector_test.moc"
