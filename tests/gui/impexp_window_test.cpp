// The import/export window driven as a user does: the example customer conversion built by hand
// (field rows, a value row, a macro row, a Boolean translation, a character change table), saved
// and run by vellum-cli to the same table as the example project; the example project shown
// with its rows; a run from the window logging what vellum-cli logs; a stopped run keeping the
// records before the stop; drag and drop of field names; the function tester.
#include "core/impexp/imp_exp_project.h"
#include "core/scripted_interaction.h"
#include "engine/dbf/dbf_dataset.h"
#include "engine/sql/sqlite_connection.h"
#include "gui/data_module.h"
#include "gui/editor/code_editor.h"
#include "gui/editor/ide_editor.h"
#include "gui/main_form.h"
#include "gui/options_form.h"
#include "gui/projects/func_tester_form.h"
#include "gui/projects/project_classes.h"
#include "gui/projects/torzs_db_impexp.h"
#include "project_window_env.h"
#include "widget_driver.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <fstream>
#include <sstream>

using namespace vellum;
using namespace vellum::gui;

namespace {

const std::string kExamples = VELLUM_SOURCE_EXAMPLES;

std::string ReadText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A new SQLite database with the example's customer table.
void MakeCustomerDb(const std::string &file)
{
    // Runs the example's customers.sql script on a new connection to create the customer table in
    // the given file.
    engine::SqliteConnection db(engine::Alias{"make", {{"DRIVER", "SQLITE"}, {"DATABASE", file}}});
    db.Connect();
    db.Execute(ReadText(kExamples + "/customers.sql"));
}

// The rows of a SQLite table as text, in rowid order.
QStringList TableRows(const std::string &file, const std::string &table)
{
    engine::SqliteConnection db(engine::Alias{"read", {{"DRIVER", "SQLITE"}, {"DATABASE", file}}});
    db.Connect();
    QStringList rows;
    // Ordered by rowid, so two tables filled by the same run compare row by row in insertion
    // order.
    auto cursor = db.OpenCursor("SELECT * FROM " + table + " ORDER BY rowid");
    std::vector<engine::Value> values;
    // The row index counts up from zero until TryReadRow reports no further row; each row's cells
    // are turned to text and joined with '|'.
    for (std::int64_t r = 0; cursor->TryReadRow(r, values); ++r) {
        QStringList cells;
        for (const engine::Value &v : values)
            cells << QString::fromStdString(v.ToText());
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The data source sections of the example project, with the folders made absolute.
std::vector<std::string> DataSourceLines(const std::string &folder, const std::string &db)
{
    // The source alias is the folder that holds customer.dbf and the destination alias is the
    // SQLite file; both sides name the table customer. With no [ConvResult] section, a project
    // written from these lines alone starts without conversion rows.
    return {"[ProjectType]",
            "PT=0",
            "[DbSource]",
            "DBS_DBTYPE=1",
            "DBS_BDETALIAS=" + folder,
            "DBS_BDETNAME=customer",
            "DBS_BDETNDXNAME=",
            "DBS_BDETTYPE=1",
            "DBS_BDETUPDMODE=0",
            "DBS_BDETAUREFRE=0",
            "DBS_BDETEXCL=0",
            "[DbDest]",
            "DBS_DBTYPE=1",
            "DBS_BDETALIAS=" + db,
            "DBS_BDETNAME=customer",
            "DBS_BDETNDXNAME=",
            "DBS_BDETTYPE=2",
            "DBS_BDETUPDMODE=0",
            "DBS_BDETAUREFRE=0",
            "DBS_BDETEXCL=0"};
}

// The log with its date-times taken out, one line each.
QStringList Normalised(QString log)
{
    // Line endings are unified so the window's log and the command line's output split the same
    // way.
    log.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = log.split(QLatin1Char('\n'));
    // Trailing empty lines are dropped, so a final newline present on one side only makes no
    // difference.
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    // Each start and end line is cut back to its prefix: "Batch moving started: <time>" becomes
    // "Batch moving started: ".
    for (QString &line : lines)
        for (const char *head : {"Batch moving started: ", "Batch moving ended: "})
            if (line.startsWith(QLatin1String(head)))
                line = QString::fromLatin1(head);
    return lines;
}

} // namespace

// One environment serves the whole class; the main form is shown before each slot and must close
// cleanly after it.
class ImpExpWindowTest : public QObject {
    Q_OBJECT

private:
    test::ProjectWindowEnv m_env;

    TFTorzsDBImpExp *Open(const std::string &project)
    {
        return m_env.Open<TFTorzsDBImpExp>(project);
    }
    static void Trigger(TFTorzsDBImpExp *w, const char *name) { test::TriggerCommand(w, name); }
    // Selects the row whose name column matches the field, case-insensitively, and fails if there
    // is none.
    static void Pick(QTableWidget *grid, const char *field)
    {
        const int row = FindRow(grid, QString::fromLatin1(field));
        QVERIFY2(row >= 0, field);
        grid->setCurrentCell(row, 1);
    }
    // Column 1 holds the field names (column 0 carries the used marker); returns -1 when no row
    // matches.
    static int FindRow(QTableWidget *grid, const QString &name)
    {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 1) &&
                grid->item(r, 1)->text().compare(name, Qt::CaseInsensitive) == 0)
                return r;
        return -1;
    }
    // Types into a grid cell through its editor, as a user does (F2, the text, Enter).
    static void TypeInCell(QTableWidget *grid, int row, int column, const QString &text)
    {
        // The grid gets the focus first so the opened editor becomes the focus widget.
        // processEvents lets the editor appear before it is looked up, and the second
        // processEvents lets the commit from Return reach the grid.
        grid->setFocus();
        grid->setCurrentCell(row, column);
        grid->editItem(grid->item(row, column));
        QCoreApplication::processEvents();
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY2(editor, "no cell editor");
        // selectAll makes the typed text replace the old cell value instead of being appended to
        // it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // A field row from the two field grids, with its two letters typed into the result grid.
    static void AddFieldRow(TFTorzsDBImpExp *w, const char *source, const char *dest,
                            const char *valueLetter, const char *assignLetter)
    {
        // Picks the two fields, adds the row, then types the letters into columns 5 and 6 of the
        // row that has just become current.
        Pick(w->StrGridSourceDB(), source);
        Pick(w->StrGridDestDB(), dest);
        Trigger(w, "Act_AddField");
        const int row = w->StrGrResult()->currentRow();
        TypeInCell(w->StrGrResult(), row, 5, QString::fromLatin1(valueLetter));
        TypeInCell(w->StrGrResult(), row, 6, QString::fromLatin1(assignLetter));
    }
    // Runs "vellum-cli run <project> --yes" in the program folder and waits up to 60 seconds.
    // Standard output goes to *out; the result is empty on exit code 0 and otherwise the error
    // output, so QCOMPARE with an empty string shows the failure.
    std::string RunCli(const std::string &project, QString *out)
    {
        QProcess cli;
        cli.setWorkingDirectory(QString::fromStdString(m_env.folder->Path()));
        cli.start(
            QStringLiteral(VELLUM_CLI),
            {QStringLiteral("run"), QString::fromStdString(project), QStringLiteral("--yes")});
        cli.waitForFinished(60000);
        *out = QString::fromUtf8(cli.readAllStandardOutput());
        return cli.exitCode() == 0 ? std::string() : cli.readAllStandardError().toStdString();
    }
    // The example project with absolute folders, written into the program folder.
    std::string ExampleProject(const char *name, const std::string &db)
    {
        // The example file is read unencrypted. Its lines before [ConvResult] are replaced by
        // DataSourceLines, so the folders become absolute, and from that header onward every line
        // is copied. WriteProject then saves the result encrypted.
        core::TStringHolder example;
        example.LoadFromFile(kExamples + "/customers.vpj.txt", false);
        std::vector<std::string> lines = DataSourceLines(m_env.folder->Path(), db);
        bool skipping = true;
        for (const std::string &line : example.Strings()) {
            if (line == "[ConvResult]")
                skipping = false;
            if (!skipping)
                lines.push_back(line);
        }
        return m_env.folder->WriteProject(QString::fromLatin1(name), lines);
    }

private slots:
    void initTestCase()
    {
        m_env.Start();
        // customer.dbf in the program folder is the source table that DataSourceLines points at.
        std::filesystem::copy_file(kExamples + "/customer.dbf", m_env.folder->Path("customer.dbf"));
    }
    void init() { m_env.ShowMain(); }
    void cleanup() { QVERIFY(m_env.CloseMain()); }
    void cleanupTestCase() { m_env.Stop(); }

    void conversionBuiltByHandRunsLikeTheExample()
    {
        // Separate databases, so the hand-built run and the example run write different tables
        // that can then be compared.
        const std::string byHandDb = m_env.folder->Path("byhand.db3");
        const std::string exampleDb = m_env.folder->Path("example.db3");
        MakeCustomerDb(byHandDb);
        MakeCustomerDb(exampleDb);
        const std::string project = m_env.folder->WriteProject(
            QStringLiteral("Projects/byhand.vpj"), DataSourceLines(m_env.folder->Path(), byHandDb));
        TFTorzsDBImpExp *w = Open(project);
        QVERIFY(w);
        // The source grid lists the six fields of customer.dbf.
        QCOMPARE(w->StrGridSourceDB()->rowCount(), 6);

        // The first add only brings the field conversion page forward.
        w->TSFotorzs()->setCurrentIndex(0);
        Trigger(w, "Act_AddField");
        QCOMPARE(w->TSFotorzs()->currentIndex(), 1);
        AddFieldRow(w, "ID", "id", "i", "i");
        QCOMPARE(w->Project().Rows.size(), 1u); // the empty first row was used
        AddFieldRow(w, "NAME", "name", "t", "t");
        AddFieldRow(w, "CITY", "city", "t", "t");
        // From "xB" the stored letter is the lower-case "b".
        AddFieldRow(w, "ACTIVE", "active", "xB", "s"); // typed "xB": the last letter counts
        QCOMPARE(QString::fromStdString(w->Project().Rows[3].valueLetter), QStringLiteral("b"));
        AddFieldRow(w, "BALANCE", "balance", "f", "f");
        AddFieldRow(w, "JOINED", "joined", "d", "D");
        // The grid shows the letters by their names, the project keeps the letters.
        QCOMPARE(w->StrGrResult()->item(3, 5)->text(), QStringLiteral("b"));

        // A macro row: without text it is refused and the memo gets the focus.
        Pick(w->StrGridDestDB(), "label");
        // The refused attempt adds no row; its message is recorded as the last question of the
        // scripted interaction.
        Trigger(w, "Act_AddMacro");
        QCOMPARE(m_env.ui->Questions().back().text,
                 std::string("Field 'Parse function:' must have a value"));
        w->MemParse()->setPlainText(
            QStringLiteral("result:=upper(sNAME)|\" (\"|sCITY|\")\";\r\nEND."));
        Pick(w->StrGridDestDB(), "label");
        Trigger(w, "Act_AddMacro");
        // A value row.
        QTest::keyClicks(w->EditFldValue(), QStringLiteral("2026 spring import"));
        Pick(w->StrGridDestDB(), "batch");
        Trigger(w, "Act_AddValue");
        QCOMPARE(w->Project().Rows.size(), 8u);
        QCOMPARE(QString::fromStdString(w->Project().Rows[7].source),
                 QStringLiteral("2026 spring import"));

        // Boolean text values: "no" and "yes".
        TypeInCell(w->StrGrBoolTyps(), 0, 1, QStringLiteral("no"));
        TypeInCell(w->StrGrBoolTyps(), 0, 2, QStringLiteral("yes"));

        // A character change table of accented letters, assigned to the CITY row.
        Trigger(w, "Act_CharNew"); // brings the page forward
        w->TSFotorzs()->setCurrentIndex(2);
        w->CBCharKeyCName()->setFocus();
        QTest::keyClicks(w->CBCharKeyCName()->lineEdit(), QStringLiteral("plain letters"));
        QTest::keyClick(w->CBCharKeyCName()->lineEdit(), Qt::Key_Return);
        // From/to code pairs typed into columns 1 and 3 of rows 0 to 17; column 2 shows the
        // character of the from code, as the check on row 0 shows.
        const std::pair<int, int> codes[] = {
            {225, 97},  {233, 101}, {237, 105}, {243, 111}, {246, 111}, {245, 111},
            {250, 117}, {252, 117}, {251, 117}, {193, 65},  {201, 69},  {205, 73},
            {211, 79},  {214, 79},  {213, 79},  {218, 85},  {220, 85},  {219, 85}};
        int r = 0;
        for (auto [from, to] : codes) {
            TypeInCell(w->StrGrCharch(), r, 1, QString::number(from));
            TypeInCell(w->StrGrCharch(), r++, 3, QString::number(to));
        }
        QCOMPARE(w->StrGrCharch()->item(0, 2)->text(), QString::fromUtf8("á"));
        // A value above 255 is clamped to 255; row 20 is then cleared again before the table is
        // saved.
        TypeInCell(w->StrGrCharch(), 20, 1, QStringLiteral("300")); // becomes 255
        QCOMPARE(w->StrGrCharch()->item(20, 1)->text(), QStringLiteral("255"));
        TypeInCell(w->StrGrCharch(), 20, 1, QString());
        TypeInCell(w->StrGrCharch(), 20, 3, QString());
        Trigger(w, "Act_CharSave");
        // Row 2 of the copy grid is the CITY row, the third field row after ID and NAME.
        w->StrGrCopyOfResult()->setCurrentCell(2, 1);
        Trigger(w, "Act_CharAssign");
        QCOMPARE(QString::fromStdString(w->Project().Rows[2].charChange),
                 QStringLiteral("plain letters"));
        QVERIFY(w->Modified);
        // Saving through the main form's action must clear the window's Modified flag.
        QVERIFY(m_env.main->Action(QStringLiteral("Act_SaveProj")));
        m_env.main->Action(QStringLiteral("Act_SaveProj"))->trigger();
        QVERIFY(!w->Modified);

        // The saved project and the example run by vellum-cli give the same table.
        QString log;
        QCOMPARE(RunCli(project, &log), std::string());
        QCOMPARE(RunCli(ExampleProject("Projects/example.vpj", exampleDb), &log), std::string());
        const QStringList rows = TableRows(byHandDb, "customer");
        // At least five rows, the same as the example's table, and a "|yes|" cell shows that the
        // Boolean translation was applied.
        QVERIFY(rows.size() >= 5);
        QCOMPARE(rows, TableRows(exampleDb, "customer"));
        QVERIFY2(rows.join(QLatin1Char('\n')).contains(QLatin1String("|yes|")),
                 qPrintable(rows[0]));
    }

    void exampleProjectShowsItsRowsAndRunsLikeTheCommandLine()
    {
        const std::string windowDb = m_env.folder->Path("window.db3");
        const std::string cliDb = m_env.folder->Path("cli.db3");
        MakeCustomerDb(windowDb);
        MakeCustomerDb(cliDb);
        const std::string project = ExampleProject("Projects/example_window.vpj", windowDb);
        TFTorzsDBImpExp *w = Open(project);
        QVERIFY(w);
        // The stored project is read back decrypted into an ImpExpProject; grid column c must show
        // that row's Cells()[c - 1] for c from 1 to 7, in both the result grid and its copy.
        core::TStringHolder stored;
        stored.LoadFromFile(project, true);
        core::ImpExpProject expected(stored);
        expected.Load();
        QCOMPARE(w->StrGrResult()->rowCount(), static_cast<int>(expected.Rows.size()));
        for (int r = 0; r < w->StrGrResult()->rowCount(); ++r)
            for (int c = 1; c <= 7; ++c) {
                const std::string cell = expected.Rows[static_cast<std::size_t>(r)]
                                             .Cells()[static_cast<std::size_t>(c - 1)];
                QCOMPARE(w->StrGrResult()->item(r, c)->text().toStdString(), cell);
                QCOMPARE(w->StrGrCopyOfResult()->item(r, c)->text().toStdString(), cell);
            }
        // Selecting the macro row loads it into its editor.
        w->StrGrResult()->setCurrentCell(6, 1);
        QVERIFY(w->MemParse()->toPlainText().contains(QLatin1String("upper(sNAME)")));

        // Queues the answer to the run confirmation, which the scripted interaction gives in place
        // of a user.
        m_env.ui->PushAnswer(core::Answer::Yes); // "Run the conversion routine?"
        Trigger(w, "Act_StartConv");
        // After the run the log page (index 3) is in front, and the last question is the summary
        // of records processed.
        QCOMPARE(w->TSFotorzs()->currentIndex(), 3);
        QVERIFY(m_env.ui->Questions().back().text.find("Source records processed: ") !=
                std::string::npos);
        QString windowLog = w->RELogErrors()->toPlainText();

        QString cliLog;
        QCOMPARE(RunCli(ExampleProject("Projects/example_cli.vpj", cliDb), &cliLog), std::string());
        // Compared with the date-times removed, as the two runs start at different moments.
        QCOMPARE(Normalised(windowLog), Normalised(cliLog));
        QCOMPARE(TableRows(windowDb, "customer"), TableRows(cliDb, "customer"));

        // Saved logs: two different random names, the text as shown.
        Trigger(w, "Act_LogSaveTxt");
        Trigger(w, "Act_LogSaveRtf");
        QRegularExpression name(QStringLiteral("[A-Z0-9]{8}\\.(txt|rtf)$"));
        const auto &questions = m_env.ui->Questions();
        // The second-to-last question reports the .txt save; the file path follows the " \r\n "
        // separator, hence the offset of its four characters.
        const std::string txt = questions[questions.size() - 2].text;
        QVERIFY2(name.match(QString::fromStdString(txt)).hasMatch(), txt.c_str());
        const std::string txtPath = txt.substr(txt.find(" \r\n ") + 4);
        QCOMPARE(Normalised(QString::fromStdString(ReadText(txtPath))), Normalised(windowLog));
    }

    // "Test it" opens the script box in the script editor with the project's datasets; the text
    // saved there comes back into the box, and the script row made of it fills its field.
    void scriptRowEditedInTheEditorWritesTheTarget()
    {
        const std::string db = m_env.folder->Path("script.db3");
        MakeCustomerDb(db);
        const std::string project = m_env.folder->WriteProject(
            QStringLiteral("Projects/script.vpj"), DataSourceLines(m_env.folder->Path(), db));
        TFTorzsDBImpExp *w = Open(project);
        QVERIFY(w);
        // The field conversion page is brought forward before the rows are added.
        w->TSFotorzs()->setCurrentIndex(1);
        AddFieldRow(w, "ID", "id", "i", "i");
        AddFieldRow(w, "NAME", "name", "t", "t");

        w->MemScript()->setPlainText(QStringLiteral("begin\nend."));
        auto *testIt = w->findChild<QPushButton *>(QStringLiteral("BtnTestScript"));
        QVERIFY(testIt);
        QTest::mouseClick(testIt, Qt::LeftButton);
        // The editor opened by "Test it" is the last MDI subwindow.
        const auto subs = m_env.main->MdiArea()->subWindowList();
        auto *editor = qobject_cast<TFAlt_ide_editor *>(subs.last()->widget());
        QVERIFY(editor);
        QVERIFY(editor->ScriptMode());
        QCOMPARE(editor->BoundControl(), w->MemScript());
        QCOMPARE(editor->Editor()->PlainText(), QStringLiteral("begin\nend."));
        QVERIFY(editor->Command(QStringLiteral("actViewSyn2"))->isChecked());

        // Run there, the script sees the project's source as SourceDB.
        editor->Editor()->SetPlainText(
            QStringLiteral("begin\n  ShowMessage(SourceDB.Fields[0].FieldName);\nend."));
        // ShowMessage reaches the scripted interaction as a question; the first source field is
        // ID.
        editor->Command(QStringLiteral("actRunRun"))->trigger();
        QCOMPARE(m_env.ui->Questions().back().text, std::string("ID"));

        const QString script = QStringLiteral("begin\n"
                                              "  TargetDB.FieldByName('label').AsString :=\n"
                                              "    'S-' + SourceDB.FieldByName('NAME').AsString;\n"
                                              "end.");
        editor->Editor()->SetPlainText(script);
        QAction *save = editor->Command(QStringLiteral("actFileSave"));
        QVERIFY(save->isEnabled());
        save->trigger();
        // Deferred deletes are processed so the editor window closed by the save is really gone
        // before the subwindows are counted; only the project window remains.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(w->MemScript()->toPlainText(), script);
        QCOMPARE(m_env.main->MdiArea()->subWindowList().size(), 1);

        Pick(w->StrGridDestDB(), "label");
        Trigger(w, "Act_AddScript");
        QCOMPARE(QString::fromStdString(w->Project().Rows.back().source), script);
        m_env.ui->PushAnswer(core::Answer::Yes); // "Run the conversion routine?"
        Trigger(w, "Act_StartConv");
        const QStringList rows = TableRows(db, "customer");
        QVERIFY(rows.size() >= 5);
        for (const QString &row : rows) {
            const QStringList cells = row.split(QLatin1Char('|'));
            // In every row, cell 6 must be "S-" followed by cell 1.
            QCOMPARE(cells[6], QStringLiteral("S-") + cells[1]);
        }
    }

    void stopKeepsTheRecordsBeforeIt()
    {
        // A source of 3000 records into SQLite; Stop is pressed as soon as the walk shows
        // its first progress.
        const std::string db = m_env.folder->Path("stop.db3");
        {
            engine::SqliteConnection make(
                engine::Alias{"make", {{"DRIVER", "SQLITE"}, {"DATABASE", db}}});
            make.Connect();
            make.Execute("CREATE TABLE src (ID INTEGER, NAME VARCHAR(20))");
            make.Execute("CREATE TABLE dst (ID INTEGER, NAME VARCHAR(20))");
            make.Execute("BEGIN");
            for (int i = 1; i <= 3000; ++i)
                make.Execute("INSERT INTO src VALUES (?, ?)",
                             {engine::Value::Int(i), engine::Value::Str("N" + std::to_string(i))});
            make.Execute("COMMIT");
        }
        std::vector<std::string> lines = {"[ProjectType]", "PT=0"};
        // Both sides use the same SQLite file; side[2] is 'S' only in "DbSource", so the source
        // reads src and the destination writes dst.
        for (const char *side : {"DbSource", "DbDest"})
            for (const std::string &line : std::vector<std::string>{
                     std::string("[") + side + "]", "DBS_DBTYPE=1", "DBS_BDETALIAS=" + db,
                     std::string("DBS_BDETNAME=") + (side[2] == 'S' ? "src" : "dst"),
                     "DBS_BDETTYPE=2"})
                lines.push_back(line);
        // One conversion row from ID to ID with type LargeInt and letters i and i, its cells
        // separated by "|" lines.
        lines.insert(lines.end(), {"[ConvResult]", "0", "|", "ID", "|", "ID", "|", "LargeInt", "|",
                                   "i", "|", "i", "|", "|"});
        TFTorzsDBImpExp *w =
            Open(m_env.folder->WriteProject(QStringLiteral("Projects/stop.vpj"), lines));
        QVERIFY(w);
        QCOMPARE(w->Project().Rows.size(), 1u);
        QVERIFY(!w->Command(QStringLiteral("Act_StopConv"))->isEnabled());

        m_env.ui->PushAnswer(core::Answer::Yes);
        // Stop is pressed at the first turn of the event loop in which it is enabled.
        bool stopped = false;
        // A zero-interval timer fires on every turn of the event loop while the conversion runs.
        // It does nothing until Stop is enabled, then triggers it once and stops itself.
        QTimer presser;
        presser.setInterval(0);
        connect(&presser, &QTimer::timeout, w, [w, &stopped, &presser] {
            QAction *stop = w->Command(QStringLiteral("Act_StopConv"));
            if (!stop->isEnabled())
                return;
            stop->trigger();
            stopped = true;
            presser.stop();
        });
        presser.start();
        Trigger(w, "Act_StartConv");
        // Stopped here as well, in case Stop was never enabled.
        presser.stop();
        QVERIFY(stopped);
        QVERIFY(!w->Command(QStringLiteral("Act_StopConv"))->isEnabled());
        const int processed = static_cast<int>(w->LastProcessed());
        QVERIFY2(processed > 0 && processed < 3000, qPrintable(QString::number(processed)));
        // The destination must hold exactly the first processed ids in order: with 120 processed,
        // for example, the ids are "1" to "120".
        QStringList expected;
        for (int i = 1; i <= processed; ++i)
            expected << QString::number(i);
        QStringList ids;
        for (const QString &row : TableRows(db, "dst"))
            ids << row.section(QLatin1Char('|'), 0, 0);
        QCOMPARE(ids, expected);
        // The user stop line is third from last and the end line, with its time removed, is last.
        const QStringList log = Normalised(w->RELogErrors()->toPlainText());
        QVERIFY(log.size() >= 4);
        QVERIFY(log[log.size() - 3].startsWith(QLatin1String("User stop the conversion! ")));
        QCOMPARE(log.back(), QStringLiteral("Batch moving ended: "));
        QVERIFY(m_env.ui->Questions().back().text.find(
                    "Source records processed: " + std::to_string(processed)) != std::string::npos);
    }

    void fieldNamesAreDraggedOntoRowsAndEditors()
    {
        const std::string db = m_env.folder->Path("drag.db3");
        MakeCustomerDb(db);
        TFTorzsDBImpExp *w = Open(m_env.folder->WriteProject(
            QStringLiteral("Projects/drag.vpj"), DataSourceLines(m_env.folder->Path(), db)));
        QVERIFY(w);
        w->TSFotorzs()->setCurrentIndex(1);
        QCoreApplication::processEvents();
        // Sends a drag-enter and, only if it is accepted, the drop; the lambda deletes the mime
        // data, so each call owns what FieldDragData returns. Returns whether the target accepted
        // the drag.
        auto drop = [](QWidget *target, QMimeData *data, QPoint at) {
            QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &enter);
            const bool accepted = enter.isAccepted();
            if (accepted) {
                QDropEvent dropEvent(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(target, &dropEvent);
            }
            delete data;
            QCoreApplication::processEvents();
            return accepted;
        };
        using Side = TFInh_Torzs::Side;
        // A destination field dropped on a source field's row makes a field row.
        QTableWidget *source = w->StrGridSourceDB();
        const int cityRow = FindRow(source, QStringLiteral("CITY"));
        // Item rectangles are in viewport coordinates, which is why the events go to the viewport.
        const QPoint onCity = source->visualItemRect(source->item(cityRow, 1)).center();
        QVERIFY(drop(source->viewport(),
                     TFTorzsDBImpExp::FieldDragData(Side::Destination, QStringLiteral("city")),
                     onCity));
        // The drop fills the project's single row.
        QCOMPARE(w->Project().Rows.size(), 1u);
        QCOMPARE(w->Project().Rows[0].source, std::string("CITY"));
        QCOMPARE(w->Project().Rows[0].destination, std::string("city"));
        // The used markers of both grids.
        QCOMPARE(source->item(cityRow, 0)->data(Qt::UserRole).toString(), QStringLiteral("1"));
        // A source field is not taken by the source grid.
        QVERIFY(!drop(source->viewport(),
                      TFTorzsDBImpExp::FieldDragData(Side::Source, QStringLiteral("NAME")),
                      onCity));
        // Names into the memos.
        QVERIFY(drop(w->MemParse()->viewport(),
                     TFTorzsDBImpExp::FieldDragData(Side::Destination, QStringLiteral("name")),
                     {5, 5}));
        QVERIFY(drop(w->MemScript()->viewport(),
                     TFTorzsDBImpExp::FieldDragData(Side::Source, QStringLiteral("NAME")), {5, 5}));
        // A destination field becomes "d" plus its name in the parse memo; a source field becomes
        // a SourceDB.Fieldbyname(...).Text expression in the script memo.
        QCOMPARE(w->MemParse()->toPlainText(), QStringLiteral("dname"));
        QCOMPARE(w->MemScript()->toPlainText(),
                 QStringLiteral("SourceDB.Fieldbyname('NAME').Text"));
        // A destination field on the value edit adds a value row for it.
        w->EditFldValue()->setText(QStringLiteral("fixed"));
        QVERIFY(drop(w->EditFldValue(),
                     TFTorzsDBImpExp::FieldDragData(Side::Destination, QStringLiteral("batch")),
                     {5, 5}));
        QCOMPARE(w->Project().Rows.size(), 2u);
        QCOMPARE(w->Project().Rows[1].destination, std::string("batch"));
        // The value row made by the drop is the project's second row.
        QCOMPARE(w->Project().Rows[1].kind, std::string("1"));
    }

    void functionTesterShowsMacroAndPluginResults()
    {
        const std::string db = m_env.folder->Path("tester.db3");
        MakeCustomerDb(db);
        TFTorzsDBImpExp *w = Open(m_env.folder->WriteProject(
            QStringLiteral("Projects/tester.vpj"), DataSourceLines(m_env.folder->Path(), db)));
        QVERIFY(w);
        w->TSFotorzs()->setCurrentIndex(1);
        // "Test it" on a row of another kind.
        w->findChild<QPushButton *>(QStringLiteral("BtnTestParse"))->click();
        QCOMPARE(m_env.ui->Questions().back().text, std::string("First you must add it!"));

        w->MemParse()->setPlainText(QStringLiteral("result:=upper(sNAME); END."));
        Pick(w->StrGridDestDB(), "label");
        Trigger(w, "Act_AddMacro");
        // The tester opens on the first record; Next shows the second and the third.
        QStringList results;
        // The click opens the tester and returns only once it is closed, so the reading is queued
        // beforehand as a zero-delay shot that runs inside the tester's event loop: it finds the
        // visible tester among the top-level windows, reads its variables, presses Next twice and
        // closes it, giving three entries.
        auto readTester = [&results] {
            QTimer::singleShot(0, [&results] {
                TFAlt_FuncTester *tester = nullptr;
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (auto *t = qobject_cast<TFAlt_FuncTester *>(top); t && t->isVisible())
                        tester = t;
                QVERIFY(tester);
                results << tester->MemVars()->toPlainText();
                for (int i = 0; i < 2; ++i) {
                    tester->findChild<QPushButton *>(QStringLiteral("BtnNext"))->click();
                    results << tester->MemVars()->toPlainText();
                }
                tester->close();
            });
        };
        readTester();
        w->findChild<QPushButton *>(QStringLiteral("BtnTestParse"))->click();
        QCOMPARE(results.size(), 3);
        auto variable = [](const QString &vars, const char *name) {
            // Picks the quoted value of a NAME="..." line from the variables text; the result is
            // empty when the line is missing.
            const QRegularExpression line(QStringLiteral("^%1=\"(.*)\"$").arg(QLatin1String(name)),
                                          QRegularExpression::MultilineOption);
            return line.match(vars).captured(1);
        };
        QStringList names;
        // For each record the macro's result must be the upper-cased name. The first name must be
        // the first record's, and the three names must be distinct, so Next really moved on.
        for (const QString &vars : results) {
            QVERIFY2(!variable(vars, "sNAME").isEmpty(), qPrintable(vars));
            QCOMPARE(variable(vars, "result"), variable(vars, "sNAME").toUpper());
            names << variable(vars, "sNAME");
        }
        QCOMPARE(names.first(), QString::fromUtf8("Kovács Anna"));
        QCOMPARE(names.removeDuplicates(), 0);

        // The sample plug-in on the CITY field: its functions are listed from the library, and
        // loading it is asked first.
        w->EditDllname()->setText(QStringLiteral(VELLUM_SAMPLE_PLUGIN));
        QVERIFY(test::Items(w->CBDLLfuncname()).contains(QStringLiteral("vellum_upper")));
        w->CBDLLfuncname()->setCurrentText(QStringLiteral("vellum_upper"));
        w->ChBoxAssToFld()->setChecked(true);
        w->CBDLLtoAssFld()->setCurrentText(QStringLiteral("CITY"));
        Pick(w->StrGridDestDB(), "city");
        Trigger(w, "Act_AddDll");
        results.clear();
        // Queues the answer to the question about loading the library.
        m_env.ui->PushAnswer(core::Answer::Yes); // load the library
        readTester();
        w->findChild<QPushButton *>(QStringLiteral("BtnTestDll"))->click();
        QCOMPARE(results.size(), 3);
        // The sample upper-cases the ASCII letters of each record's city.
        engine::DbfDataset customers;
        customers.SetFileName(m_env.folder->Path("customer.dbf"));
        customers.Open();
        for (const QString &text : results) {
            QVERIFY2(text.startsWith(QLatin1String("** Source variables: ")), qPrintable(text));
            QString city = QString::fromStdString(customers.FieldByName("CITY").AsString());
            for (QChar &c : city)
                if (c.unicode() < 128)
                    c = c.toUpper();
            QCOMPARE(text.section(QLatin1Char('\n'), -1), city);
            customers.Next();
        }
    }
};

QTEST_MAIN(ImpExpWindowTest)
#include "impexp_window_test.moc"
