// The script editor window: commands, the debugger's host side and the text's file forms.
#include "gui/editor/ide_editor.h"

#include "core/script/engine_script_dataset.h"
#include "core/script/script_library.h"
#include "core/script/styled_text_export.h"
#include "engine/dataset.h"
#include "engine/file_io.h"
#include "gui/editor/code_editor.h"
#include "gui/lx_status_bar.h"
#include "gui/message_translator.h"
#include "gui/widget_text.h"

#include <Qsci/qsciprinter.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <fstream>
#include <sstream>

namespace vellum::gui {

namespace {

// Looks the text up under the "TFAlt_ide_editor" context, the same context FileOpen passes to
// TranslateLines, so all of this window's strings share one translation catalogue.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TFAlt_ide_editor", text);
}

// The values double as indexes: 0, 1 and 2 match the order of the three syntax actions built in
// CreateActions and of the names array in SetLanguageAction.
enum Syntax { SqlSyntax, PascalSyntax, GeneralSyntax };

// Each filter is a "caption|patterns" pair meant to be joined into one core::FileChoice filter
// string; the Pascal and SQL ones end with a bar, the HTML and RTF ones do not, which is why
// FileSaveToFile inserts a bar between them.
const char *const kPascalFilter = "Pascal Files (*.pas,*.dpr,*.dpk,*.inc)|*.pas;*.dpr;*.dpk;*.inc|";
const char *const kSqlFilter = "SQL files (*.sql)|*.sql|";
const char *const kHtmlFilter = "HTML Document (*.htm,*.html)|*.htm;*.html";
const char *const kRtfFilter = "Rich Text Format (*.rtf)|*.rtf";

// Prints with a footer of two right-aligned lines: "Printed by Vellum" in small type, then the
// page number and the page count.
class EditorPrinter : public QsciPrinter {
public:
    // FilePrint fills this from a counting pass before the real print; while it stays 0 the footer
    // shows only the page number.
    int pageCount = 0; // 0: not known (the counting pass)
    // The largest page number formatPage has been called with, so after a complete pass it equals
    // the number of pages.
    int lastPage = 0;  // the last page laid out

    // QsciPrinter calls this for every page, whether it is only laying out or also drawing; the
    // area is shrunk in both cases, so a counting pass and a drawing pass break pages at the same
    // lines.
    void formatPage(QPainter &painter, bool drawing, QRect &area, int pageNumber) override
    {
        QFont small = painter.font();
        small.setPointSize(6);
        const QFontMetrics smallMetrics(small, painter.device());
        const QFontMetrics metrics(painter.font(), painter.device());
        // The footer band is one line of the small font plus two lines of the current font; for
        // example, heights of 8 and 14 reserve 8 + 28 = 36 device units at the bottom of the page.
        const int footer = smallMetrics.height() + metrics.height() * 2;
        // Recorded before the drawing test, so a printer whose pages are never drawn still learns
        // the count.
        lastPage = std::max(lastPage, pageNumber);
        if (drawing) {
            const QRect lines(area.left(), area.bottom() - footer, area.width(), footer);
            painter.save();
            painter.setFont(small);
            // The credit is top-aligned and the page number bottom-aligned in the same band, so
            // the two lines stack with a line's gap between them.
            painter.drawText(lines, Qt::AlignRight | Qt::AlignTop,
                             QStringLiteral("Printed by Vellum"));
            // Restoring brings back the normal font, so the page number is drawn in the body size.
            painter.restore();
            painter.drawText(lines, Qt::AlignRight | Qt::AlignBottom,
                             pageCount > 0 ? QStringLiteral("%1/%2").arg(pageNumber).arg(pageCount)
                                           : QString::number(pageNumber));
        }
        // Moving the bottom edge up keeps the printed text out of the footer band on every page.
        area.setBottom(area.bottom() - footer);
    }
};

// Binary mode passes the bytes through without newline translation; an unopenable path throws
// std::runtime_error naming the path, which reaches whoever called LoadFile or the engine's
// include handler.
std::string ReadWholeFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("Cannot open the file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

QString TFAlt_ide_editor::DefaultProgram()
{
    // The starting text that FileNew puts into the editor in script mode.
    return QStringLiteral("Program main;\nbegin\nend.");
}

// The window is built as the editor and a hidden output pane side by side, the messages and
// variables below them, and the status bar at the foot. Actions come before menus, because menus
// look actions up by name. SetLanguageAction and UpdateCommands dereference those actions, so they
// run last.
TFAlt_ide_editor::TFAlt_ide_editor(core::Interaction &interaction, QWidget *parent)
    : TFInh_SaveForm(parent), m_interaction(interaction)
{
    setObjectName(QStringLiteral("TFAlt_ide_editor"));
    setWindowTitle(QStringLiteral("Editor"));
    // The main window disables its project save and edit commands while this window is active.
    setProperty("scriptEditor", true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("MainMenu"));
    // Placing the menu bar in the layout's menu bar slot keeps it above the splitters and out of
    // the stretch.
    layout->setMenuBar(menuBar);

    m_editor = new CodeEditor(this);
    m_editor->setObjectName(QStringLiteral("ed"));
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    // 13 pixels at the usual 96 dpi; the editor component sizes its styles in points.
    font.setPointSize(10);
    m_editor->setFont(font);
    // The output pane uses the editor's font and never wraps; it starts hidden, and nothing in
    // this file shows it.
    m_output = new QPlainTextEdit(this);
    m_output->setObjectName(QStringLiteral("output"));
    m_output->setReadOnly(true);
    m_output->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_output->setFont(font);
    m_output->hide();
    auto *top = new QSplitter(Qt::Horizontal, this);
    top->addWidget(m_editor);
    top->addWidget(m_output);
    // The editor gets three parts of the top row's width to the output pane's one.
    top->setStretchFactor(0, 3);
    top->setStretchFactor(1, 1);

    m_messages = new QListWidget(this);
    m_messages->setObjectName(QStringLiteral("messages"));
    m_variables = new QTreeWidget(this);
    m_variables->setObjectName(QStringLiteral("variables"));
    m_variables->setRootIsDecorated(false);
    // The four columns of a paused run's variables; only the Value column stretches, and the
    // others size to their contents.
    m_variables->setHeaderLabels({Tr("Name"), Tr("Value"), Tr("Type"), Tr("Scope")});
    m_variables->header()->setStretchLastSection(false);
    m_variables->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_variables->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_variables->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_variables->header()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    m_bottom = new QSplitter(Qt::Horizontal, this);
    m_bottom->setObjectName(QStringLiteral("Splitter1"));
    m_bottom->addWidget(m_messages);
    m_bottom->addWidget(m_variables);
    m_bottom->setStretchFactor(0, 1);
    m_bottom->setStretchFactor(1, 1);

    auto *main = new QSplitter(Qt::Vertical, this);
    main->addWidget(top);
    main->addWidget(m_bottom);
    // The editing row gets four parts of the height to the messages and variables row's one.
    main->setStretchFactor(0, 4);
    main->setStretchFactor(1, 1);
    layout->addWidget(main, 1);

    m_statusBar = new TLxStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("MainStatusBar"));
    m_statusBar->SetStatusItems(0);
    // The four panels are added in the order of StatusPanel (caret, modified, insert mode,
    // message), so the enum values used with SetPanelText address the right panel.
    m_statusBar->AddPanel(QString(), 80, false);
    m_statusBar->AddPanel(QString(), 80, false);
    // Wider than 60 so that "Read only" fits in every language.
    m_statusBar->AddPanel(QString(), 110, false);
    m_statusBar->AddPanel(QString(), 200, false);
    // The message panel takes whatever width is left over, so long messages have room.
    m_statusBar->SetWhatIsSizing(MessagePanel);
    m_statusBar->SetPanelWidth(CaretPanel, 80); // it was the sizing panel until now
    layout->addWidget(m_statusBar);

    CreateActions();
    CreateMenus(menuBar);

    // Each engine message is listed in the messages pane and also passed to the interaction.
    m_engine.SetShowMessage([this](const std::string &text) {
        AddMessage(Q(text));
        m_interaction.ShowMessage(text);
    });
    m_engine.SetIdleCallback([this] { OnIdle(); });
    // Only lines of the main file pause the window's view; lines reported from included files are
    // ignored, so the editor never jumps to a row number that belongs to another file. The column
    // is unused.
    m_engine.SetLineCallback([this](const std::string &file, int row, int) {
        if (file == m_engine.MainFileName())
            OnPaused(row);
    });
    // A running script lets the window handle its events now and then: it stays responsive
    // and its Reset and Pause commands reach the engine.
    m_engine.SetTickCallback([] { QCoreApplication::processEvents(); });
    // An include name is resolved against the active file's folder, or the application's folder
    // when no file is active; for example, with "/work/a.pas" active, "b.inc" is read from
    // "/work/b.inc". An unreadable file throws from ReadWholeFile.
    m_engine.SetIncludeHandler([this](const std::string &name) {
        const QString folder = m_activeFile.isEmpty() ? QCoreApplication::applicationDirPath()
                                                      : QFileInfo(m_activeFile).absolutePath();
        return ReadWholeFile((folder + QLatin1Char('/') + Q(name)).toStdString());
    });

    // Outside script mode, gutter clicks set no breakpoints.
    connect(m_editor, &CodeEditor::GutterClicked, this, [this](int line) {
        if (m_scriptMode)
            ToggleBreakpoint(line);
    });
    connect(m_editor, &QsciScintilla::cursorPositionChanged, this, [this] { UpdateStatus(); });
    // A change in the modified flag affects both the Modified panel and the enabling of Save and
    // exit.
    connect(m_editor, &QsciScintilla::modificationChanged, this, [this] {
        UpdateStatus();
        UpdateCommands();
    });
    // Text and selection changes re-evaluate the commands that depend on having text, undo history
    // or a selection.
    connect(m_editor, &QsciScintilla::textChanged, this, [this] { UpdateCommands(); });
    connect(m_editor, &QsciScintilla::selectionChanged, this, [this] { UpdateCommands(); });
    connect(m_messages, &QListWidget::itemClicked, this, [this] { JumpToMessage(); });
    connect(m_messages, &QListWidget::itemActivated, this, [this] { JumpToMessage(); });

    // The initial state has no dataset fields in completion, plain colouring and script mode off,
    // which hides the lower row and disables the Run menu.
    UpdateCompletion(nullptr, nullptr);
    SetLanguageAction(GeneralSyntax);
    SetScriptMode(false);
    UpdateStatus();
}

TFAlt_ide_editor::~TFAlt_ide_editor() = default;

// WidgetWithChildrenShortcut limits keys such as F9 or Ctrl+F to this window and its children, so
// several open editors don't fight over them. The action is added to the window itself, so its
// shortcut works without a menu. The object name is what Command() looks for, and an empty command
// leaves the action unconnected.
QAction *TFAlt_ide_editor::AddAction(const char *name, const QString &caption,
                                     const QKeySequence &key, const std::function<void()> &command)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    addAction(action);
    if (command)
        connect(action, &QAction::triggered, this, [command] { command(); });
    return action;
}

// The search covers all child objects by object name and gives nullptr for an unknown name; the
// callers in this file dereference the result, so every name they pass must be one created in
// CreateActions.
QAction *TFAlt_ide_editor::Command(const QString &name) const
{
    return findChild<QAction *>(name);
}

void TFAlt_ide_editor::CreateActions()
{
    AddAction("actFileNew", QStringLiteral("New"), {}, [this] { FileNew(); });
    AddAction("actFileOpen", QStringLiteral("Open"), {}, [this] { FileOpen(); });
    AddAction("actFileSaveToFile", QStringLiteral("Save to file"), {},
              [this] { FileSaveToFile(); });
    AddAction("actFilePrint", QStringLiteral("&Print..."), QKeySequence(Qt::CTRL | Qt::Key_P),
              [this] { FilePrint(); });
    AddAction("actFileSave", QStringLiteral("&Save and exit"), {}, [this] { FileSave(); });
    AddAction("actFileExit", QStringLiteral("&Exit without save"), {}, [this] {
        m_editor->setModified(false);
        CloseWindow();
    });
    AddAction("actEditUndo", QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
              [this] { m_editor->undo(); });
    AddAction("actEditRedo", QStringLiteral("&Redo"),
              QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z), [this] { m_editor->redo(); });
    AddAction("actEditCut", QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X),
              [this] { m_editor->cut(); });
    AddAction("actEditCopy", QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
              [this] { m_editor->copy(); });
    AddAction("actEditPaste", QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V),
              [this] { m_editor->paste(); });
    AddAction("actEditDelete", QStringLiteral("De&lete"), {},
              [this] { m_editor->removeSelectedText(); });
    AddAction("actEditSelectAll", QStringLiteral("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A),
              [this] { m_editor->selectAll(); });

    // A QActionGroup is exclusive by default, so checking one syntax action unchecks the other
    // two.
    auto *syntax = new QActionGroup(this);
    const std::pair<const char *, const char *> syntaxes[] = {{"actViewSyn", "SQL syntax"},
                                                              {"actViewSyn2", "Pascal syntax"},
                                                              {"actViewSyn3", "General syntax"}};
    // Each action captures its own index by value, so it passes 0, 1 or 2, matching Syntax.
    for (int i = 0; i < 3; ++i) {
        QAction *a = AddAction(syntaxes[i].first, QString::fromLatin1(syntaxes[i].second), {},
                               [this, i] { SetLanguageAction(i); });
        a->setCheckable(true);
        syntax->addAction(a);
    }

    AddAction("actSearchFind", QStringLiteral("&Find..."), QKeySequence(Qt::CTRL | Qt::Key_F),
              [this] { SearchFind(false); });
    AddAction("actSearchReplace", QStringLiteral("&Replace..."), QKeySequence(Qt::CTRL | Qt::Key_R),
              [this] { SearchFind(true); });
    AddAction("actSearchFindNext", QStringLiteral("Find &Next"), QKeySequence(Qt::Key_F3),
              [this] { Search(false); });
    AddAction("actSearchFindPrev", QStringLiteral("Find &Previous"),
              QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { Search(true); });
    AddAction("actSearchGoToLine", QStringLiteral("&Go to line..."),
              QKeySequence(Qt::CTRL | Qt::Key_G), [this] { GoToLine(); });

    AddAction("actRunRun", QStringLiteral("&Run"), QKeySequence(Qt::Key_F9), [this] { Run(); });
    AddAction("actRunPause", QStringLiteral("&Pause"), {}, [this] { m_engine.Pause(); });
    AddAction("actRunReset", QStringLiteral("&Reset"), QKeySequence(Qt::CTRL | Qt::Key_F2),
              [this] { m_engine.Reset(); });
    AddAction("actRunStepInto", QStringLiteral("&Step Into"), QKeySequence(Qt::Key_F7),
              [this] { StepInto(); });
    AddAction("actRunStepOver", QStringLiteral("&Step Over"), QKeySequence(Qt::Key_F8),
              [this] { StepOver(); });
    AddAction("actRunToCursor", QStringLiteral("Run to &cursor"), QKeySequence(Qt::Key_F4),
              [this] { RunToCursor(); });
    AddAction("actRunSetClearBreakpoint", QStringLiteral("&Set/Clear Breakpoint"),
              QKeySequence(Qt::Key_F5), [this] { ToggleBreakpoint(m_editor->CaretLine()); });
    AddAction("actRunDecompile", QStringLiteral("Decompile"), QKeySequence(Qt::CTRL | Qt::Key_F9),
              [this] { Decompile(); })
        ->setCheckable(true);
}

void TFAlt_ide_editor::CreateMenus(QMenuBar *menuBar)
{
    // An empty action name adds a separator; any other name is looked up with Command, so the
    // actions must already exist.
    auto menu = [this, menuBar](const char *name, const QString &caption,
                                std::initializer_list<const char *> actions) {
        QMenu *m = menuBar->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        for (const char *a : actions) {
            if (*a)
                m->addAction(Command(QString::fromLatin1(a)));
            else
                m->addSeparator();
        }
        return m;
    };
    menu("MenuFile", QStringLiteral("&File"),
         {"actFileNew", "actFileOpen", "actFileSaveToFile", "", "actFilePrint", "", "actFileSave",
          "actFileExit"});
    menu("MenuEdit", QStringLiteral("&Edit"),
         {"actEditUndo", "actEditRedo", "", "actEditCut", "actEditCopy", "actEditPaste",
          "actEditDelete", "", "actEditSelectAll", "", "actViewSyn", "actViewSyn2", "actViewSyn3"});
    menu("MenuSearch", QStringLiteral("&Search"),
         {"actSearchFind", "actSearchReplace", "actSearchFindNext", "actSearchFindPrev", "",
          "actSearchGoToLine"});
    // The Run menu is kept so UpdateCommands can enable or disable it as a whole with script mode.
    m_runMenu =
        menu("actRun", QStringLiteral("&Run"),
             {"actRunRun", "actRunPause", "actRunReset", "", "actRunStepInto", "actRunStepOver",
              "actRunToCursor", "", "actRunSetClearBreakpoint", "", "actRunDecompile"});
}

// Script mode shows or hides the messages and variables row and the breakpoint gutter.
// UpdateCommands then also switches the Run menu on or off.
void TFAlt_ide_editor::SetScriptMode(bool on)
{
    m_scriptMode = on;
    m_bottom->setVisible(on);
    m_editor->SetBreakpointGutter(on);
    UpdateCommands();
}

// The box's text is loaded and marked unmodified, so Save and exit stays disabled until the user
// edits. A null memo unbinds and leaves the editor's text alone. Because m_bound is a QPointer, a
// destroyed box reads as null in later save checks.
void TFAlt_ide_editor::BindTo(QPlainTextEdit *memo)
{
    m_bound = memo;
    if (memo) {
        m_editor->SetPlainText(memo->toPlainText());
        m_editor->setModified(false);
    }
    UpdateCommands();
}

// Each call replaces both adapters and hands the engine the new pointers, or null for a missing
// dataset. The completion list is then rebuilt with the datasets' field names.
void TFAlt_ide_editor::SetDatasets(engine::Dataset *source, engine::Dataset *target)
{
    m_source = source ? std::make_unique<core::script::EngineScriptDataset>(*source) : nullptr;
    m_target = target ? std::make_unique<core::script::EngineScriptDataset>(*target) : nullptr;
    m_engine.SetSourceDB(m_source.get());
    m_engine.SetTargetDB(m_target.get());
    UpdateCompletion(source, target);
}

void TFAlt_ide_editor::UpdateCompletion(engine::Dataset *source, engine::Dataset *target)
{
    // The library's routines and classes, the host's variables and the datasets' field names.
    QStringList words = {QStringLiteral("SourceDB"), QStringLiteral("TargetDB"),
                         QStringLiteral("Self"), QStringLiteral("Application")};
    // The library's completion names follow the four fixed host words.
    for (const std::string &name : core::script::ScriptLibrary::Instance().CompletionNames())
        words << Q(name);
    for (engine::Dataset *dataset : {source, target})
        if (dataset)
            for (int i = 0; i < dataset->FieldCount(); ++i)
                words << Q(dataset->FieldAt(i).FieldName());
    // removeDuplicates keeps the first occurrence, so a field present in both datasets, or named
    // like a library routine, is offered only once.
    words.removeDuplicates();
    m_editor->SetCompletionWords(words);
}

// language must be 0, 1 or 2, because it indexes names; checking the action unchecks its group
// siblings, and any value other than SQL or Pascal gives plain colouring.
void TFAlt_ide_editor::SetLanguageAction(int language)
{
    const char *names[] = {"actViewSyn", "actViewSyn2", "actViewSyn3"};
    Command(QString::fromLatin1(names[language]))->setChecked(true);
    m_editor->SetLanguage(language == SqlSyntax      ? CodeEditor::Language::Sql
                          : language == PascalSyntax ? CodeEditor::Language::Pascal
                                                     : CodeEditor::Language::Plain);
}

// The debugging commands follow two flags. For example, a paused run enables Run, the two steps,
// Run to cursor and Reset, but not Pause; a running, unpaused run enables only Pause and Reset;
// with no run, Run and the steps are enabled, but Pause and Reset are not.
void TFAlt_ide_editor::UpdateCommands()
{
    const bool running = m_inRun;
    const bool paused = m_engine.State() == core::script::EngineState::Paused;
    // Text that is only whitespace counts as empty for the search commands.
    const bool hasText = !m_editor->PlainText().trimmed().isEmpty();
    const bool selection = m_editor->hasSelectedText();
    auto enable = [this](const char *name, bool on) {
        Command(QString::fromLatin1(name))->setEnabled(on);
    };
    // Save and exit needs both an unsaved edit and a bound box to write into.
    enable("actFileSave", m_editor->isModified() && m_bound);
    enable("actFileNew", !running);
    enable("actFileOpen", !running);
    enable("actEditUndo", !running && m_editor->isUndoAvailable());
    enable("actEditRedo", !running && m_editor->isRedoAvailable());
    enable("actEditCut", !running && selection && !m_editor->isReadOnly());
    enable("actEditDelete", !running && selection && !m_editor->isReadOnly());
    // Copy stays available during a run because it does not change the text.
    enable("actEditCopy", selection);
    enable("actSearchFind", hasText);
    enable("actSearchReplace", hasText && !running);
    // Find next and previous need the text of an earlier search.
    enable("actSearchFindNext", hasText && !m_search.text.isEmpty());
    enable("actSearchFindPrev", hasText && !m_search.text.isEmpty());
    m_runMenu->setEnabled(m_scriptMode);
    enable("actRunRun", m_scriptMode && (!running || paused));
    enable("actRunStepInto", m_scriptMode && (!running || paused));
    enable("actRunStepOver", m_scriptMode && (!running || paused));
    enable("actRunToCursor", m_scriptMode && (!running || paused));
    enable("actRunPause", m_scriptMode && running && !paused);
    enable("actRunReset", m_scriptMode && running);
    enable("actRunSetClearBreakpoint", m_scriptMode);
    enable("actRunDecompile", m_scriptMode && !running);
}

void TFAlt_ide_editor::UpdateStatus()
{
    const int line = m_editor->CaretLine();
    const int column = m_editor->CaretColumn();
    m_statusBar->SetPanelText(CaretPanel, line > 0 && column > 0
                                              ? QString::asprintf(" %6d:%3d ", line, column)
                                              : QString());
    m_statusBar->SetPanelText(ModifiedPanel, m_editor->isModified() ? Tr("Modified") : QString());
    m_statusBar->SetPanelText(InsertPanel, m_editor->isReadOnly()      ? Tr("Read only")
                                           : m_editor->overwriteMode() ? Tr("Overwrite")
                                                                       : Tr("Insert"));
    // Caret moves clear the message panel only outside a run, so text set there during a run
    // survives them.
    if (!m_inRun)
        m_statusBar->SetPanelText(MessagePanel, QString());
}

// --- File ------------------------------------------------------------------------------------

void TFAlt_ide_editor::FileNew()
{
    // The text and the active file are cleared; in script mode the default program is put in and
    // marked modified, so it can be saved to the bound box right away.
    m_editor->clear();
    m_editor->setModified(false);
    m_activeFile.clear();
    if (m_scriptMode) {
        m_editor->SetPlainText(DefaultProgram());
        m_editor->setModified(true);
        SetLanguageAction(PascalSyntax);
    }
}

void TFAlt_ide_editor::FileOpen()
{
    // The question is asked only when there are unsaved edits, and any answer other than Yes keeps
    // the current text.
    if (m_editor->isModified() &&
        m_interaction.Ask(
            core::MessageKind::Confirmation,
            TranslateLines("TFAlt_ide_editor", QStringLiteral("It has not been saved, the text "
                                                              "lost!\r\nAre you sure?"))
                .toStdString(),
            core::Buttons::YesNo) != core::Answer::Yes)
        return;
    core::FileChoice choice;
    choice.filter =
        std::string(kPascalFilter) + kSqlFilter + "Text files (*.txt)|*.txt|All files (*.*)|*.*|";
    const auto path = m_interaction.ChooseOpenFile(choice);
    if (!path)
        return;
    // LoadFile throws if the file cannot be read. Marking the text modified afterwards enables
    // Save and exit, so the opened file can be written into the bound box.
    LoadFile(Q(*path));
    m_editor->setModified(true);
}

void TFAlt_ide_editor::LoadFile(const QString &path)
{
    // The bytes are decoded as UTF-8. The extension test is case-insensitive, and the new active
    // file also changes the folder that includes are read from.
    const std::string text = ReadWholeFile(path.toStdString());
    m_editor->SetPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    m_editor->setModified(false);
    m_activeFile = path;
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("pas") || ext == QLatin1String("dpr") || ext == QLatin1String("dpk") ||
        ext == QLatin1String("inc"))
        SetLanguageAction(PascalSyntax);
    else if (ext == QLatin1String("sql"))
        SetLanguageAction(SqlSyntax);
    else
        SetLanguageAction(GeneralSyntax);
    m_editor->SetErrorLine(0);
    UpdateStatus();
}

void TFAlt_ide_editor::FileSaveToFile()
{
    core::FileChoice choice;
    // The filter order is HTML, RTF, then plain text.
    choice.filter = std::string(kHtmlFilter) + "|" + kRtfFilter + "|Text file (*.txt)|*.txt|";
    const auto path = m_interaction.ChooseSaveFile(choice);
    if (!path)
        return;
    QString name = Q(*path);
    // A name without an extension gets the first filter's.
    if (QFileInfo(name).suffix().isEmpty())
        name += QLatin1String(".html");
    SaveToFile(name);
}

void TFAlt_ide_editor::SaveToFile(const QString &path)
{
    // The format follows the lowercase extension, so "NOTES.HTM" is written as HTML; any other
    // extension gets the plain text, UTF-8 encoded by toStdString.
    const QString ext = QFileInfo(path).suffix().toLower();
    std::string bytes;
    core::script::ExportOptions options;
    options.title = "Source file exported to file";
    // Masking to the low 24 bits drops the alpha byte; for example, opaque white 0xffffffff
    // becomes 0xffffff.
    options.background = static_cast<core::script::Rgb>(m_editor->paper().rgb() & 0xffffff);
    if (ext == QLatin1String("html") || ext == QLatin1String("htm"))
        bytes = core::script::ExportHtml(m_editor->StyledRuns(), m_editor->StyleTable(), options);
    else if (ext == QLatin1String("rtf"))
        bytes = core::script::ExportRtf(m_editor->StyledRuns(), m_editor->StyleTable(), options);
    else
        bytes = m_editor->PlainText().toStdString();
    // The path becomes the active file only after the write, so a write that throws leaves the old
    // active file.
    engine::WriteFileAtomically(path.toStdString(), bytes);
    m_activeFile = path;
}

void TFAlt_ide_editor::FilePrint()
{
    EditorPrinter printer;
    // The millimetre margins leave a deeper bottom edge for the footer; cancelling the print
    // dialog prints nothing.
    printer.setPageMargins(QMarginsF(15, 15, 15, 25), QPageLayout::Millimeter);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A first pass into a scratch PDF of the same page layout counts the pages.
    QTemporaryDir scratch;
    EditorPrinter counter;
    counter.setOutputFormat(QPrinter::PdfFormat);
    counter.setOutputFileName(scratch.filePath(QStringLiteral("count.pdf")));
    // The counting printer copies the chosen page layout and resolution, so its page breaks match
    // the real print. Its lastPage then gives the "n/m" total.
    counter.setPageLayout(printer.pageLayout());
    counter.setResolution(printer.resolution());
    counter.printRange(m_editor);
    printer.pageCount = counter.lastPage;
    // The scratch PDF's folder is removed when scratch goes out of scope at the end of this
    // function.
    printer.printRange(m_editor);
}

void TFAlt_ide_editor::FileSave()
{
    // Clearing the modified flag before closing keeps AskSaveChanges from asking again in
    // closeEvent.
    if (m_bound)
        m_bound->setPlainText(m_editor->PlainText());
    m_editor->setModified(false);
    CloseWindow();
}

void TFAlt_ide_editor::CloseWindow()
{
    // Inside a document area, the frame is closed, so it goes away with the window; otherwise the
    // window closes itself.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

// True lets the close go on. With no unsaved edit or no bound box, it gives true without asking;
// Yes writes the text back first, No discards it, and Cancel or any other answer stops the close.
bool TFAlt_ide_editor::AskSaveChanges()
{
    if (!(m_editor->isModified() && m_bound))
        return true;
    switch (m_interaction.Ask(core::MessageKind::Confirmation,
                              Tr("Save the changes?").toStdString(), core::Buttons::YesNoCancel)) {
    case core::Answer::Yes:
        m_bound->setPlainText(m_editor->PlainText());
        m_editor->setModified(false);
        return true;
    case core::Answer::No:
        return true;
    default:
        return false;
    }
}

void TFAlt_ide_editor::closeEvent(QCloseEvent *event)
{
    if (m_inRun) {
        // The run unwinds first; the window closes when it has ended.
        m_closeAfterRun = true;
        // Reset only asks the engine to stop; the event is ignored so the window outlives the
        // run's unwinding, and m_closeAfterRun records that a close is due.
        m_engine.Reset();
        event->ignore();
        return;
    }
    if (!AskSaveChanges()) {
        event->ignore();
        return;
    }
    event->accept();
}

void TFAlt_ide_editor::showEvent(QShowEvent *event)
{
    TFInh_SaveForm::showEvent(event);
    // Only the first show picks the colouring, so later shows keep whatever the user has chosen; a
    // bound text editor that is not a script keeps its current colouring.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // A script gets Pascal colouring; an unbound text editor SQL colouring.
    if (m_scriptMode)
        SetLanguageAction(PascalSyntax);
    else if (!m_bound)
        SetLanguageAction(SqlSyntax);
}

// --- Search ----------------------------------------------------------------------------------

void TFAlt_ide_editor::SearchFind(bool replace)
{
    // The dialog starts from the last search. Cancelling keeps that state, and an empty search
    // text does nothing.
    TFAlt_FindReplace dialog(m_search, replace, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_search = dialog.Result();
    if (m_search.text.isEmpty())
        return;
    if (dialog.ReplaceAllChosen())
        ReplaceAll();
    else
        Search(m_search.backwards);
    // Refreshed so Find Next and Previous become available once a search text exists.
    UpdateCommands();
}

bool TFAlt_ide_editor::Search(bool backwards)
{
    m_statusBar->SetPanelText(MessagePanel, QString());
    bool found = false;
    // A selected-only search looks inside the current selection. Without a selection, it falls
    // back to the normal search.
    if (m_search.selectedOnly && m_editor->hasSelectedText()) {
        found = m_editor->findFirstInSelection(m_search.text, false, m_search.caseSensitive,
                                               m_search.wholeWords, !backwards);
    } else {
        // Values of -1 make QScintilla's findFirst start at the current caret, which is where a
        // search from the caret goes forwards.
        int line = -1;
        int index = -1;
        if (!m_search.fromCaret) {
            // The whole text: from its start (or end, backwards).
            line = backwards ? m_editor->lines() - 1 : 0;
            index = backwards ? m_editor->text(line).size() : 0;
        } else if (backwards && m_editor->hasSelectedText()) {
            int l2 = 0, i2 = 0;
            m_editor->getSelection(&line, &index, &l2, &i2);
        }
        // A plain-text search that does not wrap; a backward search that reaches the start stops
        // there and fails.
        found = m_editor->findFirst(m_search.text, false, m_search.caseSensitive,
                                    m_search.wholeWords, false, !backwards, line, index);
    }
    // The next search goes on from where this one stopped.
    m_search.fromCaret = true;
    if (!found) {
        QApplication::beep();
        m_statusBar->SetPanelText(MessagePanel, Tr("Text not found"));
        // On failure, the selection is dropped by putting the caret at its start (backwards) or
        // its end (forwards).
        if (m_editor->hasSelectedText()) {
            int l1 = 0, i1 = 0, l2 = 0, i2 = 0;
            m_editor->getSelection(&l1, &i1, &l2, &i2);
            if (backwards)
                m_editor->setCursorPosition(l1, i1);
            else
                m_editor->setCursorPosition(l2, i2);
        }
    }
    return found;
}

void TFAlt_ide_editor::ReplaceAll()
{
    // The replacements form a single undo step, so one Undo reverts them all.
    m_editor->beginUndoAction();
    // Replace all always scans forwards from the very start without wrapping, whatever the caret
    // and selected-only settings say.
    bool found = m_editor->findFirst(m_search.text, false, m_search.caseSensitive,
                                     m_search.wholeWords, false, true, 0, 0);
    int count = 0;
    while (found) {
        m_editor->replace(m_search.replacement);
        ++count;
        found = m_editor->findNext();
    }
    m_editor->endUndoAction();
    // Only a scan that replaced nothing beeps and reports that the text was not found.
    if (count == 0) {
        QApplication::beep();
        m_statusBar->SetPanelText(MessagePanel, Tr("Text not found"));
    }
}

void TFAlt_ide_editor::GoToLine()
{
    bool ok = false;
    // The dialog offers 1 to the line count, starting at the caret's line, with at least 1 so an
    // empty text is still valid; cancelling does nothing.
    const int line =
        QInputDialog::getInt(this, Tr("Go to line"), Tr("Line number:"), m_editor->CaretLine(), 1,
                             std::max(1, m_editor->lines()), 1, &ok);
    if (ok)
        m_editor->GoToLine(line);
}

} // namespace vellum::gui
