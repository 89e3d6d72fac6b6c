// The SQL manager window.
#include "gui/tools/sql_manager_form.h"

#include "core/abort.h"
#include "core/datasources/data_source_descriptor.h"
#include "core/datasources/project_descriptors.h"
#include "core/datasources/table_source.h"
#include "core/error.h"
#include "core/settings/ui_text_tables.h"
#include "core/sql/sql_definition.h"
#include "core/string_helpers.h"
#include "engine/field.h"
#include "engine/file_io.h"
#include "engine/sql/query_dataset.h"
#include "gui/active_window_tracker.h"
#include "gui/data_module.h"
#include "gui/datasources/db_sourcing_form.h"
#include "gui/editor/code_editor.h"
#include "gui/grids/db_grid_plus.h"
#include "gui/grids/fr_lx_grid.h"
#include "gui/guarded.h"
#include "gui/save_form.h"
#include "gui/widget_text.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTextStream>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

namespace vellum::gui {

namespace {

// The name of the data source section in ProjectHolder and in the sourcing dialog's store.
constexpr const char *kDescriptor = "DbSource";
// Shown in the descriptor grid in place of a value that names another section; the section's lines
// go to the tooltip.
constexpr const char *kMemoText = "<< Memo >>";
// The widest a fitted result column may become, in pixels.
constexpr int kMaxFittedColumn = 320;
// Pairs of caption and pattern separated by '|'; the text is translated through TrS before the
// file dialogs get it.
constexpr const char *kSqlFileFilter =
    "SQL script file (*.sql)|*.sql|Text file (*.txt)|*.txt|All files (*.*)|*.*";

QString Tr(const char *text)
{
    // Translations are looked up in the "TFToolSQLManager" context.
    return QCoreApplication::translate("TFToolSQLManager", text);
}

std::string TrS(const char *text)
{
    return Tr(text).toStdString();
}

QString Joined(const std::vector<std::string> &lines)
{
    // Lines are joined with '\n' and no trailing newline; an empty vector gives an empty string.
    QStringList joined;
    for (const std::string &line : lines)
        joined << Q(line);
    return joined.join(QLatin1Char('\n'));
}

std::vector<std::string> ItemsStd(const QListWidget &list)
{
    std::vector<std::string> items;
    // The item texts in list order; used for the follow fields when saving and following.
    for (int i = 0; i < list.count(); ++i)
        items.push_back(list.item(i)->text().toStdString());
    return items;
}

// Field types whose chosen value goes between double quotes.
bool QuotedType(engine::FieldType type)
{
    using engine::FieldType;
    // A string field holding Smith is chosen as "Smith" with the quotes; numbers and other types
    // stay bare.
    return type == FieldType::ftString || type == FieldType::ftFixedChar ||
           type == FieldType::ftWideString || type == FieldType::ftDate ||
           type == FieldType::ftTime || type == FieldType::ftDateTime;
}

} // namespace

// Runs database following on every move or change of the result while following is on.
class TFToolSQLManager::FollowObserver : public engine::DatasetObserver {
public:
    // Holds a reference to the window, so the query that reports to it must go before it does; the
    // destructor and Unbind take care of that.
    explicit FollowObserver(TFToolSQLManager &window) : m_window(window) {}
    // Both a move and a data change call FollowRecord, which itself checks whether following is
    // switched on.
    void Scrolled(engine::Dataset &) override { m_window.FollowRecord(); }
    void DataChanged(engine::Dataset &) override { m_window.FollowRecord(); }

private:
    TFToolSQLManager &m_window;
};

TFToolSQLManager::TFToolSQLManager(TFDM_Compo &dataModule, QWidget *parent)
    : TFInh_ToolForm(dataModule.Settings(), parent), m_dm(dataModule)
{
    setObjectName(QStringLiteral("FToolSQLManager"));
    setWindowTitle(QStringLiteral("SQL menedzser"));
    setMinimumSize(640, 420 + TitleHeight());
    // The separator for the lines held in ProjectHolder.
    ProjectHolder.SeparateChar = '|';
    // The observer exists before any query, because Bind registers it with each new query.
    m_follower = std::make_unique<FollowObserver>(*this);
    QWidget *client = ClientArea();

    // The left side: the mode, the list and the source's properties.
    m_modes = new QComboBox(client);
    m_modes->setObjectName(QStringLiteral("CBdbtypes"));
    m_refreshList = new QToolButton(client);
    m_refreshList->setObjectName(QStringLiteral("FBtn_MTRefresh"));
    m_refreshList->setText(QStringLiteral("Refresh"));
    m_refreshList->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    m_refreshList->setToolTip(QStringLiteral("Refresh"));
    m_list = new QListWidget(client);
    m_list->setObjectName(QStringLiteral("LBdbsql"));
    // The grid starts at two by two; ShowDescriptor sets the real row count.
    m_descriptor = new QTableWidget(2, 2, client);
    m_descriptor->setObjectName(QStringLiteral("StrGrSdb"));
    m_descriptor->verticalHeader()->hide();
    m_descriptor->horizontalHeader()->setStretchLastSection(true);
    m_descriptor->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_descriptor->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_descriptor->verticalHeader()->setDefaultSectionSize(m_descriptor->fontMetrics().height() + 6);

    auto *modeLabel = new QLabel(QStringLiteral("Multi type:"), client);
    modeLabel->setObjectName(QStringLiteral("LabDBTypes"));
    modeLabel->setBuddy(m_modes);
    auto *sourceLabel = new QLabel(QStringLiteral("Source database properties"), client);
    sourceLabel->setObjectName(QStringLiteral("LabSdb"));
    auto *left = new QWidget(client);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(modeLabel);
    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(m_modes, 1);
    modeRow->addWidget(m_refreshList);
    leftLayout->addLayout(modeRow);
    auto *leftSplit = new QSplitter(Qt::Vertical, left);
    leftSplit->addWidget(m_list);
    auto *sourcePane = new QWidget(leftSplit);
    auto *sourceLayout = new QVBoxLayout(sourcePane);
    sourceLayout->setContentsMargins(0, 0, 0, 0);
    sourceLayout->addWidget(sourceLabel);
    sourceLayout->addWidget(m_descriptor, 1);
    leftSplit->addWidget(sourcePane);
    leftSplit->setStretchFactor(0, 3);
    leftSplit->setStretchFactor(1, 2);
    leftLayout->addWidget(leftSplit, 1);

    // The right side: three pages under a tab bar.
    m_tabs = new QTabBar(client);
    m_tabs->setObjectName(QStringLiteral("TSSQLMan"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    // The three tabs match the three pages added below in the same order: the result grid, the
    // editor and the options.
    for (const char *text : {"SQL táblák", "Szerkesztő", "Opciók"})
        m_tabs->addTab(QString::fromUtf8(text));
    m_pages = new QStackedWidget(client);
    m_pages->setObjectName(QStringLiteral("PChanger_SQLEd"));
    m_grid = new TFR_LxGrid(m_pages);
    m_grid->setObjectName(QStringLiteral("FR_LxSQLGrid"));
    m_grid->SetInteraction(&m_dm.Interaction());
    m_pages->addWidget(m_grid);
    // The page builders create m_editor, m_followFields and the other controls that the filters
    // and connections below depend on.
    m_pages->addWidget(BuildEditorPage());
    m_pages->addWidget(BuildOptionsPage());
    auto *right = new QWidget(client);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    rightLayout->addWidget(m_pages, 1);
    rightLayout->addWidget(m_tabs);

    auto *split = new QSplitter(Qt::Horizontal, client);
    split->setObjectName(QStringLiteral("SplitSQLMan"));
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 4);
    split->setSizes({300, 680});

    // The layout must exist before BuildMenus, which adds its row of bars to client->layout(); the
    // bars are added first and so sit above the splitter.
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(4, 0, 4, 4);
    BuildMenus(client);
    layout->addWidget(split, 1);

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { SelectTab(index); });
    // activated fires only on the user's choice, so setting the mode from code never runs
    // ModeChanged.
    connect(m_modes, &QComboBox::activated, this,
            [this](int mode) { Guarded([&] { ModeChanged(mode); }); });
    connect(m_refreshList, &QToolButton::clicked, this,
            [this] { Guarded([&] { RefreshList(); }); });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // The clicked row is remembered so that the key release filter does not choose the same
        // row again.
        m_lastListIndex = m_list->row(item);
        Guarded([&] { ChooseEntry(m_list->row(item)); });
    });
    // The list is watched for key releases, the follow field list for Delete and its viewport for
    // drags and drops, all in eventFilter.
    m_list->installEventFilter(this);
    m_followFields->installEventFilter(this);
    m_followFields->viewport()->installEventFilter(this);
    m_descriptor->installEventFilter(this);
    resize(980, 640);
    // Tab 0 is shown and the result actions start disabled, since no query is bound yet.
    SelectTab(0);
    UpdateActions();
}

TFToolSQLManager::~TFToolSQLManager()
{
    // The grid drops the query before the query is destroyed.
    DetachGrid();
    if (m_userQuery) {
        // The runner is told of the query before it closes and goes, as Unbind does.
        m_run.Runner().Notification(m_userQuery.get());
        m_userQuery->Close();
        m_userQuery.reset(); // before the observer that it tells of its moves
    }
}

QAction *TFToolSQLManager::NewAction(const char *name, const QString &caption,
                                     void (TFToolSQLManager::*slot)(), bool needsResult)
{
    // Each action is added to the window so its shortcut works without a menu; its slot runs
    // through Guarded, and actions needing a result are kept in m_resultActions for UpdateActions.
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, [this, slot] { Guarded([&] { (this->*slot)(); }); });
    addAction(action);
    if (needsResult)
        m_resultActions << action;
    return action;
}

void TFToolSQLManager::BuildMenus(QWidget *client)
{
    using W = TFToolSQLManager;
    QAction *open =
        NewAction("Act_DBaseOpen", QStringLiteral("Database open"), &W::DatabaseOpen, false);
    QAction *userSql =
        NewAction("Act_UserSQLOpen", QStringLiteral("User SQL open"), &W::UserSqlOpen, false);
    // Close does not go through Guarded and is never disabled.
    auto *close = new QAction(QString::fromUtf8("Bezár"), this);
    close->setObjectName(QStringLiteral("Act_Close"));
    connect(close, &QAction::triggered, this, &QWidget::close);
    QAction *saveNew =
        NewAction("Act_SQLSaveAsNew", QStringLiteral("Save as new"), &W::SaveAsNew, true);
    QAction *save = NewAction("Act_SQLFileSave", QStringLiteral("Save"), &W::SaveDefinition, true);
    QAction *remove =
        NewAction("Act_SQLFileDelete", QStringLiteral("Delete"), &W::DeleteDefinition, true);
    QAction *choose = NewAction("Act_TBDBFieldChoose", QString::fromUtf8("Mező kiválasztás"),
                                &W::FieldChoose, true);
    QAction *follow = NewAction("Act_TBDBFollowing", QString::fromUtf8("Adatbázis követés"),
                                &W::ToggleFollowing, true);
    // The action keeps its own checked state, which FollowRecord reads.
    follow->setCheckable(true);
    QAction *fileOpen = NewAction("Act_SQLEFileOpen", QStringLiteral("Open SQL file..."),
                                  &W::EditorFileOpen, false);
    fileOpen->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    QAction *fileSave = NewAction("Act_SQLEFileSave", QStringLiteral("Save SQL file..."),
                                  &W::EditorFileSave, false);
    fileSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    QAction *exec = NewAction("Act_SQLEsqlexec", QStringLiteral("Execute"), &W::Execute, true);
    exec->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    QAction *openSql =
        NewAction("Act_SQLEsqlopen", QStringLiteral("Open query"), &W::OpenStatement, true);
    openSql->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    QAction *batch =
        NewAction("Act_SQLEsqlBatchrun", QStringLiteral("Run script"), &W::RunScript, true);
    batch->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    QAction *prev =
        NewAction("Act_SQLEsqlprev", QStringLiteral("History back"), &W::HistoryBack, false);
    prev->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    QAction *next =
        NewAction("Act_SQLEsqlnext", QStringLiteral("History forward"), &W::HistoryForward, false);
    next->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    QAction *first =
        NewAction("TorzsDataSetFirst", QStringLiteral("&First"), &W::DataSetFirst, true);
    first->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    QAction *prior =
        NewAction("TorzsDataSetPrior", QStringLiteral("&Prior"), &W::DataSetPrior, true);
    prior->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    QAction *nextRec =
        NewAction("TorzsDataSetNext", QStringLiteral("&Next"), &W::DataSetNext, true);
    nextRec->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    QAction *last = NewAction("TorzsDataSetLast", QStringLiteral("&Last"), &W::DataSetLast, true);
    last->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    QAction *refresh =
        NewAction("TorzsDataSetRefresh", QStringLiteral("&Refresh"), &W::DataSetRefresh, true);
    refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    // Tooltips are the captions without the mnemonic marker: "&First" becomes "First".
    for (QAction *a : {first, prior, nextRec, last, refresh})
        a->setToolTip(a->text().remove(QLatin1Char('&')));

    auto *menus = new QMenuBar(client);
    menus->setObjectName(QStringLiteral("MainMenuSQLMan"));
    menus->setNativeMenuBar(false);
    QMenu *work = menus->addMenu(QString::fromUtf8("Művelet"));
    work->setObjectName(QStringLiteral("MenuSQLWork"));
    work->addActions({open, userSql});
    work->addSeparator();
    work->addActions({first, prior, nextRec, last, refresh});
    work->addSeparator();
    work->addAction(close);
    QMenu *tables = menus->addMenu(QString::fromUtf8("SQL táblák"));
    tables->setObjectName(QStringLiteral("MenuSQLTables"));
    tables->addActions({saveNew, save, remove});
    tables->addSeparator();
    tables->addActions({choose, follow});
    QMenu *editor = menus->addMenu(QString::fromUtf8("SQL szerkesztő"));
    editor->setObjectName(QStringLiteral("MenuSQLEditor"));
    editor->addActions({fileOpen, fileSave, batch});
    QMenu *run = editor->addMenu(QStringLiteral("SQL"));
    run->setObjectName(QStringLiteral("MenuSQLRun"));
    run->addActions({exec, openSql});

    auto *navigation = new QToolBar(client);
    navigation->setObjectName(QStringLiteral("TBNavigation"));
    navigation->setIconSize(QSize(16, 16));
    navigation->addActions({first, prior, nextRec, last, refresh});
    auto *tools = new QToolBar(client);
    tools->setObjectName(QStringLiteral("TBEditor"));
    tools->setIconSize(QSize(16, 16));
    tools->addActions({fileOpen, fileSave});
    tools->addSeparator();
    tools->addActions({prev, next});
    tools->addSeparator();
    tools->addActions({openSql, exec, batch});
    auto *bars = new QHBoxLayout;
    bars->setContentsMargins(0, 0, 0, 0);
    bars->addWidget(menus);
    bars->addWidget(navigation);
    bars->addWidget(tools);
    bars->addStretch();
    // The client's layout is the QVBoxLayout the constructor made just before calling BuildMenus.
    static_cast<QVBoxLayout *>(client->layout())->addLayout(bars);
}

QWidget *TFToolSQLManager::BuildEditorPage()
{
    auto *page = new QWidget(m_pages);
    // The editor highlights SQL; its caret place is shown in the label below it.
    m_editor = new CodeEditor(page);
    m_editor->setObjectName(QStringLiteral("MemSQLText"));
    m_editor->SetLanguage(CodeEditor::Language::Sql);
    m_caretPlace = new QLabel(QStringLiteral("1 : 1"), page);
    m_caretPlace->setObjectName(QStringLiteral("SBMemSQLText"));
    m_caretPlace->setFrameShape(QFrame::StyledPanel);
    m_caretPlace->setMinimumWidth(90);
    m_log = new QPlainTextEdit(page);
    m_log->setObjectName(QStringLiteral("MemSQLError"));
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_progress = new QProgressBar(page);
    m_progress->setObjectName(QStringLiteral("PBSQLRun"));
    // The bar reads as "done / total", with values set by OnProgress during RunScript.
    m_progress->setFormat(QStringLiteral("%v / %m"));
    m_progress->hide();
    // The Stop button and the bar are shown only while RunScript runs; a click reaches StopScript
    // because the run processes events.
    m_stop = new QPushButton(QStringLiteral("Stop"), page);
    m_stop->setObjectName(QStringLiteral("BtnSQLStop"));
    m_stop->hide();
    connect(m_stop, &QPushButton::clicked, this, [this] { StopScript(); });
    connect(m_editor, &CodeEditor::CaretPlaceChanged, m_caretPlace, &QLabel::setText);

    auto *textLabel = new QLabel(QString::fromUtf8("SQL szöveg:"), page);
    textLabel->setObjectName(QStringLiteral("LabSQLText"));
    textLabel->setBuddy(m_editor);
    auto *logLabel = new QLabel(QStringLiteral("Log:"), page);
    logLabel->setObjectName(QStringLiteral("LabSQLError"));
    logLabel->setBuddy(m_log);

    auto *top = new QWidget(page);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(textLabel);
    topLayout->addWidget(m_editor, 1);
    auto *status = new QHBoxLayout;
    status->addWidget(m_caretPlace);
    status->addWidget(m_progress, 1);
    status->addWidget(m_stop);
    status->addStretch();
    topLayout->addLayout(status);
    auto *bottom = new QWidget(page);
    auto *bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addWidget(logLabel);
    bottomLayout->addWidget(m_log, 1);
    auto *split = new QSplitter(Qt::Vertical, page);
    split->addWidget(top);
    split->addWidget(bottom);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(split);
    return page;
}

QWidget *TFToolSQLManager::BuildOptionsPage()
{
    auto *page = new QWidget(m_pages);
    m_longName = new QLineEdit(page);
    m_longName->setObjectName(QStringLiteral("EditTblLangName"));
    // The name fields are limited to the lengths the definition format allows.
    m_longName->setMaxLength(static_cast<int>(core::kSqlLongNameMax));
    m_shortName = new QLineEdit(page);
    m_shortName->setObjectName(QStringLiteral("EditTblShortName"));
    m_shortName->setMaxLength(static_cast<int>(core::kSqlShortNameMax));
    m_followFields = new QListWidget(page);
    m_followFields->setObjectName(QStringLiteral("LBFollowFields"));
    m_followFields->setAcceptDrops(true);
    // The follow field list only takes drops and the result's field list only gives drags;
    // eventFilter decides which drops count.
    m_followFields->setDragDropMode(QAbstractItemView::DropOnly);
    m_chooseFields = new QListWidget(page);
    m_chooseFields->setObjectName(QStringLiteral("LBDBChooseFields"));
    m_chooseFields->setDragEnabled(true);
    m_chooseFields->setDragDropMode(QAbstractItemView::DragOnly);
    // A double click adds the field as a drag onto the follow fields does.
    connect(m_chooseFields, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { m_followFields->addItem(item->text()); });

    auto label = [page](const char *name, const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, page);
        l->setObjectName(QString::fromLatin1(name));
        l->setBuddy(buddy);
        return l;
    };
    auto *layout = new QGridLayout(page);
    layout->addWidget(
        label("LabTblLangName", QString::fromUtf8("SQL tábla hosszú neve:"), m_longName), 0, 0);
    layout->addWidget(m_longName, 0, 1, 1, 2);
    layout->addWidget(
        label("LabTblShortName", QString::fromUtf8("SQL tábla rövid neve:"), m_shortName), 1, 0);
    layout->addWidget(m_shortName, 1, 1);
    layout->addWidget(
        label("LabFollowFields", QString::fromUtf8("SQL követő mezők:"), m_followFields), 2, 0, 1,
        2);
    layout->addWidget(
        label("LabChooseFields", QStringLiteral("Fields of the result:"), m_chooseFields), 2, 2);
    layout->addWidget(m_followFields, 3, 0, 1, 2);
    layout->addWidget(m_chooseFields, 3, 2);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(3, 1);
    return page;
}

QAction *TFToolSQLManager::Action(const QString &name) const
{
    return findChild<QAction *>(name);
}

// The log formats are set again before each command, then after it the log and the action states
// are brought up to date.
void TFToolSQLManager::Guarded(const std::function<void()> &command)
{
    // The log's texts in the language chosen now (it can change while the program runs).
    m_run.Log().timingFormat = TrS("Execute time %d. row : %*.*f sec.");
    m_run.Log().errorFormat = TrS("Error SQL in line: %d");
    m_run.stoppedFormat = TrS("Stopped before line %d.");
    RunGuarded(m_dm.Interaction(), command);
    ShowLog();
    UpdateActions();
}

int TFToolSQLManager::Mode() const
{
    return m_modes->currentIndex();
}

std::string TFToolSQLManager::DefinitionFile() const
{
    // The file is named by the short name field as it is typed, so changing that field points Save
    // and Delete at another file.
    return core::SqlDefinitionFile(m_dm.Settings().OutputDir(), m_shortName->text().toStdString());
}

void TFToolSQLManager::showEvent(QShowEvent *event)
{
    TFInh_ToolForm::showEvent(event);
    // Reset runs only before the first showing; Reset itself sets m_initialised.
    if (!m_initialised)
        Guarded([this] { Reset(); });
}

bool TFToolSQLManager::eventFilter(QObject *watched, QEvent *event)
{
    // Arrow keys move the current row without a click; comparing with the remembered row keeps a
    // key that does not move the row from choosing it again.
    if (watched == m_list && event->type() == QEvent::KeyRelease) {
        const int row = m_list->currentRow();
        if (row != m_lastListIndex) {
            m_lastListIndex = row;
            Guarded([&] { ChooseEntry(row); });
        }
    } else if (watched == m_followFields && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        // Delete removes the current follow field; returning true keeps the list from handling the
        // key as well.
        delete m_followFields->currentItem();
        return true;
    } else if (watched == m_followFields->viewport() &&
               (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
        // A drag over the follow fields is accepted only when it comes from the result's field
        // list; every other drag is refused, and both cases are consumed.
        auto *drag = static_cast<QDropEvent *>(event);
        if (drag->source() == m_chooseFields) {
            drag->acceptProposedAction();
            return true;
        }
        drag->ignore();
        return true;
    } else if (watched == m_followFields->viewport() && event->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        // A drop adds the text of the current item of the source list; the same field can be added
        // more than once.
        if (drop->source() == m_chooseFields && m_chooseFields->currentItem())
            m_followFields->addItem(m_chooseFields->currentItem()->text());
        drop->acceptProposedAction();
        return true;
    }
    return TFInh_ToolForm::eventFilter(watched, event);
}

void TFToolSQLManager::SelectTab(int index)
{
    if (m_tabs->currentIndex() != index)
        m_tabs->setCurrentIndex(index); // comes back here through currentChanged
    m_pages->setCurrentIndex(index);
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->widget(i)->setEnabled(i == index);
}

void TFToolSQLManager::UpdateActions()
{
    // Result actions need a bound query and no running script; the source and history actions
    // below are off only while a script runs, since the run keeps processing events.
    const bool result = m_bound && m_userQuery != nullptr;
    const bool running = m_scriptRunning;
    for (QAction *action : m_resultActions)
        action->setEnabled(result && !running);
    for (const char *name : {"Act_DBaseOpen", "Act_UserSQLOpen", "Act_SQLEsqlprev",
                             "Act_SQLEsqlnext", "Act_SQLEFileOpen"})
        Action(QString::fromLatin1(name))->setEnabled(!running);
    m_modes->setEnabled(!running);
    m_refreshList->setEnabled(!running);
    m_list->setEnabled(!running);
}

void TFToolSQLManager::ShowLog()
{
    const std::vector<std::string> &lines = m_run.Log().Lines();
    // The whole log is replaced each time, then scrolled to its last line.
    m_log->setPlainText(Joined(lines));
    m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
}

// ---- Reset, sources and lists ----

void TFToolSQLManager::Reset()
{
    // Tab and mode texts come from the UI text tables; the first Reset shows tab 0, later ones
    // keep the current tab (or 0 when none is current), then every list, field and the query
    // binding are cleared.
    const int tab = m_tabs->currentIndex();
    const std::vector<std::string> tabs =
        core::ReadUiTextTable(m_dm.SHSystem(), core::SQLMANAGER_TABSET);
    for (int i = 0; i < m_tabs->count() && i < static_cast<int>(tabs.size()); ++i)
        m_tabs->setTabText(i, Q(tabs[static_cast<std::size_t>(i)]));
    m_modes->clear();
    for (const std::string &mode :
         core::ReadUiTextTable(m_dm.SHSystem(), core::SQLMANAGER_COMBODBTYPES))
        m_modes->addItem(Q(mode));
    SelectTab(m_initialised ? std::max(tab, 0) : 0);
    m_initialised = true;

    ProjectHolder.Strings().clear();
    Unbind();
    // No mode is chosen until DatabaseOpen or ListDefinitions sets one.
    m_modes->setCurrentIndex(-1);
    m_list->clear();
    // With the list empty this only detaches the grid.
    ShowSelection();
    m_editor->SetPlainText(QString());
    m_longName->clear();
    m_shortName->clear();
    m_followFields->clear();
    m_chooseFields->clear();
    ShowDescriptor();
}

void TFToolSQLManager::Clear()
{
    Guarded([this] { Reset(); });
}

bool TFToolSQLManager::ChooseSource(bool wholeQueryPage)
{
    TFPar_DBSourcing &dialog = m_dm.DBSourcing();
    core::DataSourceChooser &chooser = dialog.Chooser();
    // The dialog works on a copy of the window's descriptor in its own store, so a cancelled
    // dialog leaves ProjectHolder as it was.
    chooser.DescriptorName() = kDescriptor;
    core::TStringHolder &store = chooser.SaveStringHolder();
    store.Strings().clear();
    core::CopyDescriptorSections(ProjectHolder, store, kDescriptor);
    if (!store.SectionExists(kDescriptor)) {
        // A new descriptor opens on the query page, the only kind this window takes.
        store.ClearSection(kDescriptor);
        store.WriteString(kDescriptor, core::DBS_DBTYPE, "2");
    }
    // Only the alias can be chosen for "Database open"; the whole query page for a user SQL.
    QList<QWidget *> disabled;
    // The widgets named in allowed stay usable; of the fixed list, only those enabled now are
    // disabled, and exactly these are enabled again whether the dialog returns or throws.
    const QStringList allowed =
        wholeQueryPage
            ? QStringList{QStringLiteral("CBoxQueryAlias"), QStringLiteral("BtnBrowseQuery"),
                          QStringLiteral("MemoSQL")}
            : QStringList{QStringLiteral("CBoxQueryAlias"), QStringLiteral("BtnBrowseQuery")};
    for (const char *name : {"MemoSQL", "CBoxQueryUpdMode", "CBoxQueryAutoRefresh",
                             "CBoxRequestLive", "EdQueryFilter", "ChkLstQueryFilterOpt"}) {
        QWidget *w = dialog.findChild<QWidget *>(QString::fromLatin1(name));
        if (w && !allowed.contains(w->objectName()) && w->isEnabled()) {
            w->setEnabled(false);
            disabled << w;
        }
    }
    bool confirmed = false;
    try {
        confirmed = dialog.Execute();
    } catch (...) {
        for (QWidget *w : disabled)
            w->setEnabled(true);
        throw;
    }
    for (QWidget *w : disabled)
        w->setEnabled(true);
    if (!confirmed)
        return false;
    // A source that is not a query is refused before Reset, so the window keeps its present state.
    if (core::ReadSourceKind(store, kDescriptor) != core::SourceKind::Query) {
        m_dm.Interaction().ShowMessage(TrS("You must add a valid BDE query!"));
        return false;
    }
    // Reset empties ProjectHolder, so the chosen descriptor is copied in only after it, then shown
    // and bound.
    Reset();
    core::CopyDescriptorSections(store, ProjectHolder, kDescriptor);
    ShowDescriptor();
    Bind();
    // A login given in the dialog is not kept with a definition.
    ProjectHolder.EraseSection(core::SDBLOGIN);
    return true;
}

void TFToolSQLManager::DatabaseOpen()
{
    if (!ChooseSource(false))
        return;
    // Setting the mode from code does not fire activated, so the tables are listed here directly.
    m_modes->setCurrentIndex(0);
    ListTables();
}

void TFToolSQLManager::UserSqlOpen()
{
    if (!ChooseSource(true))
        return;
    // The user's SQL is opened and saved as a definition under the temporary names, then the
    // definitions are listed and that one is chosen again.
    OpenAndListFields();
    MakeGridReadonly();
    m_modes->setCurrentIndex(1);
    m_shortName->setText(QString::fromLatin1(core::kTempSqlShortName));
    m_longName->setText(QString::fromLatin1(core::kTempSqlLongName));
    // With no file yet this goes on to SaveAsNew; an existing file of the temporary name is
    // overwritten without asking.
    SaveDefinition();
    ListDefinitions();
    // Entries whose first 11 characters equal the temporary short name, ignoring case, are chosen;
    // each match runs ChooseEntry, so the last match is the one left shown.
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->text().left(11).compare(QString::fromLatin1(core::kTempSqlShortName),
                                                     Qt::CaseInsensitive) == 0) {
            m_list->setCurrentRow(i);
            ChooseEntry(i);
        }
    }
}

void TFToolSQLManager::ModeChanged(int mode)
{
    // Table mode with no source opens the dialog; with a query source it lists the alias's tables;
    // definition mode drops the source and lists the saved definitions; any other value does
    // nothing.
    if (mode == 0) {
        if (ProjectHolder.Strings().empty()) {
            DatabaseOpen();
            return;
        }
        if (core::ReadSourceKind(ProjectHolder, kDescriptor) == core::SourceKind::Query) {
            ListTables();
            ShowSelection();
        }
    } else if (mode == 1) {
        ProjectHolder.Strings().clear();
        ListDefinitions();
    }
}

void TFToolSQLManager::RefreshList()
{
    // The list is rebuilt for the current mode and its first entry chosen; with no mode chosen
    // nothing happens.
    if (Mode() == 0) {
        ListTables();
    } else if (Mode() == 1) {
        ListDefinitions();
    } else {
        return;
    }
    if (m_list->count() > 0) {
        m_list->setCurrentRow(0);
        ChooseEntry(0);
    }
}

void TFToolSQLManager::ChooseEntry(int row)
{
    // A row outside the list keeps the current row; in definition mode the chosen entry's file is
    // loaded into ProjectHolder before the selection is shown.
    if (row >= 0 && row < m_list->count())
        m_list->setCurrentRow(row);
    if (Mode() == 1 && m_list->currentItem()) {
        const std::string shortName =
            core::ShortNameOfEntry(m_list->currentItem()->text().toStdString());
        core::LoadSqlDefinition(ProjectHolder,
                                core::SqlDefinitionFile(m_dm.Settings().OutputDir(), shortName));
    }
    ShowSelection();
}

void TFToolSQLManager::ShowSelection()
{
    // The grid is detached first and reattached at the end, so it never shows a query while the
    // query is reopened.
    DetachGrid();
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    const std::string entry = item->text().toStdString();
    if (Mode() == 1) {
        // The descriptor comes from the definition just loaded; the query is bound and opened from
        // it, and the names and follow fields come from the definition and the entry.
        ShowDescriptor();
        Bind();
        OpenAndListFields();
        if (m_userQuery)
            m_editor->SetPlainText(Joined(m_userQuery->SQL()));
        const core::SqlDefinition definition = core::ReadSqlDefinition(ProjectHolder);
        m_longName->setText(Q(definition.longName));
        m_shortName->setText(Q(core::ShortNameOfEntry(entry)));
        m_followFields->clear();
        for (const std::string &field : definition.followFields)
            m_followFields->addItem(Q(field));
    } else if (Mode() == 0) {
        // In table mode the query is bound on first use.
        if (!m_bound && core::ReadSourceKind(ProjectHolder, kDescriptor) == core::SourceKind::Query)
            Bind();
        if (m_userQuery) {
            m_userQuery->Close();
            // The table's name is quoted: it never becomes SQL text as it stands.
            m_userQuery->SetSQL(
                {"select *", "from " + m_userQuery->Connection().QuoteTableName(entry)});
            OpenAndListFields();
            // Both names are the table name up to its first '.': "orders.db" gives "orders", and a
            // name without a dot is used whole.
            const QString name = Q(entry.substr(0, entry.find('.')));
            m_shortName->setText(name);
            m_longName->setText(name);
            m_followFields->clear();
            m_editor->SetPlainText(Joined(m_userQuery->SQL()));
        }
    }
    AttachGrid();
    MakeGridReadonly();
}

void TFToolSQLManager::ShowDescriptor()
{
    // Row 0 of cells holds the headers, so cells must have at least that row; empty header texts
    // fall back to translated defaults.
    const auto cells = core::PropertyGridCells(ProjectHolder, kDescriptor, m_dm.SHSystem());
    m_descriptor->setHorizontalHeaderLabels(
        {cells[0][0].empty() ? QCoreApplication::translate("TFInh_Torzs", "Property")
                             : Q(cells[0][0]),
         cells[0][1].empty() ? QCoreApplication::translate("TFInh_Torzs", "Value")
                             : Q(cells[0][1])});
    // Grid rows are the cell rows after the header: five cell rows give four grid rows.
    m_descriptor->setRowCount(static_cast<int>(cells.size()) - 1);
    for (std::size_t r = 1; r < cells.size(); ++r) {
        for (int c = 0; c < 2; ++c) {
            const std::string &text = cells[r][static_cast<std::size_t>(c)];
            auto *cell = new QTableWidgetItem(
                c == 0 ? QCoreApplication::translate("TFInh_Torzs", text.c_str()) : Q(text));
            // Values that name a further section (the SQL text, the filter) show as a memo.
            if (core::NamesSubsection(text, kDescriptor)) {
                cell->setText(QString::fromLatin1(kMemoText));
                core::TStringHolder::Lines memo;
                ProjectHolder.ReadSection(text, memo);
                cell->setToolTip(Joined(memo));
            }
            m_descriptor->setItem(static_cast<int>(r) - 1, c, cell);
        }
    }
    m_descriptor->resizeColumnToContents(0);
}

void TFToolSQLManager::Bind()
{
    // Nothing changes unless the descriptor is a query.
    if (core::ReadSourceKind(ProjectHolder, kDescriptor) != core::SourceKind::Query)
        return;
    core::QuerySource settings(m_dm.Session());
    core::ApplyQueryDescriptor(ProjectHolder, kDescriptor, settings);
    // The connection is made before Unbind, so if connecting throws, the query bound before stays
    // as it was.
    engine::SqlConnection &connection =
        core::ConnectAlias(ProjectHolder, kDescriptor, core::SourceKind::Query, m_dm.Session(),
                           m_dm.Secrets(), m_dm.Interaction());
    Unbind();
    m_userQuery = std::make_unique<engine::QueryDataset>(connection);
    m_userQuery->SetSQL(settings.Settings().sql);
    // Results are read only; the grid is also made read only in MakeGridReadonly.
    m_userQuery->SetRequestLive(false);
    // The observer makes each move of the result run FollowRecord.
    m_userQuery->AddObserver(m_follower.get());
    m_bound = true;
}

void TFToolSQLManager::Unbind()
{
    DetachGrid();
    if (m_userQuery) {
        m_run.Runner().Notification(m_userQuery.get());
        m_userQuery->Close();
        m_userQuery.reset();
    }
    // Unbind also runs when nothing was bound, leaving m_bound false either way.
    m_bound = false;
}

void TFToolSQLManager::ListTables()
{
    // Everything shown for the old selection is cleared; with a blank alias the list stays empty.
    DetachGrid();
    m_list->clear();
    m_editor->SetPlainText(QString());
    m_longName->clear();
    m_shortName->clear();
    m_followFields->clear();
    m_chooseFields->clear();
    const std::string alias = ProjectHolder.ReadString(kDescriptor, core::DBS_BDEQALIAS, "");
    if (core::IsBlank(alias))
        return;
    for (const std::string &name : core::AliasTableNames(m_dm.Session(), alias))
        m_list->addItem(Q(name));
    // Tables are listed in sorted order.
    m_list->sortItems();
}

void TFToolSQLManager::ListDefinitions()
{
    // Reset clears the list and unbinds the query; after the entries are added, ProjectHolder is
    // emptied so no definition is loaded until one is chosen.
    Reset();
    m_modes->setCurrentIndex(1);
    for (const core::SqlDefinitionEntry &entry :
         core::ListSqlDefinitions(m_dm.Settings().OutputDir()))
        m_list->addItem(Q(entry.Text()));
    ProjectHolder.Strings().clear();
}

void TFToolSQLManager::OpenAndListFields()
{
    if (!m_userQuery)
        return;
    // The query is closed and reopened only when it has SQL text; with blank SQL it stays closed
    // and the field list ends up empty.
    m_userQuery->Close();
    if (!core::IsBlank(m_userQuery->SQLText()))
        m_userQuery->Open();
    m_chooseFields->clear();
    if (m_userQuery->Active())
        for (const std::string &name : m_userQuery->FieldNames())
            m_chooseFields->addItem(Q(name));
    // Field names are listed alphabetically, not in result order.
    m_chooseFields->sortItems();
}

void TFToolSQLManager::AttachGrid()
{
    // An unbound window leaves the grid without a dataset.
    if (m_userQuery && m_bound) {
        m_grid->SetDataset(m_userQuery.get());
        m_grid->RebuildColumns();
        m_grid->ShowRecordCount(m_userQuery.get());
        m_grid->ShowDataSetState();
    }
}

void TFToolSQLManager::DetachGrid()
{
    m_grid->SetDataset(nullptr);
}

void TFToolSQLManager::MakeGridReadonly()
{
    // Nothing is done when the grid has no dataset.
    if (!m_grid->Dataset())
        return;
    m_grid->RebuildColumns();
    m_grid->SetGridReadonly(true);
    // A result is read, not typed into: its columns fit their texts, within reason.
    TDBGridPlus *grid = m_grid->Grid();
    grid->resizeColumnsToContents();
    for (int c = 0; c < grid->horizontalHeader()->count(); ++c)
        grid->setColumnWidth(c, std::min(grid->columnWidth(c), kMaxFittedColumn));
    // The current cell moves to column 0 of the current row, or of row 0 when there is none.
    if (m_grid->Grid()->model() && m_grid->Grid()->model()->columnCount() > 0)
        m_grid->Grid()->setCurrentIndex(
            m_grid->Grid()->model()->index(std::max(m_grid->Grid()->currentIndex().row(), 0), 0));
}

// ---- SQL definitions ----

void TFToolSQLManager::SaveDefinition()
{
    // Without a file this becomes a new save; an existing file is overwritten without asking, with
    // the descriptor and the definition together from ProjectHolder.
    const std::string file = DefinitionFile();
    if (!engine::FileExists(file)) {
        SaveAsNew();
        return;
    }
    core::SqlDefinition definition;
    if (m_userQuery)
        definition.sql = m_userQuery->SQL();
    definition.longName = m_longName->text().toStdString();
    definition.followFields = ItemsStd(*m_followFields);
    core::WriteSqlDefinition(ProjectHolder, definition);
    core::SaveSqlDefinition(ProjectHolder, file);
}

void TFToolSQLManager::SaveAsNew()
{
    const std::string file = DefinitionFile();
    if (engine::FileExists(file)) {
        // "%s" in the translated question is replaced with the file path.
        const QString question = Tr("File is exists!\r\nOverwrite %s it?");
        if (m_dm.Interaction().Ask(
                core::MessageKind::Error,
                QString(question).replace(QLatin1String("%s"), Q(file)).toStdString(),
                core::Buttons::YesNo) == core::Answer::Yes)
            SaveDefinition();
        return;
    }
    core::SqlDefinition definition;
    if (m_userQuery)
        definition.sql = m_userQuery->SQL();
    definition.longName = m_longName->text().toStdString();
    definition.followFields = ItemsStd(*m_followFields);
    core::WriteSqlDefinition(ProjectHolder, definition);
    core::SaveSqlDefinition(ProjectHolder, file);
    // The new definition joins the list and stays shown.
    const QString shortName = m_shortName->text().trimmed();
    ListDefinitions();
    for (int i = 0; i < m_list->count(); ++i)
        if (Q(core::ShortNameOfEntry(m_list->item(i)->text().toStdString())) == shortName) {
            m_lastListIndex = i;
            ChooseEntry(i);
            break;
        }
}

void TFToolSQLManager::DeleteDefinition()
{
    // Nothing happens when the definition's file does not exist; otherwise the user must confirm,
    // and a failed removal throws with the system's message.
    const std::string file = DefinitionFile();
    if (!engine::FileExists(file))
        return;
    if (!m_dm.Interaction().Confirm(TrS("Delete record?")))
        return;
    std::error_code ec;
    if (!std::filesystem::remove(file, ec) || ec)
        throw core::Error("Cannot delete \"" + file + "\": " + ec.message());
    ListDefinitions();
}

// ---- The editor's commands ----

void TFToolSQLManager::Execute()
{
    if (!m_userQuery)
        return;
    // The editor text runs through m_run on the bound query; the grid stays attached and only its
    // record count is updated.
    m_run.Execute(*m_userQuery, m_editor->PlainText().toStdString());
    m_grid->ShowRecordCount(m_userQuery.get());
}

void TFToolSQLManager::OpenStatement()
{
    if (!m_userQuery)
        return;
    // The grid is detached during the open and attached again afterwards whether or not the open
    // succeeded.
    DetachGrid();
    const bool opened = m_run.Open(*m_userQuery, m_editor->PlainText().toStdString());
    if (opened) {
        // After a successful open the descriptor is rewritten from the alias and the query's SQL,
        // so the source grid shows the statement that was opened.
        core::QuerySource source(m_dm.Session());
        source.Settings().databaseName =
            ProjectHolder.ReadString(kDescriptor, core::DBS_BDEQALIAS, "");
        source.Settings().sql = m_userQuery->SQL();
        core::DescribeDataSet(ProjectHolder, kDescriptor, source);
        ShowDescriptor();
        // A query not left open is opened from its SQL; an open one only has its field names
        // listed again.
        if (!m_userQuery->Active())
            OpenAndListFields();
        else {
            m_chooseFields->clear();
            for (const std::string &name : m_userQuery->FieldNames())
                m_chooseFields->addItem(Q(name));
            m_chooseFields->sortItems();
        }
    }
    AttachGrid();
    MakeGridReadonly();
}

void TFToolSQLManager::RunScript()
{
    if (!m_userQuery)
        return;
    DetachGrid();
    m_progress->setValue(0);
    m_progress->show();
    m_stop->show();
    // Events are processed during the run so that the Stop button can be clicked and the bar and
    // log repainted.
    m_run.ProcessMessages = [] { QCoreApplication::processEvents(); };
    m_run.OnProgress = [this](int done, int total) {
        // The maximum is at least 1, so a total of 0 still gives a valid range.
        m_progress->setMaximum(std::max(total, 1));
        m_progress->setValue(done);
        ShowLog();
    };
    m_scriptRunning = true;
    UpdateActions();
    // Finish clears the running state, hides the bar and the Stop button and drops the callbacks
    // however RunScript ends, returning or throwing.
    struct Finish {
        TFToolSQLManager &w;
        ~Finish()
        {
            w.m_scriptRunning = false;
            w.m_progress->hide();
            w.m_stop->hide();
            w.m_run.ProcessMessages = nullptr;
            w.m_run.OnProgress = nullptr;
        }
    } finish{*this};
    const WaitCursor wait;
    m_run.RunScript(*m_userQuery, m_editor->PlainText().toStdString());
    // The grid is attached again only when the script returns normally.
    AttachGrid();
}

void TFToolSQLManager::StopScript()
{
    // The runner is asked to stop; its message uses stoppedFormat, set in Guarded.
    m_run.Stop();
}

void TFToolSQLManager::HistoryBack()
{
    // Only a non-blank text from the history replaces the editor's text; otherwise the editor is
    // left as it is.
    if (const std::optional<std::string> text = m_run.History().Back();
        text && !core::IsBlank(*text))
        m_editor->SetPlainText(Q(*text));
}

void TFToolSQLManager::HistoryForward()
{
    // Forward replaces the editor's text with whatever the history gives, even an empty text.
    m_editor->SetPlainText(Q(m_run.History().Forward()));
}

void TFToolSQLManager::EditorFileOpen()
{
    core::FileChoice choice;
    choice.defaultExt = "sql";
    choice.filter = TrS(kSqlFileFilter);
    const std::optional<std::string> path = m_dm.Interaction().ChooseOpenFile(choice);
    if (!path)
        return;
    // The whole file is read as UTF-8; failing to open it throws with Qt's error text.
    QFile file(Q(*path));
    if (!file.open(QIODevice::ReadOnly))
        throw core::Error("Cannot read \"" + *path + "\": " + file.errorString().toStdString());
    m_editor->SetPlainText(QString::fromUtf8(file.readAll()));
}

void TFToolSQLManager::EditorFileSave()
{
    core::FileChoice choice;
    choice.defaultExt = "sql";
    choice.filter = TrS(kSqlFileFilter);
    const std::optional<std::string> path = m_dm.Interaction().ChooseSaveFile(choice);
    if (!path)
        return;
    // Any std::exception from the write becomes a core::Error with the same message.
    try {
        engine::WriteFileAtomically(*path, m_editor->PlainText().toStdString());
    } catch (const std::exception &e) {
        throw core::Error(e.what());
    }
}

// ---- Field choose and database following ----

void TFToolSQLManager::FieldChoose()
{
    // Needs the tracker and an open result; the recent windows are tried in order, skipping empty
    // slots and this window, and the first one whose focused control takes a value gets the focus.
    if (!m_tracker || !m_userQuery || !m_userQuery->Active())
        return;
    engine::Field *selected = m_grid->Grid()->SelectedField();
    for (int i = 0; i < core::RecentWindowList::kSize; ++i) {
        QWidget *window = WindowOfId(m_tracker->RecentWindows().At(i));
        if (!window || window == this)
            continue;
        QWidget *control = window->focusWidget();
        bool found = false;
        if (auto *strings = qobject_cast<QTableWidget *>(control)) {
            if (!selected)
                continue;
            // The text of the selected result field is used, quoted for text and date types: a
            // string Smith goes in as "Smith".
            QString value = Q(selected->EditText());
            if (QuotedType(selected->DataType()))
                value = QLatin1Char('"') + value + QLatin1Char('"');
            const QList<QTableWidgetSelectionRange> ranges = strings->selectedRanges();
            // The target is the top-left cell of the first selected range, or the current cell
            // when nothing is selected; a window with neither is skipped.
            const int row = ranges.isEmpty() ? strings->currentRow() : ranges.first().topRow();
            const int column =
                ranges.isEmpty() ? strings->currentColumn() : ranges.first().leftColumn();
            if (row < 0 || column < 0)
                continue;
            auto *cell = strings->item(row, column);
            // A cell that has no item yet gets one.
            if (!cell)
                strings->setItem(row, column, cell = new QTableWidgetItem);
            cell->setText(value);
            found = true;
        } else if (auto *grid = qobject_cast<TDBGridPlus *>(control);
                   grid && grid != m_grid->Grid() && grid->Dataset()) {
            engine::Field *target = grid->SelectedField();
            if (!target) {
                // A data grid without a selected field only gets the focus, and only when a result
                // field is selected.
                found = selected != nullptr;
            } else {
                // The value comes from the result field with the target's name, or else from the
                // selected result field; the target dataset is put into edit before it is set.
                engine::Field *source = m_userQuery->FindField(target->FieldName());
                if (!source)
                    source = selected;
                if (!source)
                    continue;
                grid->Dataset()->Edit();
                target->SetEditText(source->EditText());
                found = true;
            }
        }
        if (!found)
            continue;
        // The window gets the focus back on the control that took the value; a document
        // window is reached through the main window first.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget())) {
            sub->window()->activateWindow();
            if (QMdiArea *area = sub->mdiArea())
                area->setActiveSubWindow(sub);
        } else {
            window->activateWindow();
        }
        control->setFocus();
        return;
    }
}

void TFToolSQLManager::ToggleFollowing()
{
    // The checked state is the action's own; following runs on the result's moves.
    FollowRecord();
}

void TFToolSQLManager::FollowRecord()
{
    // Following needs the action checked, the tracker, an open result and at least one follow
    // field.
    QAction *following = Action(QStringLiteral("Act_TBDBFollowing"));
    if (!following || !following->isChecked() || !m_tracker || !m_userQuery ||
        !m_userQuery->Active() || m_followFields->count() == 0)
        return;
    const std::vector<std::string> names = ItemsStd(*m_followFields);
    std::string keys;
    std::vector<engine::Value> values;
    for (const std::string &name : names) {
        engine::Field *field = m_userQuery->FindField(name);
        if (!field)
            return;
        // Keys are the follow field names joined with ';' and the values their texts: fields ID
        // and Name give "ID;Name" with two string values; a follow field missing from the result
        // stops the whole follow.
        keys += (keys.empty() ? "" : ";") + name;
        values.push_back(engine::Value::Str(field->EditText()));
    }
    engine::LocateOptions options;
    // The record is found ignoring case and taking partial keys.
    options.caseInsensitive = true;
    options.partialKey = true;
    for (int i = 0; i < core::RecentWindowList::kSize; ++i) {
        QWidget *window = WindowOfId(m_tracker->RecentWindows().At(i));
        if (!window || window == this)
            continue;
        auto *grid = qobject_cast<TDBGridPlus *>(window->focusWidget());
        // Only a data grid that has the focus in its window, is not this window's grid and has an
        // open dataset is moved.
        if (!grid || grid == m_grid->Grid() || !grid->Dataset() || !grid->Dataset()->Active())
            continue;
        // Each window's Locate runs in its own RunGuarded call.
        RunGuarded(m_dm.Interaction(), [&] { grid->Dataset()->Locate(keys, values, options); });
    }
}

// ---- Navigation ----

void TFToolSQLManager::DataSetFirst()
{
    // Each navigation command does nothing while the result is closed; with a bound observer each
    // move also runs FollowRecord.
    if (m_userQuery && m_userQuery->Active())
        m_userQuery->First();
}

void TFToolSQLManager::DataSetPrior()
{
    if (m_userQuery && m_userQuery->Active())
        m_userQuery->Prior();
}

void TFToolSQLManager::DataSetNext()
{
    if (m_userQuery && m_userQuery->Active())
        m_userQuery->Next();
}

void TFToolSQLManager::DataSetLast()
{
    if (m_userQuery && m_userQuery->Active())
        m_userQuery->Last();
}

void TFToolSQLManager::DataSetRefresh()
{
    if (!m_userQuery)
        return;
    try {
        // A closed result is treated like a failed refresh, so both paths below reopen it.
        if (!m_userQuery->Active())
            throw core::Error("closed");
        m_userQuery->Refresh();
    } catch (const std::exception &) {
        // A result that cannot be refreshed is opened instead.
        DetachGrid();
        // Reopening goes through the same steps as a fresh selection: detach, open and list the
        // fields, attach, make read only.
        OpenAndListFields();
        AttachGrid();
        MakeGridReadonly();
    }
    // The record count is updated whether the result was refreshed or reopened.
    m_grid->ShowRecordCount(m_userQuery.get());
}

} // namespace vellum::gui
