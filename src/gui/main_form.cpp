// The main window: actions, menus, toolbars, status bar, the project lifecycle and the ways
// files reach the program.
#include "gui/main_form.h"

#include "core/encrypted_files.h"
#include "core/error.h"
#include "core/shell/project_file_choice.h"
#include "core/shell/project_type.h"
#include "core/shell/reopen_list.h"
#include "core/string_helpers.h"
#include "core/system_ini_settings.h"
#include "engine/file_io.h"
#include "engine/unicode.h"
#include "gui/active_window_tracker.h"
#include "gui/app_icon.h"
#include "gui/context_help.h"
#include "gui/editor/ide_editor.h"
#include "gui/guarded.h"
#include "gui/intro_form.h"
#include "gui/lx_status_bar.h"
#include "gui/mdi_child_form.h"
#include "gui/mdi_layout.h"
#include "gui/project_windows.h"
#include "gui/projects/torzs_db_impexp.h"
#include "gui/shell_links.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <filesystem>

namespace vellum::gui {

namespace {

// The two caption and name arrays are parallel: entry i of each belongs to tool slot i, the same
// index used by m_tools, m_toolActions and SetToolWindow.
constexpr const char *kToolCaptions[TFAlt_MainForm::kToolCount] = {
    "Database info", "SQL manager",       "Fast report builder", "Barcode selector",
    "File selector", "Alias replacement", "Window handle",       "Property editor"};
constexpr const char *kToolActionNames[TFAlt_MainForm::kToolCount] = {
    "Act_ToolDBInfo",       "Act_ToolSQLManager",   "Act_ToolReport",     "Act_ToolBarcode",
    "Act_ToolFileSelector", "Act_ToolAliasReplace", "Act_ToolWndBrowser", "Act_ToolPropEditor"};
// Entry pt belongs to core::kProjectTypes[pt]; CreateActions pairs them by index, and the Projects
// toolbar lists them in this order.
constexpr const char *kNewProjectActions[] = {"Act_NewImpExp", "Act_NewCompare", "Act_NewList",
                                              "Act_NewSDF"};

// Returns the extension with its dot, lower-cased, or an empty string when there is none:
// "/data/Sales.XYZ" gives ".xyz". This makes the check against core::kProjectExtension in OpenFile
// ignore case.
std::string LowerExtension(const std::string &path)
{
    return engine::Utf8Lower(std::filesystem::path(path).extension().string());
}

// The path with links and "." / ".." resolved as far as it exists, for comparing files.
std::string CanonicalPath(const std::string &path)
{
    // The error_code overload does not throw. When resolution fails, the path comes back
    // unchanged, so the comparison falls back to the raw text.
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : canonical.string();
}

} // namespace

// Actions must exist before the menus and toolbars, which fetch them by object name. CreateMenus
// must run before UpdateCommands, which reads m_reopenMenu.
TFAlt_MainForm::TFAlt_MainForm(core::Interaction &interaction, core::Settings &settings,
                               QWidget *parent)
    : QMainWindow(parent), m_interaction(interaction), m_settings(settings)
{
    setObjectName(QStringLiteral("FAlt_MainForm"));
    setWindowTitle(QStringLiteral("Vellum"));
    setWindowIcon(AppIcon());
    setAcceptDrops(true);
    MainPHolder.SeparateChar = '\0';

    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName(QStringLiteral("MdiArea"));
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);

    m_tracker = new ActiveWindowTracker(*this, *m_mdiArea);
    // Any change of active form, not only MDI activation, re-evaluates which commands are enabled.
    m_tracker->OnActiveFormChanged = [this] { UpdateCommands(); };
    // sub is null when no document window is active. Qt::UniqueConnection keeps repeated
    // activations of the same window from stacking duplicate connections, so the caption follows
    // maximise, restore and title changes exactly once per change.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        UpdateCommands();
        if (sub) {
            connect(sub, &QMdiSubWindow::windowStateChanged, this, &TFAlt_MainForm::UpdateCaption,
                    Qt::UniqueConnection);
            connect(sub, &QWidget::windowTitleChanged, this, &TFAlt_MainForm::UpdateCaption,
                    Qt::UniqueConnection);
        }
        UpdateCaption();
    });
    m_contextHelp = new ContextHelp(this);

    CreateActions();
    CreateMenus();
    CreateToolBars();
    CreateStatusBar();
    UpdateCommands();
    resize(1024, 720);
}

TFAlt_MainForm::~TFAlt_MainForm()
{
    setAcceptDrops(false);
    // Clearing the callback keeps the tracker from calling UpdateCommands on this half-destroyed
    // window.
    m_tracker->OnActiveFormChanged = nullptr;
    // The document windows and the area are destroyed after this object's own part: their
    // signals must not reach the lambdas that call into it any more.
    for (const QMetaObject::Connection &c : m_windowConnections)
        QObject::disconnect(c);
    // Drops every connection from the area to this window, including the subWindowActivated
    // lambda, which would otherwise run UpdateCaption during teardown.
    m_mdiArea->disconnect(this);
    delete m_tempDir; // removes the temporary files of this run
}

// The directory is created lazily on the first call, once per run, so m_tempDir must be mutable
// for this const method. QTemporaryDir replaces the XXXXXX with random characters. path() is empty
// if the directory could not be created.
QString TFAlt_MainForm::TemporaryFolder() const
{
    if (!m_tempDir)
        m_tempDir = new QTemporaryDir(QDir::tempPath() + QLatin1String("/vellum-XXXXXX"));
    return m_tempDir->path();
}

// Each action is a direct child of this window, so Action() can find it by name. The status tip
// drops the & mnemonic marks and a trailing "...": "Open Project..." becomes "Open Project". A
// null command connects nothing, which suits actions that only carry a submenu.
QAction *TFAlt_MainForm::AddAction(const char *name, const QString &caption,
                                   const std::function<void()> &command)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    QString tip = caption;
    tip.remove(QLatin1Char('&'));
    if (tip.endsWith(QLatin1String("...")))
        tip.chop(3);
    action->setStatusTip(tip);
    // Commands run through RunGuarded, so an exception thrown by a command is reported through
    // m_interaction instead of escaping the event loop.
    if (command)
        connect(action, &QAction::triggered, this,
                [this, command] { RunGuarded(m_interaction, command); });
    return action;
}

// Searches direct children by object name and returns nullptr for an unknown name. Most callers
// dereference the result at once, so names must match those given in CreateActions.
QAction *TFAlt_MainForm::Action(const QString &name) const
{
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

void TFAlt_MainForm::CreateActions()
{
    QStyle *st = style();
    // pt runs from 0 to 3, and the letters and colours are indexed the same way as
    // kNewProjectActions and core::kProjectTypes.
    for (int pt = 0; pt < 4; ++pt) {
        QAction *a = AddAction(kNewProjectActions[pt],
                               QString::fromUtf8(core::kProjectTypes[pt].newActionCaption),
                               [this, pt] { NewProject(pt); });
        static const char letters[] = {'I', 'C', 'L', 'S'};
        static const QColor colours[] = {QColor(40, 120, 60), QColor(170, 90, 20),
                                         QColor(40, 90, 170), QColor(130, 50, 140)};
        a->setIcon(LetterIcon(QLatin1Char(letters[pt]), colours[pt]));
    }
    AddAction("Act_OpenProj", QStringLiteral("Open Project..."), [this] {
        OpenProjectDialog();
    })->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
    Action(QStringLiteral("Act_OpenProj"))->setShortcut(QKeySequence::Open);
    // Reopen has no command of its own; CreateMenus attaches the submenu that UpdateReopenList
    // fills.
    AddAction("Act_Reopen", QStringLiteral("Reopen"), nullptr);
    AddAction("Act_SaveProj", QStringLiteral("Save Project"), [this] {
        if (auto *p = ActiveProject())
            p->SaveProject();
    })->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    Action(QStringLiteral("Act_SaveProj"))->setShortcut(QKeySequence::Save);
    AddAction("Act_SaveAsProj", QStringLiteral("Save As Project..."), [this] {
        if (auto *p = ActiveProject())
            p->SaveProjectAs();
    })->setIcon(st->standardIcon(QStyle::SP_DriveFDIcon));
    // The dialog is optional until SetPreferencesDialog supplies it. The repaint afterwards lets
    // changed settings show.
    AddAction("Act_Beallitas", QStringLiteral("Preferences..."), [this] {
        if (m_preferences)
            m_preferences();
        update();
    });
    AddAction("Act_ExecBDE", QStringLiteral("Database aliases"), [this] {
        if (m_aliasManager)
            m_aliasManager();
    });
    // m_tools holds QPointer entries, so a tool window that has been deleted reads as null and the
    // action does nothing. Otherwise the window is shown, raised and given activation.
    for (int i = 0; i < kToolCount; ++i) {
        m_toolActions[i] =
            AddAction(kToolActionNames[i], QString::fromUtf8(kToolCaptions[i]), [this, i] {
                if (QWidget *w = m_tools[i]) {
                    w->show();
                    w->raise();
                    w->activateWindow();
                }
            });
        m_toolActions[i]->setIcon(LetterIcon(QLatin1Char("DSRBFAWP"[i]), QColor(80, 80, 100)));
    }
    AddAction("Act_Kilepes", QStringLiteral("Exit"), [this] {
        close();
    })->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));

    AddAction("Act_EditUndo", QStringLiteral("&Undo"), [this] {
        EditCommand("undo");
    })->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Backspace));
    AddAction("Act_EditCut", QStringLiteral("Cu&t"), [this] {
        EditCommand("cut");
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    AddAction("Act_EditCopy", QStringLiteral("&Copy"), [this] {
        EditCommand("copy");
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    AddAction("Act_EditPaste", QStringLiteral("&Paste"), [this] {
        EditCommand("paste");
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    AddAction("Act_EditDelete", QStringLiteral("&Delete"), [this] {
        EditCommand("del");
    })->setShortcut(QKeySequence(Qt::Key_Delete));
    AddAction("Act_EditSelectAll", QStringLiteral("Select &All"),
              [this] { EditCommand("selectAll"); });
    // These shortcuts use the widget-with-children context, so they fire only while focus is
    // inside a widget the action is attached to, not application-wide.
    for (const char *name : {"Act_EditUndo", "Act_EditCut", "Act_EditCopy", "Act_EditPaste",
                             "Act_EditDelete", "Act_EditSelectAll"})
        Action(QString::fromLatin1(name))->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    AddAction("Act_EditText", QStringLiteral("Edit text"), [this] { EditText(); });
    AddAction("Act_ShowSQLEditor", QStringLiteral("Show SQL Editor"), [this] { NewEditor(false); });
    AddAction("Act_ScriptEditor", QStringLiteral("Script editor"), [this] { NewEditor(true); });

    // The window list has no command; its submenu is rebuilt by FillWindowList each time it opens.
    AddAction("Act_WindowList", QStringLiteral("Windows list"), nullptr);
    AddAction("Act_TileHorz", QStringLiteral("Tile &Horizontally"),
              [this] { TileDocuments(true); });
    AddAction("Act_TileVert", QStringLiteral("&Tile Vertically"), [this] { TileDocuments(false); });
    AddAction("Act_Cascade", QStringLiteral("&Cascade"), [this] { CascadeSubWindows(*m_mdiArea); });
    // Windows are placed left to right with their bottom edges on the viewport's bottom. Two
    // minimised windows 160 pixels wide land at x 0 and x 160.
    AddAction("Act_Arrange", QStringLiteral("&Arrange"), [this] {
        // Lines up the minimised windows along the bottom of the frame.
        int x = 0;
        for (QMdiSubWindow *sub : m_mdiArea->subWindowList()) {
            if (!sub->isMinimized())
                continue;
            sub->move(x, m_mdiArea->viewport()->height() - sub->height());
            x += sub->width();
        }
    });
    AddAction("Act_Prev", QStringLiteral("Previous"),
              [this] { m_mdiArea->activatePreviousSubWindow(); });
    AddAction("Act_Next", QStringLiteral("Next"), [this] { m_mdiArea->activateNextSubWindow(); });
    AddAction("Act_MinimizeAll", QStringLiteral("&Minimize All"), [this] {
        for (QMdiSubWindow *sub : m_mdiArea->subWindowList())
            sub->showMinimized();
    });
    // Closing goes through the frame, so a project can still refuse, and WA_DeleteOnClose then
    // deletes the window.
    AddAction("Act_AblakBezar", QStringLiteral("C&lose"), [this] {
        if (QMdiSubWindow *sub = m_mdiArea->activeSubWindow())
            sub->close();
    });
    AddAction("Act_BezarAll", QStringLiteral("Close All"), [this] { CloseAll(); });

    // Contents and Topic Search both open the help contents.
    AddAction("Act_HelpContents", QStringLiteral("&Contents"), [] { ShowHelpContents(); });
    AddAction("Act_HelpSearch", QStringLiteral("&Topic Search"), [] { ShowHelpContents(); });
    AddAction("Act_Tip", QStringLiteral("Tip"), nullptr);
    // The checked state is driven by ContextHelp::ActiveChanged, so it stays correct when help
    // mode ends some other way than this action.
    QAction *whatsThis = AddAction("Act_WhatsThis", QStringLiteral("What's this?"),
                                   [this] { m_contextHelp->SetActive(!m_contextHelp->Active()); });
    whatsThis->setCheckable(true);
    connect(m_contextHelp, &ContextHelp::ActiveChanged, whatsThis, &QAction::setChecked);
    // The topic is read from the action's helpContext property when the action is triggered, so it
    // follows whatever value that property holds at that moment.
    QAction *version = AddAction("Act_VersionInfo", QStringLiteral("Version info..."), [this] {
        ShowHelpTopic(Action(QStringLiteral("Act_VersionInfo"))->property("helpContext").toInt());
    });
    version->setProperty("helpContext", 1001);
    // The About dialog is modal and lives on the stack, so it is destroyed when exec returns.
    AddAction("Act_About", QStringLiteral("About"), [this] {
        TFAlt_Intro about(this);
        about.exec();
    });
    AddAction("Act_Donate", QStringLiteral("Donate"),
              [] { OpenUrl(QUrl(QString::fromLatin1(kHomePage))); });
}

void TFAlt_MainForm::CreateMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    bar->setWindowTitle(QStringLiteral("Main menu"));
    // An empty name in the list adds a separator instead of an action.
    auto add = [this](QMenu *menu, std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (!*name)
                menu->addSeparator();
            else
                menu->addAction(Action(QString::fromLatin1(name)));
        }
    };

    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("MenuFile"));
    add(file, {"Act_NewImpExp", "Act_NewCompare", "Act_NewList", "Act_NewSDF", "", "Act_OpenProj"});
    // UpdateCommands enables Reopen only when this menu has entries.
    m_reopenMenu = new QMenu(QStringLiteral("Reopen"), this);
    m_reopenMenu->setObjectName(QStringLiteral("MenuReopen"));
    Action(QStringLiteral("Act_Reopen"))->setMenu(m_reopenMenu);
    file->addAction(Action(QStringLiteral("Act_Reopen")));
    add(file, {"Act_SaveProj", "Act_SaveAsProj", "", "Act_ScriptEditor", "", "Act_Beallitas",
               "Act_ExecBDE"});
    // The submenu lists every tool action; those hidden by UpdateCommands stay out of sight
    // because of setVisible.
    QMenu *tools = file->addMenu(QStringLiteral("Tool windows"));
    tools->setObjectName(QStringLiteral("MenuToolWindows"));
    tools->setToolTipsVisible(true);
    for (QAction *a : m_toolActions)
        tools->addAction(a);
    add(file, {"", "Act_Kilepes"});

    QMenu *edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("MenuEdit"));
    add(edit, {"Act_EditUndo", "", "Act_EditCut", "Act_EditCopy", "Act_EditPaste", "Act_EditDelete",
               "", "Act_EditSelectAll", "", "Act_EditText", "Act_ShowSQLEditor"});

    QMenu *window = bar->addMenu(QStringLiteral("&Window"));
    window->setObjectName(QStringLiteral("MenuWindow"));
    // FillWindowList refills this menu on aboutToShow, so it always matches the open windows.
    m_windowListMenu = new QMenu(QStringLiteral("Windows list"), this);
    Action(QStringLiteral("Act_WindowList"))->setMenu(m_windowListMenu);
    connect(m_windowListMenu, &QMenu::aboutToShow, this, [this] { FillWindowList(); });
    add(window,
        {"Act_WindowList", "", "Act_TileHorz", "Act_TileVert", "Act_Cascade", "Act_Arrange", "",
         "Act_Prev", "Act_Next", "", "Act_MinimizeAll", "Act_AblakBezar", "Act_BezarAll"});

    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("MenuHelp"));
    add(help, {"Act_HelpContents", "Act_HelpSearch", "Act_Tip", "", "Act_WhatsThis", "",
               "Act_VersionInfo", "Act_About", "Act_Donate"});
}

void TFAlt_MainForm::CreateToolBars()
{
    QToolBar *projects = addToolBar(QStringLiteral("Projects"));
    projects->setObjectName(QStringLiteral("TBProjects"));
    for (const char *name : kNewProjectActions)
        projects->addAction(Action(QString::fromLatin1(name)));
    projects->addSeparator();
    for (const char *name : {"Act_OpenProj", "Act_SaveProj", "Act_SaveAsProj"})
        projects->addAction(Action(QString::fromLatin1(name)));

    QToolBar *tools = addToolBar(QStringLiteral("Tools"));
    tools->setObjectName(QStringLiteral("TBTools"));
    // Only tool slots 0 to 5 get toolbar buttons; any further slots are reached through the Tool
    // windows menu.
    for (int i = 0; i < 6; ++i)
        tools->addAction(m_toolActions[i]);
}

void TFAlt_MainForm::CreateStatusBar()
{
    m_statusBar = new TLxStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("URStatusBar"));
    m_statusBar->setSizeGripEnabled(false);
    // Panels are identified by their keyword text. HINTS is panel 0, which is the status bar's
    // default sizing panel, so it takes the width the fixed panels leave.
    const std::pair<const char *, int> panels[] = {
        {"HINTS", 421}, {"CAPS", 56}, {"NUM", 52}, {"SCROLL", 68}, {"DATE", 95}};
    for (const auto &[text, width] : panels)
        m_statusBar->AddPanel(QString::fromLatin1(text), width, true);
    setStatusBar(m_statusBar);
}

// An out-of-range index is ignored. Registering a window refreshes the commands so its action
// becomes enabled.
void TFAlt_MainForm::SetToolWindow(int index, QWidget *window)
{
    if (index < 0 || index >= kToolCount)
        return;
    m_tools[index] = window;
    UpdateCommands();
}

// Passing an empty function disables the Preferences command again on the next UpdateCommands.
void TFAlt_MainForm::SetPreferencesDialog(std::function<void()> show)
{
    m_preferences = std::move(show);
    UpdateCommands();
}

void TFAlt_MainForm::SetAliasManager(std::function<void()> show)
{
    m_aliasManager = std::move(show);
    UpdateCommands();
}

// Only frames whose widget is a TFInh_MDIChildForm count. Editors and other documents opened by
// ShowDocument are left out.
std::vector<TFInh_MDIChildForm *> TFAlt_MainForm::ProjectWindows() const
{
    std::vector<TFInh_MDIChildForm *> windows;
    for (QMdiSubWindow *sub : m_mdiArea->subWindowList())
        if (auto *p = qobject_cast<TFInh_MDIChildForm *>(sub->widget()))
            windows.push_back(p);
    return windows;
}

// When no window is active (for example while the main window itself is inactive), falls back to
// the last entry in activation history order, the most recently activated one. Returns null if
// that window is not a project.
TFInh_MDIChildForm *TFAlt_MainForm::ActiveProject() const
{
    QMdiSubWindow *sub = m_mdiArea->activeSubWindow();
    if (!sub) {
        const auto list = m_mdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
        sub = list.isEmpty() ? nullptr : list.last();
    }
    return sub ? qobject_cast<TFInh_MDIChildForm *>(sub->widget()) : nullptr;
}

// A window is a script editor only when its widget carries a true "scriptEditor" dynamic property.
bool TFAlt_MainForm::ScriptEditorActive() const
{
    QMdiSubWindow *sub = m_mdiArea->activeSubWindow();
    return sub && sub->widget() && sub->widget()->property("scriptEditor").toBool();
}

// Runs after every activation, window creation or destruction and registration change. The first
// loop sets the window-dependent commands from whether any window exists.
void TFAlt_MainForm::UpdateCommands()
{
    const bool any = !m_mdiArea->subWindowList().isEmpty();
    for (const char *name : {"Act_WindowList", "Act_Prev", "Act_Next", "Act_SaveProj",
                             "Act_SaveAsProj", "Act_BezarAll", "Act_AblakBezar", "Act_TileHorz",
                             "Act_TileVert", "Act_Cascade", "Act_Arrange", "Act_MinimizeAll"})
        Action(QString::fromLatin1(name))->setEnabled(any);
    const bool editor = ScriptEditorActive();
    // This loop must follow the first one: it ANDs with the current state. For example, Save is
    // enabled only when a window exists and the active one is not a script editor.
    for (const char *name :
         {"Act_SaveProj", "Act_SaveAsProj", "Act_EditUndo", "Act_EditCut", "Act_EditCopy",
          "Act_EditPaste", "Act_EditDelete", "Act_EditSelectAll"}) {
        QAction *a = Action(QString::fromLatin1(name));
        a->setEnabled(a->isEnabled() && !editor);
    }
    Action(QStringLiteral("Act_Reopen"))->setEnabled(!m_reopenMenu->actions().isEmpty());
    Action(QStringLiteral("Act_Beallitas"))->setEnabled(bool(m_preferences));
    // A command whose window is not there yet says so in its tip.
    auto enable = [](QAction *action, bool enabled) {
        action->setEnabled(enabled);
        QString tip = action->text();
        tip.remove(QLatin1Char('&'));
        if (!enabled)
            tip += QLatin1String(" (") +
                   QCoreApplication::translate("TFAlt_MainForm", "comes with a later version") +
                   QLatin1Char(')');
        action->setToolTip(tip);
    };
    enable(Action(QStringLiteral("Act_ExecBDE")), bool(m_aliasManager));
    for (int i = 0; i < kToolCount; ++i) {
        // Under EncryptedFiles the two developer tools are hidden and disabled.
        const bool hidden = core::kEncryptedFiles && (i == WindowHandle || i == PropertyEditor);
        m_toolActions[i]->setVisible(!hidden);
        enable(m_toolActions[i], !hidden && m_tools[i]);
    }
}

// Returns null when no window could be created for pt. Modified is cleared last, after the type is
// written and the window shown, so those steps leave a new project unmodified.
TFInh_MDIChildForm *TFAlt_MainForm::NewProject(int pt)
{
    TFInh_MDIChildForm *window = CreateProjectWindow(*this, pt);
    if (!window)
        return nullptr;
    core::WriteProjectType(window->ProjectHolder, pt);
    ShowProject(window);
    window->Modified = false;
    return window;
}

void TFAlt_MainForm::ShowProject(TFInh_MDIChildForm *window)
{
    // WA_DeleteOnClose makes closing the frame delete it together with the project widget.
    QMdiSubWindow *sub = m_mdiArea->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(AppIcon());
    // A window without its own size opens at a workable one, not at its bare minimum.
    sub->resize(sub->size().expandedTo(QSize(560, 380)));
    // The connection is kept so the destructor can cut it. Otherwise, frames destroyed after this
    // object would call UpdateCommands on it.
    m_windowConnections.push_back(
        connect(sub, &QObject::destroyed, this, [this] { UpdateCommands(); }));
    sub->show();
    // Runs after show, when the frame has its real geometry, to pull it inside the area.
    KeepInsideArea(*m_mdiArea, *sub);
    window->ApplyLookOnce();
    m_mdiArea->setActiveSubWindow(sub);
    UpdateCommands();
    emit ProjectShown(window);
}

// Works like ShowProject with a larger starting size. The look is applied only to TFInh_SaveForm
// widgets, and ProjectShown is not emitted.
void TFAlt_MainForm::ShowDocument(QWidget *window)
{
    QMdiSubWindow *sub = m_mdiArea->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(AppIcon());
    sub->resize(sub->size().expandedTo(QSize(640, 460)));
    m_windowConnections.push_back(
        connect(sub, &QObject::destroyed, this, [this] { UpdateCommands(); }));
    sub->show();
    KeepInsideArea(*m_mdiArea, *sub);
    if (auto *form = qobject_cast<TFInh_SaveForm *>(window))
        form->ApplyLookOnce();
    m_mdiArea->setActiveSubWindow(sub);
    UpdateCommands();
}

// Script limits come from the settings before the editor is shown. The editor is bound to
// boundText, and the new frame takes ownership of it.
TFAlt_ide_editor *TFAlt_MainForm::NewEditor(bool scriptMode, QPlainTextEdit *boundText)
{
    auto *editor = new TFAlt_ide_editor(m_interaction);
    editor->Engine().SetLimits(m_settings.ScriptLimits());
    editor->SetScriptMode(scriptMode);
    editor->BindTo(boundText);
    ShowDocument(editor);
    return editor;
}

void TFAlt_MainForm::EditText()
{
    // The text box that has the focus: the script box of an import/export project opens as a
    // script with that project's datasets, any other as plain text.
    auto *memo = qobject_cast<QPlainTextEdit *>(QApplication::focusWidget());
    if (!memo)
        return;
    // Only a box named MemScript inside a TFTorzsDBImpExp project opens as that project's script.
    // A MemScript box outside any such project falls through to a plain editor.
    if (memo->objectName() == QLatin1String("MemScript"))
        for (QWidget *w = memo->parentWidget(); w; w = w->parentWidget())
            if (auto *project = qobject_cast<TFTorzsDBImpExp *>(w)) {
                project->EditScript();
                return;
            }
    NewEditor(false, memo);
}

// PendingOpenPath is set before anything can fail, so after a throw or a false result it still
// names the file for ShowStep. A missing file throws core::Error; callers outside a guarded
// command use OpenFileGuarded.
bool TFAlt_MainForm::OpenFile(const std::string &path)
{
    PendingOpenPath = path;
    if (!engine::FileExists(path))
        throw core::Error("File not found!");
    MainPHolder.Strings().clear();
    bool opened = false;
    const bool project = LowerExtension(path) == core::kProjectExtension;
    // Non-project files go to DatabaseFileOpener and never enter the reopen list.
    if (!project) {
        if (!DatabaseFileOpener)
            throw core::Error("\"" + path + "\" is not a Vellum project and no program opens it");
        opened = DatabaseFileOpener(path);
    } else if (TFInh_MDIChildForm *open = ProjectWindowOfFile(path)) {
        // A project already open is brought forward instead of being opened a second time.
        if (open->SubWindow()->isMinimized())
            open->SubWindow()->showNormal();
        m_mdiArea->setActiveSubWindow(open->SubWindow());
        UpdateReopenList(open->FileName);
        PendingOpenPath.clear();
        return true;
    } else {
        opened = OpenProjectFile(path);
    }
    if (opened && project)
        UpdateReopenList(path);
    if (opened)
        PendingOpenPath.clear();
    return opened;
}

// Compares canonical forms, so "dir/../a.ext" and "a.ext" in the same folder match. Windows with
// an empty FileName, such as unsaved new projects, never match.
TFInh_MDIChildForm *TFAlt_MainForm::ProjectWindowOfFile(const std::string &path) const
{
    const std::string wanted = CanonicalPath(path);
    for (TFInh_MDIChildForm *window : ProjectWindows())
        if (!window->FileName.empty() && CanonicalPath(window->FileName) == wanted)
            return window;
    return nullptr;
}

bool TFAlt_MainForm::OpenProjectFile(const std::string &path)
{
    // The file is read into the shared MainPHolder only to learn the project type; the window then
    // loads the file itself.
    MainPHolder.LoadFromFile(path, core::kEncryptedFiles);
    const std::optional<int> pt = core::ReadProjectType(MainPHolder);
    if (!pt) {
        m_interaction.ShowError("Is not a Vellum project\ror file is damaged: " + path);
        return false;
    }
    // A type outside kProjectTypes fails silently, without the message given for an unreadable
    // file.
    if (*pt < 0 || *pt >= static_cast<int>(core::kProjectTypes.size()))
        return false;
    TFInh_MDIChildForm *window = CreateProjectWindow(*this, *pt);
    core::WriteProjectType(window->ProjectHolder, *pt);
    // Modified is cleared both before and after loading and showing, so a project that was just
    // opened starts unmodified.
    window->Modified = false;
    window->LoadProject(path);
    ShowProject(window);
    window->Modified = false;
    return true;
}

// Any exception from OpenFile is reported by RunGuarded and leaves the result false.
bool TFAlt_MainForm::OpenFileGuarded(const std::string &path)
{
    bool opened = false;
    RunGuarded(m_interaction, [&] { opened = OpenFile(path); });
    return opened;
}

void TFAlt_MainForm::OpenProjectDialog()
{
    const auto chosen = m_interaction.ChooseOpenFile(core::OpenFileChoice());
    // A cancelled or empty choice does nothing. Exceptions from OpenFile reach the RunGuarded
    // wrapper of the action that called this.
    if (chosen && !chosen->empty())
        OpenFile(*chosen);
}

// With no path, the stored list is only reloaded, as at startup. Each menu caption is built from
// its position, and triggering an item turns the caption back into a path through
// ReopenPathOfCaption.
void TFAlt_MainForm::UpdateReopenList(const std::optional<std::string> &path)
{
    const auto entries = core::UpdateReopenList(core::SystemIniSettings::FileName(), path);
    m_reopenMenu->clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const QString caption =
            QString::fromStdString(core::ReopenCaption(static_cast<int>(i), entries[i]));
        QAction *item = m_reopenMenu->addAction(caption);
        connect(item, &QAction::triggered, this, [this, caption] {
            OpenFileGuarded(core::ReopenPathOfCaption(caption.toStdString()));
        });
    }
    UpdateCommands();
}

// Stops at the first window that refuses to close and returns false, leaving that window and later
// ones open.
bool TFAlt_MainForm::CloseAll()
{
    for (QMdiSubWindow *sub : m_mdiArea->subWindowList()) {
        if (!sub->close())
            return false;
    }
    // close() with WA_DeleteOnClose only schedules deletion. Flushing deferred deletes destroys
    // the windows before OnAllClosed runs and UpdateCommands counts them.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (OnAllClosed)
        OnAllClosed();
    UpdateCommands();
    return true;
}

void TFAlt_MainForm::CloseToolWindows()
{
    // QPointer skips tool windows already deleted; hidden ones are left alone.
    for (const QPointer<QWidget> &tool : m_tools)
        if (tool && tool->isVisible())
            tool->close();
}

// m_shown limits ShowStep to the first show; later shows after a minimise or hide do nothing
// extra.
void TFAlt_MainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    ShowStep();
}

void TFAlt_MainForm::ShowStep()
{
    RunGuarded(m_interaction, [this] { UpdateReopenList(); });
    // Every file of the command line is opened: a first instance gets no separate request
    // for its last file.
    std::string lastFailed;
    // A failed open leaves PendingOpenPath at that file. For example, a missing "a.ext" makes
    // lastFailed "a.ext", and the retry below skips it.
    for (const std::string &file : m_startupFiles)
        if (!OpenFileGuarded(file))
            lastFailed = PendingOpenPath;
    m_startupFiles.clear();
    UpdateCommands();
    // A path still pending from before the window was shown is tried again; one that has
    // just failed is not reported twice.
    if (!core::IsBlank(PendingOpenPath) && PendingOpenPath != lastFailed)
        OpenFileGuarded(PendingOpenPath);
}

// Unless the settings say not to ask, a "No" cancels the exit. Projects close in reverse list
// order and stop at the first refusal. Tool windows are closed even when a project refuses.
void TFAlt_MainForm::closeEvent(QCloseEvent *event)
{
    if (!m_settings.DontAskOnExit() &&
        m_interaction.Ask(core::MessageKind::Confirmation, "Are you sure that you want exit?",
                          core::Buttons::YesNo) != core::Answer::Yes) {
        event->ignore();
        return;
    }
    bool closed = true;
    auto windows = m_mdiArea->subWindowList();
    for (auto it = windows.rbegin(); it != windows.rend() && closed; ++it)
        closed = (*it)->close();
    CloseToolWindows();
    if (!closed) {
        event->ignore();
        return;
    }
    // Deferred deletes are flushed so closed projects are destroyed before OnAllClosed and before
    // the window accepts closing.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (OnAllClosed)
        OnAllClosed();
    event->accept();
}

void TFAlt_MainForm::changeEvent(QEvent *event)
{
    // Refreshes the caption when the main window becomes active, since the active document may
    // have changed meanwhile.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        UpdateCaption();
    QMainWindow::changeEvent(event);
}

// A maximised project window has no title bar of its own: the main window's caption names it,
// as MDI frames do.
void TFAlt_MainForm::UpdateCaption()
{
    QString caption = QStringLiteral("Vellum");
    if (QMdiSubWindow *sub = m_mdiArea->activeSubWindow(); sub && sub->isMaximized())
        caption += QStringLiteral(" - [") + sub->windowTitle() + QLatin1Char(']');
    setWindowTitle(caption);
}

void TFAlt_MainForm::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags that carry URLs are accepted, so plain text drops are refused.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TFAlt_MainForm::dropEvent(QDropEvent *event)
{
    const auto urls = event->mimeData()->urls();
    event->acceptProposedAction();
    // Non-local URLs give an empty path and are skipped. Each existing file is opened guarded, so
    // one failure does not stop the others.
    for (const QUrl &url : urls) {
        const std::string path = url.toLocalFile().toStdString();
        if (!path.empty() && engine::FileExists(path))
            OpenFileGuarded(path);
    }
}

void TFAlt_MainForm::TileDocuments(bool horizontally)
{
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *sub : m_mdiArea->subWindowList())
        if (!sub->isMinimized())
            windows << sub;
    if (windows.isEmpty())
        return;
    const QRect area = m_mdiArea->viewport()->rect();
    const int n = static_cast<int>(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *sub = windows[i];
        // A maximised window must be restored first, or it would ignore the new geometry.
        sub->showNormal();
        // Each slice is the difference of two rounded-down boundaries, so the slices fill the area
        // exactly. With a height of 700 and 3 windows, the tops are 0, 233 and 466 and the heights
        // 233, 233 and 234.
        if (horizontally) // stacked from top to bottom, each as wide as the frame
            sub->setGeometry(0, area.height() * i / n, area.width(),
                             area.height() * (i + 1) / n - area.height() * i / n);
        else // side by side
            sub->setGeometry(area.width() * i / n, 0,
                             area.width() * (i + 1) / n - area.width() * i / n, area.height());
    }
}

void TFAlt_MainForm::EditCommand(const char *slot)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return;
    // Widgets with no del() slot get a Delete key press, which removes their selection through
    // their own key handling.
    if (qstrcmp(slot, "del") == 0 && focus->metaObject()->indexOfMethod("del()") < 0) {
        // Text boxes without their own delete: remove the selection through a key press.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(focus, &press);
        return;
    }
    // The slot is looked up by name at run time. If the focused widget has no such slot,
    // invokeMethod only reports failure and nothing changes.
    QMetaObject::invokeMethod(focus, slot);
}

void TFAlt_MainForm::FillWindowList()
{
    // clear() deletes the items the menu owns, together with their connections, before the list is
    // rebuilt.
    m_windowListMenu->clear();
    QMdiSubWindow *active = m_mdiArea->activeSubWindow();
    for (QMdiSubWindow *sub : m_mdiArea->subWindowList()) {
        QAction *item = m_windowListMenu->addAction(sub->windowTitle());
        item->setCheckable(true);
        // The active window's item is shown checked; choosing any item activates its frame.
        item->setChecked(sub == active);
        connect(item, &QAction::triggered, this,
                [this, sub] { m_mdiArea->setActiveSubWindow(sub); });
    }
}

} // namespace vellum::gui
