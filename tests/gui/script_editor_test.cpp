// The script editor window driven as a user does: a script file opened, a breakpoint set by a
// click in the gutter, the run paused there with the variables shown, a step over, the run
// continued to its end; a compile error whose message jumps to its place; an endless loop
// stopped by Reset; the coloured text exported as HTML.
#include "core/scripted_interaction.h"
#include "gui/data_module.h"
#include "gui/editor/code_editor.h"
#include "gui/editor/find_replace_dialog.h"
#include "gui/editor/ide_editor.h"
#include "gui/lx_status_bar.h"
#include "gui/main_form.h"
#include "gui/message_translator.h"
#include "gui_test_env.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <fstream>
#include <functional>
#include <sstream>

using namespace vellum;
using namespace vellum::gui;

namespace {

const char *const kDemo = "program Demo;\n"                              // 1
                          "var i, total: Integer;\n"                     // 2
                          "begin\n"                                      // 3
                          "  total := 0;\n"                              // 4
                          "  for i := 1 to 3 do\n"                       // 5
                          "    total := total + i;\n"                    // 6
                          "  total := total * 10; { times ten }\n"       // 7
                          "  ShowMessage('Total ' + IntToStr(total));\n" // 8
                          "end.\n";                                      // 9

// Reads the file in binary mode so the bytes come back unchanged. A file that cannot be opened
// inserts nothing, so the result is an empty string rather than an exception.
std::string ReadText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Binary mode keeps each "\n" as written on every platform, so the opened editor text can be
// compared byte for byte with kDemo.
void WriteText(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Collects the item texts in display order; an empty list gives an empty QStringList, so whole
// message panes can be compared at once.
QStringList Lines(const QListWidget *list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

// Searches only top-level items, matching the name in column 0 and returning column 1 of the first
// match. The "(missing)" result makes a failed QCOMPARE show a readable value instead of an empty
// string.
QString VariableValue(const QTreeWidget *view, const QString &name)
{
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        if (view->topLevelItem(i)->text(0) == name)
            return view->topLevelItem(i)->text(1);
    return QStringLiteral("(missing)");
}

} // namespace

// Qt Test runs each private slot as a test in declaration order, calling init before each one and
// cleanup after it. The folder, interaction and data module live for the whole run, while the main
// form is rebuilt for every test.
class ScriptEditorTest : public QObject {
    Q_OBJECT

private:
    // Holds the copied resources and the settings that the data module and every main form are
    // built from.
    std::unique_ptr<test::ProgramFolder> m_folder;
    // Queued file names and answers (PushFile, PushAnswer) are consumed by the dialogs the editor
    // opens. The questions it was asked stay readable through Questions().
    std::unique_ptr<core::ScriptedInteraction> m_ui;
    // Built once in initTestCase from the interaction and the settings, and released in
    // cleanupTestCase before the folder that owns those settings.
    std::unique_ptr<TFDM_Compo> m_dm;
    std::unique_ptr<TFAlt_MainForm> m_main;

    // Assumes that triggering the action adds the new editor as the last MDI subwindow; returns
    // nullptr if that window is not an editor.
    TFAlt_ide_editor *NewScriptEditor()
    {
        m_main->Action(QStringLiteral("Act_ScriptEditor"))->trigger();
        return LastEditor();
    }
    TFAlt_ide_editor *LastEditor() const
    {
        // QMdiArea lists subwindows in creation order by default, so the last one is the newest.
        const auto subs = m_main->MdiArea()->subWindowList();
        return subs.isEmpty() ? nullptr : qobject_cast<TFAlt_ide_editor *>(subs.last()->widget());
    }
    // If either check fails, the test is marked failed and this helper returns without triggering
    // the action.
    static void Trigger(TFAlt_ide_editor *w, const char *name)
    {
        QAction *a = w->Command(QString::fromLatin1(name));
        QVERIFY2(a, name);
        // The command must be enabled in the editor's current state, so a call at the wrong moment
        // of a run shows up as a named failure.
        QVERIFY2(a->isEnabled(), name);
        a->trigger();
    }
    // Clicks the breakpoint gutter beside the line (from 1).
    static void ClickGutter(CodeEditor *editor, int line)
    {
        const long pos = editor->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line - 1);
        // Takes the top of the line in viewport coordinates plus half the line height, so the
        // click lands in the middle of the line.
        const int y =
            static_cast<int>(editor->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0L, pos) +
                             editor->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, line - 1) / 2);
        // Aims past margin 0 at the middle of margin 1, which the breakpoint assertions expect to
        // respond to a click.
        const int x = editor->marginWidth(0) + editor->marginWidth(1) / 2;
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(x, y));
    }

private slots:
    void initTestCase()
    {
        // The folder and its resources must exist before the language is loaded and before the
        // data module takes references to the settings.
        m_folder = std::make_unique<test::ProgramFolder>();
        m_folder->CopyResources();
        m_folder->settings.LoadLanguage(-1);
        m_ui = std::make_unique<core::ScriptedInteraction>();
        m_dm = std::make_unique<TFDM_Compo>(*m_ui, m_folder->settings,
                                            std::make_unique<core::MemorySecretStore>());
    }
    void init()
    {
        // A fresh main form per test keeps MDI windows from one test out of the next. The fixed
        // size keeps gutter and list geometry stable for the mouse clicks.
        m_main = std::make_unique<TFAlt_MainForm>(*m_ui, m_folder->settings);
        m_main->resize(1000, 700);
        m_main->show();
    }
    void cleanup()
    {
        // Destroying the form and flushing deferred deletes ends all of its windows before the
        // answer queue is checked.
        m_main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A leftover answer means a dialog the test prepared for never appeared.
        QVERIFY(m_ui->AllAnswersUsed());
        m_ui->Reset();
    }
    void cleanupTestCase()
    {
        // Released in reverse order of creation, so the data module goes before the settings it
        // refers to.
        m_dm.reset();
        m_folder.reset();
    }

    // The compile and run messages follow the language's message file (Hungarian here).
    void runMessagesInTheLanguageOfTheProgram()
    {
        MessageTranslator hungarian;
        hungarian.Switch(VELLUM_SOURCE_RESOURCES "/hu/Messages.ini");
        TFAlt_ide_editor *w = NewScriptEditor();
        QVERIFY(w);
        // The smallest program that compiles and runs with no output, so only the two status
        // messages appear.
        w->Editor()->SetPlainText(QStringLiteral("begin\nend."));
        Trigger(w, "actRunRun");
        QCOMPARE(Lines(w->MessagesList()), QStringList({QStringLiteral("Sikeres fordítás"),
                                                        QStringLiteral("Sikeres futtatás")}));
        // Clears the modified flag, so closing the window at cleanup has no unsaved change to ask
        // about.
        w->Editor()->setModified(false);
    }

    void breakpointStepAndContinue()
    {
        const std::string file = m_folder->Path(QStringLiteral("demo.pas"));
        WriteText(file, kDemo);
        TFAlt_ide_editor *w = NewScriptEditor();
        QVERIFY(w);
        QVERIFY(w->ScriptMode());
        // Queues the file name that the open dialog will return.
        m_ui->PushFile(file);
        Trigger(w, "actFileOpen");
        QCOMPARE(w->Editor()->PlainText(), QString::fromLatin1(kDemo));
        QVERIFY(w->Command(QStringLiteral("actViewSyn2"))->isChecked()); // Pascal colouring

        ClickGutter(w->Editor(), 7);
        QCOMPARE(w->Editor()->BreakpointLines(), std::set<int>{7});
        QCOMPARE(w->Editor()->LineBackground(7), QColor(Qt::red));
        QCOMPARE(w->Editor()->LineForeground(7), QColor(Qt::white));

        // What the user does at each pause, in turn.
        struct Seen {
            int line;
            QString total;
            QColor fore, back;
        };
        std::vector<Seen> seen;
        // Each pause consumes the next entry; once the list is used up, nothing more is queued.
        std::vector<std::function<void()>> steps = {
            [&] { Trigger(w, "actRunStepOver"); }, // from line 7 to line 8
            [&] { Trigger(w, "actRunRun"); },      // continue to the end
        };
        std::size_t next = 0;
        // The handler runs while the Trigger below is still inside the run. The next command is
        // posted with a zero timer so it fires from the event loop after the handler returns, not
        // inside the signal emission.
        connect(w, &TFAlt_ide_editor::Paused, this, [&](int line) {
            seen.push_back({line, VariableValue(w->VariablesView(), QStringLiteral("total")),
                            w->Editor()->LineForeground(line), w->Editor()->LineBackground(line)});
            // While paused, Pause is unavailable and Reset is available.
            QVERIFY(!w->Command(QStringLiteral("actRunPause"))->isEnabled());
            QVERIFY(w->Command(QStringLiteral("actRunReset"))->isEnabled());
            if (next < steps.size())
                QTimer::singleShot(0, w, steps[next++]);
        });
        Trigger(w, "actRunRun"); // returns when the run has ended

        QCOMPARE(seen.size(), 2u);
        QCOMPARE(seen[0].line, 7);
        QCOMPARE(seen[0].total, QStringLiteral("6"));
        // The active line on a breakpoint is red on white.
        QCOMPARE(seen[0].fore, QColor(Qt::red));
        QCOMPARE(seen[0].back, QColor(Qt::white));
        QCOMPARE(seen[1].line, 8);
        QCOMPARE(seen[1].total, QStringLiteral("60"));
        QCOMPARE(seen[1].back, QColor(Qt::blue)); // the active line without breakpoint
        // ShowMessage output appears between the compile message and the execute message.
        QCOMPARE(Lines(w->MessagesList()),
                 QStringList({QStringLiteral("Succesfully compiled"), QStringLiteral("Total 60"),
                              QStringLiteral("Succesfully Execute")}));
        // ShowMessage also goes through the interaction as a question carrying the same text.
        QCOMPARE(m_ui->Questions().back().text, std::string("Total 60"));
        // After the run, no line is marked active.
        QCOMPARE(w->Editor()->ActiveLine(), 0);
        QVERIFY(!w->Running());
    }

    void compileErrorJumpsToItsPlace()
    {
        TFAlt_ide_editor *w = NewScriptEditor();
        QVERIFY(w);
        w->Editor()->SetPlainText(QStringLiteral("begin\n  ShowMessage('a');\n  x := 1;\nend."));
        // The caret starts at the top, so the final caret position can only come from clicking the
        // message.
        w->Editor()->setCursorPosition(0, 0);
        Trigger(w, "actRunRun");
        const QStringList lines = Lines(w->MessagesList());
        QCOMPARE(lines.size(), 1);
        // Text that was never saved is reported under the name Unnamed.
        QVERIFY2(lines[0].startsWith(QLatin1String("[Error] Unnamed(3:3): ")),
                 qPrintable(lines[0]));
        QCOMPARE(w->Editor()->ErrorLine(), 3);
        QListWidget *list = w->MessagesList();
        // Clicks the centre of the first message's row.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
        QCOMPARE(w->Editor()->CaretLine(), 3);
        QCOMPARE(w->Editor()->CaretColumn(), 3);
    }

    void endlessLoopIsStoppedByReset()
    {
        TFAlt_ide_editor *w = NewScriptEditor();
        QVERIFY(w);
        w->Editor()->SetPlainText(
            QStringLiteral("var i: Integer;\nbegin\n  while True do\n    i := i + 1;\nend."));
        bool resetWasEnabled = false;
        // Reset arrives through the window's events while the script runs.
        QTimer::singleShot(200, w, [&] {
            QAction *reset = w->Command(QStringLiteral("actRunReset"));
            resetWasEnabled = reset->isEnabled();
            reset->trigger();
        });
        Trigger(w, "actRunRun");
        QVERIFY(resetWasEnabled);
        QCOMPARE(Lines(w->MessagesList()).back(), QStringLiteral("The script was stopped"));
        QVERIFY(!w->Running());
        // After the stop, Run is available again.
        QVERIFY(w->Command(QStringLiteral("actRunRun"))->isEnabled());
    }

    void htmlExportHasColouredSpans()
    {
        TFAlt_ide_editor *w = NewScriptEditor();
        QVERIFY(w);
        // Queuing the name before writing the file is harmless, because the file is read only when
        // actFileOpen runs.
        m_ui->PushFile(m_folder->Path(QStringLiteral("demo_in.pas")));
        WriteText(m_folder->Path(QStringLiteral("demo_in.pas")), kDemo);
        Trigger(w, "actFileOpen");
        // "notes" without an extension becomes notes.html.
        m_ui->PushFile(m_folder->Path(QStringLiteral("notes")));
        // The queued name is answered by the save dialog of the HTML export.
        Trigger(w, "actFileSaveToFile");
        const QString html = QString::fromStdString(ReadText(m_folder->Path("notes.html")));
        QVERIFY2(html.contains(QLatin1String("<title>Source file exported to file</title>")),
                 qPrintable(html));
        // Each coloured piece is a span of a class whose colour the style sheet gives.
        auto colourOf = [&html](const QString &piece) {
            const QRegularExpression span(QStringLiteral("<span class=\"(s\\d+)\">") +
                                          QRegularExpression::escape(piece) +
                                          QStringLiteral("</span>"));
            const auto m = span.match(html);
            if (!m.hasMatch())
                return QStringLiteral("no span");
            const QRegularExpression rule(QLatin1Char('.') + m.captured(1) +
                                          QStringLiteral(" \\{ color: (#[0-9a-f]{6})"));
            return rule.match(html).captured(1);
        };
        QCOMPARE(colourOf(QStringLiteral("{ times ten }")), QStringLiteral("#808080"));
        QCOMPARE(colourOf(QStringLiteral("'Total '")), QStringLiteral("#ff00ff"));
        QCOMPARE(colourOf(QStringLiteral("10")), QStringLiteral("#0000ff"));
        // The whole text is there once the tags are taken out.
        QString text = html.mid(html.indexOf(QLatin1String("<pre>")) + 5);
        text = text.left(text.indexOf(QLatin1String("</pre>")));
        text.remove(QRegularExpression(QStringLiteral("<[^>]+>")));
        text.replace(QLatin1String("&gt;"), QLatin1String(">"));
        text.replace(QLatin1String("&lt;"), QLatin1String("<"));
        // &amp; is decoded last, so a literal "&amp;gt;" in the source ends as "&gt;" and is not
        // turned into ">".
        text.replace(QLatin1String("&amp;"), QLatin1String("&"));
        QCOMPARE(text, QString::fromLatin1(kDemo));
        // After the export, the window's active file is the HTML file.
        QCOMPARE(w->ActiveFile(), QString::fromStdString(m_folder->Path("notes.html")));
    }

    // The find dialog fills in its history and flags; a text that does not occur says so in
    // the status bar and leaves the caret at the end of the former selection; "Replace all"
    // replaces every whole word; "Go to line" moves the caret.
    void findReplaceAndGoToLine()
    {
        TFAlt_ide_editor *w = NewScriptEditor();
        QVERIFY(w);
        w->Editor()->SetPlainText(
            QStringLiteral("begin\n  total := 1;\n  subtotal := total + 2;\nend."));
        // Answers the next search dialog: the text, the replacement (when shown), whole words.
        auto answer = [](const QString &text, const QString &replacement, bool replaceAll) {
            QTimer::singleShot(0, [=] {
                auto *dialog = qobject_cast<TFAlt_FindReplace *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                dialog->findChild<QComboBox *>(QStringLiteral("CBSearchText"))->setEditText(text);
                // Only the replace dialog has this box, so the find dialog skips it.
                if (auto *r = dialog->findChild<QComboBox *>(QStringLiteral("CBReplaceText")))
                    r->setEditText(replacement);
                dialog->findChild<QCheckBox *>(QStringLiteral("CBWholeWords"))->setChecked(true);
                dialog->findChild<QCheckBox *>(QStringLiteral("CBFromCaret"))->setChecked(false);
                QTest::mouseClick(dialog->findChild<QPushButton *>(
                                      QLatin1String(replaceAll ? "BtnReplaceAll" : "BtnFind")),
                                  Qt::LeftButton);
            });
        };
        answer(QStringLiteral("total"), {}, false);
        Trigger(w, "actSearchFind");
        QCOMPARE(w->Editor()->selectedText(), QStringLiteral("total"));
        QCOMPARE(w->Editor()->CaretLine(), 2);
        Trigger(w, "actSearchFindNext"); // whole words: "subtotal" is passed over
        QCOMPARE(w->Editor()->CaretLine(), 3);
        // In "  subtotal := total + 2;" the word spans 0-based 14–18, so the caret after it is at
        // 0-based 19, which is column 20 counting from 1.
        QCOMPARE(w->Editor()->CaretColumn(), 20);

        answer(QStringLiteral("missing"), {}, false);
        Trigger(w, "actSearchFind");
        QCOMPARE(w->MainStatusBar()->Panel(3).text, QStringLiteral("Text not found"));
        QVERIFY(!w->Editor()->hasSelectedText());
        QCOMPARE(w->Editor()->CaretLine(), 3);
        QCOMPARE(w->Editor()->CaretColumn(), 20);

        answer(QStringLiteral("total"), QStringLiteral("sum"), true);
        Trigger(w, "actSearchReplace");
        // "subtotal" is kept because whole words are on.
        QCOMPARE(w->Editor()->PlainText(),
                 QStringLiteral("begin\n  sum := 1;\n  subtotal := sum + 2;\nend."));
        // The history offers the confirmed texts, newest first.
        QTimer::singleShot(0, [] {
            auto *dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            auto *texts = dialog->findChild<QComboBox *>(QStringLiteral("CBSearchText"));
            QCOMPARE(texts->itemText(0), QStringLiteral("total"));
            QCOMPARE(texts->itemText(1), QStringLiteral("missing"));
            QCOMPARE(texts->count(), 2);
            qobject_cast<QDialog *>(dialog)->reject();
        });
        Trigger(w, "actSearchFind");

        QTimer::singleShot(0, [] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->setIntValue(4);
            dialog->accept();
        });
        Trigger(w, "actSearchGoToLine");
        QCOMPARE(w->Editor()->CaretLine(), 4);
        w->Editor()->setModified(false);
    }

    // Run to the caret stops there once; Step Into goes into the called routine, whose
    // parameters the variables view shows; Reset ends the run.
    void runToCursorStepIntoAndReset()
    {
        TFAlt_ide_editor *w = NewScriptEditor();
        QVERIFY(w);
        w->Editor()->SetPlainText(QStringLiteral("procedure Add(var t: Integer; n: Integer);\n"
                                                 "begin\n"
                                                 "  t := t + n;\n"
                                                 "end;\n"
                                                 "var total: Integer;\n"
                                                 "begin\n"
                                                 "  total := 1;\n"
                                                 "  Add(total, 2);\n"
                                                 "  ShowMessage(IntToStr(total));\n"
                                                 "end."));
        w->Editor()->GoToLine(8);
        std::vector<int> lines;
        QString n;
        connect(w, &TFAlt_ide_editor::Paused, this, [&](int line) {
            lines.push_back(line);
            // The first pause steps into the call and any later pause resets the run.
            const char *next = lines.size() == 1 ? "actRunStepInto" : "actRunReset";
            if (line == 3)
                n = VariableValue(w->VariablesView(), QStringLiteral("n"));
            // w and next are captured by value because the lambda runs after the handler, and its
            // locals, are gone.
            QTimer::singleShot(0, w, [w, next] { Trigger(w, next); });
        });
        Trigger(w, "actRunToCursor");
        QCOMPARE(lines, (std::vector<int>{8, 3}));
        QCOMPARE(n, QStringLiteral("2"));
        // Run to cursor leaves no breakpoint behind.
        QVERIFY(w->Editor()->BreakpointLines().empty());
        QCOMPARE(Lines(w->MessagesList()).back(), QStringLiteral("The script was stopped"));
        w->Editor()->setModified(false);
    }

    // "Edit text" of a plain text box: text mode, the box's text; closing with changes asks
    // "Save the changes?": Cancel keeps the window, Yes writes the text back.
    void boundTextAsksBeforeClosing()
    {
        QPlainTextEdit memo;
        memo.setPlainText(QStringLiteral("first"));
        memo.show();
        // Act_EditText acts on the focused text box. QTRY_COMPARE waits until focus has arrived
        // before the action is triggered.
        memo.setFocus();
        QApplication::setActiveWindow(&memo);
        QTRY_COMPARE(QApplication::focusWidget(), &memo);
        m_main->Action(QStringLiteral("Act_EditText"))->trigger();
        TFAlt_ide_editor *w = LastEditor();
        QVERIFY(w);
        QVERIFY(!w->ScriptMode());
        QVERIFY(w->Command(QStringLiteral("actViewSyn3"))->isChecked()); // general colouring
        QCOMPARE(w->Editor()->PlainText(), QStringLiteral("first"));
        // Save is unavailable until the text differs from the box's text.
        QVERIFY(!w->Command(QStringLiteral("actFileSave"))->isEnabled());
        w->Editor()->SetPlainText(QStringLiteral("second"));
        QVERIFY(w->Command(QStringLiteral("actFileSave"))->isEnabled());

        m_ui->PushAnswer(core::Answer::Cancel);
        // Cancel keeps the window and leaves the box untouched.
        w->CloseWindow();
        QCOMPARE(m_ui->Questions().back().text, std::string("Save the changes?"));
        QCOMPARE(m_main->MdiArea()->subWindowList().size(), 1);
        QCOMPARE(memo.toPlainText(), QStringLiteral("first"));
        m_ui->PushAnswer(core::Answer::Yes);
        w->CloseWindow();
        // Yes writes the text back and closes the window; deferred deletes are flushed before the
        // subwindows are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_main->MdiArea()->subWindowList().size(), 0);
        QCOMPARE(memo.toPlainText(), QStringLiteral("second"));
    }

    // A run for another window: the scripts run one after the other; a run-time error is one
    // "Runtime Error:" line with its place, and the window stays usable.
    void runsScriptsForAnotherWindow()
    {
        // A runner built directly, outside the MDI area, as another window would use it.
        TFAlt_ide_editor runner(*m_ui);
        runner.SetScriptMode(true);
        runner.RunScript(
            QStringLiteral("var i, z: Integer;\nbegin\n  z := 0;\n  i := 1 div z;\nend."));
        QStringList lines = Lines(runner.MessagesList());
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[1].startsWith(QLatin1String("Runtime Error: ")), qPrintable(lines[1]));
        QVERIFY2(lines[1].contains(QLatin1String(" at [4:")), qPrintable(lines[1]));
        QCOMPARE(runner.Editor()->ErrorLine(), 4);
        runner.RunScript(QStringLiteral("begin\n  ShowMessage('next');\nend."));
        // The list shows only the second run's three lines, so a new run replaces earlier
        // messages. The error marker is cleared as well.
        QCOMPARE(Lines(runner.MessagesList()),
                 QStringList({QStringLiteral("Succesfully compiled"), QStringLiteral("next"),
                              QStringLiteral("Succesfully Execute")}));
        QCOMPARE(runner.Editor()->ErrorLine(), 0);
        runner.Editor()->setModified(false);
    }

    // Printing through the print dialog, here into a PDF file.
    void printsThroughThePrintDialog()
    {
        TFAlt_ide_editor *w = NewScriptEditor();
        QVERIFY(w);
        QString text;
        // 150 lines, enough to need more than one page.
        for (int i = 1; i <= 150; ++i)
            text += QStringLiteral("ShowMessage('line %1');\n").arg(i);
        w->Editor()->SetPlainText(text);
        const QString pdf = QString::fromStdString(m_folder->Path(QStringLiteral("print.pdf")));
        // Sends the output to a PDF file and accepts the dialog, so printing proceeds without a
        // printer.
        QTimer::singleShot(0, [pdf] {
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(pdf);
            dialog->done(QDialog::Accepted);
        });
        Trigger(w, "actFilePrint");
        // 150 lines fill more than one page.
        const QString bytes =
            QString::fromLatin1(QByteArray::fromStdString(ReadText(pdf.toStdString())));
        // Counts page objects; "[^s]" excludes the "/Pages" tree node, so more than one match
        // means more than one page.
        QVERIFY(bytes.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))) > 1);
        w->Editor()->setModified(false);
    }

    void newScriptAndFreeSqlEditor()
    {
        TFAlt_ide_editor *w = NewScriptEditor();
        QVERIFY(w);
        // A new script gets the default program, three lines long and marked modified.
        Trigger(w, "actFileNew");
        QCOMPARE(w->Editor()->PlainText(), TFAlt_ide_editor::DefaultProgram());
        QCOMPARE(w->Editor()->lines(), 3);
        QVERIFY(w->Editor()->isModified());
        // With no file bound to the window, Save stays unavailable.
        QVERIFY(!w->Command(QStringLiteral("actFileSave"))->isEnabled()); // nothing bound
        w->Editor()->setModified(false);

        m_main->Action(QStringLiteral("Act_ShowSQLEditor"))->trigger();
        TFAlt_ide_editor *sql = LastEditor();
        QVERIFY(sql);
        QVERIFY(!sql->ScriptMode());
        // The SQL editor is in text mode with SQL colouring, no Run command and a hidden message
        // pane.
        QVERIFY(sql->Command(QStringLiteral("actViewSyn"))->isChecked()); // SQL colouring
        QVERIFY(!sql->Command(QStringLiteral("actRunRun"))->isEnabled());
        QVERIFY(!sql->MessagesList()->isVisible());
    }
};

// QTEST_MAIN supplies main(); the moc include is needed because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_MAIN(ScriptEditorTest)
#include "script_editor_test.moc"
