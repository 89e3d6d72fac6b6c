// The file selector tool window: aliases and places, the folder tree and the file list.
#include "gui/shell/file_selector_form.h"

#include "core/program_dir.h"
#include "core/settings/ui_text_tables.h"
#include "core/shell/associate_choices.h"
#include "gui/guarded.h"
#include "gui/options_form.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace vellum::gui {

namespace {

// Makes the path absolute against the working folder and removes "." and ".." parts and any
// trailing "/" (except for the root). For example, "/home/u/../u/docs/" becomes "/home/u/docs".
// Different spellings of one folder therefore compare equal in ShowFolder.
QString CleanFolder(const QString &folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

// setDefaultAction ties the button to the action's text, icon and enabled state, and its click
// triggers the action. This lets UpdateActions enable or disable the buttons through the actions
// alone.
QToolButton *ButtonFor(QAction *action, Qt::ToolButtonStyle style, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setToolButtonStyle(style);
    return button;
}

} // namespace

// The order of steps matters. The actions are made first because the buttons and the popup take
// them. All widgets exist before the signals are connected and before the closing calls, since
// ReloadAliases and UpdateActions read the combo and the file list. The name mask is set before
// GoToFolder, so the first listing is already filtered.
TFToolFileSelect::TFToolFileSelect(core::Settings &settings, core::Interaction &interaction,
                                   QWidget *parent)
    : TFInh_ToolForm(settings, parent), m_interaction(interaction)
{
    setObjectName(QStringLiteral("FToolFileSelect"));
    setWindowTitle(QStringLiteral("File selector"));

    // The object names are what Action() looks up with findChild.
    m_addAlias = NewAction("ActAddAlias", QStringLiteral("Add alias"),
                           style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    m_modifyAlias = NewAction("ActModifyAlias", QStringLiteral("Modify alias"),
                              style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_deleteAlias = NewAction("ActDelAlias", QStringLiteral("Delete alias"),
                              style()->standardIcon(QStyle::SP_TrashIcon));
    m_associate = NewAction("ActAssociate", QStringLiteral("Associate file"),
                            style()->standardIcon(QStyle::SP_DialogOpenButton));
    m_reassociate = NewAction("ActReassociate", QStringLiteral("Reassociate file"),
                              style()->standardIcon(QStyle::SP_BrowserReload));
    m_popupAddAlias = NewAction("MnuAddAlias", QStringLiteral("Add alias..."), QIcon());
    connect(m_addAlias, &QAction::triggered, this, &TFToolFileSelect::AddAlias);
    connect(m_modifyAlias, &QAction::triggered, this, &TFToolFileSelect::ModifyAlias);
    connect(m_deleteAlias, &QAction::triggered, this, &TFToolFileSelect::DeleteAlias);
    connect(m_associate, &QAction::triggered, this, &TFToolFileSelect::AssociateFile);
    connect(m_reassociate, &QAction::triggered, this, &TFToolFileSelect::ReassociateFile);
    connect(m_popupAddAlias, &QAction::triggered, this, &TFToolFileSelect::AskAndAddAlias);

    QWidget *client = ClientArea();
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    auto *choosers = new QGridLayout;
    choosers->setHorizontalSpacing(4);
    choosers->setVerticalSpacing(4);
    auto *aliasLabel = new QLabel(QStringLiteral("&Alias:"), client);
    aliasLabel->setObjectName(QStringLiteral("LblAlias"));
    m_aliases = new QComboBox(client);
    m_aliases->setObjectName(QStringLiteral("CBAlias"));
    // The combo is editable but never inserts typed text. Its edit text is the name that Add,
    // Modify and Delete work on. Items are added only by ReloadAliases and by an AddAlias that the
    // store accepted.
    m_aliases->setEditable(true);
    m_aliases->setInsertPolicy(QComboBox::NoInsert);
    m_aliases->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_aliases->setMinimumContentsLength(8);
    aliasLabel->setBuddy(m_aliases);
    auto *aliasButtons = new QHBoxLayout;
    aliasButtons->setSpacing(1);
    for (QAction *action : {m_addAlias, m_modifyAlias, m_deleteAlias})
        aliasButtons->addWidget(ButtonFor(action, Qt::ToolButtonIconOnly, client));
    auto *placesLabel = new QLabel(QStringLiteral("&Places:"), client);
    placesLabel->setObjectName(QStringLiteral("LblPlaces"));
    m_places = new QComboBox(client);
    m_places->setObjectName(QStringLiteral("CBPlaces"));
    m_places->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_places->setMinimumContentsLength(8);
    placesLabel->setBuddy(m_places);
    choosers->addWidget(aliasLabel, 0, 0);
    choosers->addWidget(m_aliases, 0, 1);
    choosers->addLayout(aliasButtons, 0, 2);
    choosers->addWidget(placesLabel, 1, 0);
    // The places combo spans columns 1 and 2, so it lines up with the alias combo and its buttons
    // together.
    choosers->addWidget(m_places, 1, 1, 1, 2);
    choosers->setColumnStretch(1, 1);
    layout->addLayout(choosers);

    auto *splitter = new QSplitter(Qt::Vertical, client);
    splitter->setChildrenCollapsible(false);
    // This model shows only folders, without "." and "..". Its root path "/" lets GoToFolder find
    // a tree node for any absolute folder.
    m_folderModel = new QFileSystemModel(this);
    m_folderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_folderModel->setRootPath(QStringLiteral("/"));
    m_tree = new QTreeView(splitter);
    m_tree->setObjectName(QStringLiteral("DirTree"));
    m_tree->setModel(m_folderModel);
    // Only column 0, the name, stays visible in the tree.
    for (int column = 1; column < m_folderModel->columnCount(); ++column)
        m_tree->hideColumn(column);
    m_tree->setHeaderHidden(true);
    // CustomContextMenu makes the tree emit customContextMenuRequested, which the handler below
    // turns into the popup.
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_treePopup = new QMenu(this);
    m_treePopup->addAction(m_popupAddAlias);

    // A second model is needed because the list filters differently from the tree: files only.
    // With setNameFilterDisables(false), files that fail the mask are hidden rather than shown
    // greyed out.
    m_fileModel = new QFileSystemModel(this);
    m_fileModel->setFilter(QDir::Files);
    m_fileModel->setNameFilterDisables(false);
    m_fileList = new QListView(splitter);
    m_fileList->setObjectName(QStringLiteral("FileList"));
    m_fileList->setModel(m_fileModel);
    // With single selection, currentIndex is the one chosen file that SelectedFile reports.
    m_fileList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_fileList->setUniformItemSizes(true);
    splitter->addWidget(m_tree);
    splitter->addWidget(m_fileList);
    // Extra height is split 3:2 between the tree and the file list.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);

    auto *fileButtons = new QHBoxLayout;
    fileButtons->setSpacing(4);
    for (QAction *action : {m_associate, m_reassociate}) {
        QToolButton *button = ButtonFor(action, Qt::ToolButtonTextBesideIcon, client);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        fileButtons->addWidget(button);
    }
    layout->addLayout(fileButtons);

    // activated fires only on a pick by the user, so the clear and refill in ReloadAliases never
    // move to another folder.
    connect(m_aliases, &QComboBox::activated, this,
            [this](int index) { ChooseAlias(m_aliases->itemText(index)); });
    // Re-checking on every keystroke enables Modify and Delete as soon as the typed text matches a
    // listed alias.
    connect(m_aliases, &QComboBox::editTextChanged, this, &TFToolFileSelect::UpdateActions);
    // Each place keeps its path as item data. FillPlaces sets it equal to the shown text.
    connect(m_places, &QComboBox::activated, this,
            [this](int index) { GoToFolder(m_places->itemData(index).toString()); });
    // GoToFolder sets the tree's current index, which lands here. ShowFolder then records the
    // folder, and the later ShowFolder call in GoToFolder returns early because the folder is
    // already current.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    ShowFolder(m_folderModel->filePath(current));
            });
    // The folder under the cursor becomes current before the popup opens, which also makes it the
    // shown folder. "Add alias..." then names that folder. A click on empty space keeps the
    // current folder.
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = m_tree->indexAt(at);
        if (index.isValid())
            m_tree->setCurrentIndex(index);
        // The position is mapped from the viewport because Qt reports it in viewport coordinates
        // for item views.
        m_treePopup->popup(m_tree->viewport()->mapToGlobal(at));
    });
    // Enter, and a double click (or a single one where the desktop opens with one).
    connect(m_fileList, &QAbstractItemView::activated, this, &TFToolFileSelect::AssociateFile);
    // Choosing or clearing a file enables or disables Associate and Reassociate.
    connect(m_fileList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFToolFileSelect::UpdateActions);

    FillPlaces();
    ReloadAliases();
    m_fileModel->setNameFilters(FileMask());
    resize(320, 500);
    GoToFolder(QDir::homePath());
}

// Giving the action this form as parent ties its lifetime to the form and lets Action() find it by
// name.
QAction *TFToolFileSelect::NewAction(const char *name, const QString &text, const QIcon &icon)
{
    auto *action = new QAction(icon, text, this);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// Searches the children recursively by object name and returns nullptr when no action has that
// name.
QAction *TFToolFileSelect::Action(const QString &name) const
{
    return findChild<QAction *>(name);
}

// The combo is cleared first, so calling this again does not duplicate entries. The program folder
// is cleaned, so it is written the way CurrentFolder reports folders.
void TFToolFileSelect::FillPlaces()
{
    m_places->clear();
    const QString program = CleanFolder(QString::fromStdString(core::ProgramDir()));
    m_places->addItem(style()->standardIcon(QStyle::SP_DirHomeIcon), QDir::homePath(),
                      QDir::homePath());
    m_places->addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), QStringLiteral("/"),
                      QStringLiteral("/"));
    m_places->addItem(style()->standardIcon(QStyle::SP_ComputerIcon), program, program);
}

// Only the first table line is used. It is split on ';', each pattern is trimmed, and empty ones
// are dropped, so "*.db; *.dbf;;" gives "*.db" and "*.dbf". An empty list sets no name filter, so
// the list shows every file.
QStringList TFToolFileSelect::FileMask() const
{
    const std::vector<std::string> lines = core::ReadUiTextTable(SHSystem(), core::FILEEXT_ASSOC);
    QStringList mask;
    if (!lines.empty())
        for (const QString &pattern : QString::fromStdString(lines.front()).split(QLatin1Char(';')))
            if (!pattern.trimmed().isEmpty())
                mask << pattern.trimmed();
    return mask;
}

void TFToolFileSelect::ReloadAliases()
{
    // clear() wipes the edit text, so the typed text is saved here and put back after the refill.
    const QString typed = m_aliases->currentText();
    m_aliases->clear();
    RunGuarded(m_interaction, [this] {
        for (const core::FolderAlias &alias : m_aliasStore.List())
            m_aliases->addItem(QString::fromStdString(alias.name));
    });
    m_aliases->setEditText(typed);
    // The restored text may or may not name a listed alias after the reload, so the action states
    // are recomputed.
    UpdateActions();
}

bool TFToolFileSelect::AliasListed(const QString &name) const
{
    // MatchFixedString compares whole texts without regard to case, and the name is trimmed first.
    // For example, " Work " matches a listed "work".
    return m_aliases->findText(name.trimmed(), Qt::MatchFixedString) >= 0;
}

void TFToolFileSelect::ChooseAlias(const QString &name)
{
    if (!AliasListed(name))
        return;
    // When the store has no folder for the name, nothing changes. A folder it does return still
    // passes through the existence check in GoToFolder.
    RunGuarded(m_interaction, [&] {
        if (const auto folder = m_aliasStore.FolderOf(name.toStdString()))
            GoToFolder(QString::fromStdString(*folder));
    });
}

void TFToolFileSelect::GoToFolder(const QString &folder)
{
    const QString clean = CleanFolder(folder);
    // The empty check comes before relying on the cleaned path. CleanFolder("") gives the working
    // folder, which would pass the isDir test.
    if (folder.isEmpty() || !QFileInfo(clean).isDir()) {
        m_interaction.ShowError("The folder does not exist: " + folder.toStdString());
        return;
    }
    const QModelIndex index = m_folderModel->index(clean);
    // When the tree has no node for the folder, only the file list follows.
    if (index.isValid()) {
        m_tree->setCurrentIndex(index);
        m_tree->scrollTo(index);
    }
    ShowFolder(clean);
}

void TFToolFileSelect::ShowFolder(const QString &folder)
{
    const QString clean = CleanFolder(folder);
    // Returning early on the same folder keeps the current file choice when a folder is shown
    // again.
    if (clean == m_currentFolder)
        return;
    m_currentFolder = clean;
    // setRootPath starts loading the folder and returns its index, which becomes the list's root.
    // The rows arrive later.
    m_fileList->setRootIndex(m_fileModel->setRootPath(clean));
    // The previous folder's file must not stay chosen. Clearing it also disables Associate through
    // UpdateActions.
    m_fileList->clearSelection();
    m_fileList->setCurrentIndex({});
    UpdateActions();
}

// Lists only the rows the model has loaded so far. The names are sorted without regard to case,
// whatever order the view shows.
QStringList TFToolFileSelect::ListedFiles() const
{
    QStringList names;
    const QModelIndex root = m_fileList->rootIndex();
    for (int row = 0; row < m_fileModel->rowCount(root); ++row)
        names << m_fileModel->fileName(m_fileModel->index(row, 0, root));
    names.sort(Qt::CaseInsensitive);
    return names;
}

QString TFToolFileSelect::SelectedFile() const
{
    const QModelIndex index = m_fileList->currentIndex();
    // Returns an empty string when no row is current or the current row is a folder.
    if (!index.isValid() || m_fileModel->isDir(index))
        return {};
    return m_fileModel->filePath(index);
}

bool TFToolFileSelect::SelectFile(const QString &fileName)
{
    const QModelIndex root = m_fileList->rootIndex();
    for (int row = 0; row < m_fileModel->rowCount(root); ++row) {
        const QModelIndex index = m_fileModel->index(row, 0, root);
        // Names are compared exactly and with case. The first matching row becomes current.
        if (m_fileModel->fileName(index) == fileName) {
            m_fileList->setCurrentIndex(index);
            return true;
        }
    }
    return false;
}

void TFToolFileSelect::AddAlias()
{
    const QString name = m_aliases->currentText().trimmed();
    // The combo gets the name, selected as its last item, only when the store accepted it. The
    // store decides about empty or duplicate names.
    if (RunGuarded(m_interaction,
                   [&] { m_aliasStore.Add(name.toStdString(), m_currentFolder.toStdString()); })) {
        m_aliases->addItem(name);
        m_aliases->setCurrentIndex(m_aliases->count() - 1);
    }
    UpdateActions();
}

void TFToolFileSelect::AskAndAddAlias()
{
    // The '&' mnemonic marker is removed so the dialog title reads plainly.
    const QString title = m_addAlias->text().remove(QLatin1Char('&'));
    const auto answer = m_interaction.AskText(title.toStdString(), "NewValue", "");
    // A cancelled answer, or one of only spaces, adds nothing.
    if (!answer || QString::fromStdString(*answer).trimmed().isEmpty())
        return;
    // AddAlias takes its name from the combo's edit text, so the answer is put there first.
    m_aliases->setEditText(QString::fromStdString(*answer));
    AddAlias();
}

void TFToolFileSelect::ModifyAlias()
{
    const QString name = m_aliases->currentText().trimmed();
    if (!AliasListed(name))
        return;
    // Points the listed alias at the current folder. The name, and so the combo, stays unchanged.
    RunGuarded(m_interaction,
               [&] { m_aliasStore.Modify(name.toStdString(), m_currentFolder.toStdString()); });
}

void TFToolFileSelect::DeleteAlias()
{
    const QString name = m_aliases->currentText().trimmed();
    if (!AliasListed(name))
        return;
    if (RunGuarded(m_interaction, [&] { m_aliasStore.Delete(name.toStdString()); })) {
        // findText uses the same case-insensitive match as AliasListed, so the listed entry is
        // removed even when its case differs from the typed text.
        m_aliases->removeItem(m_aliases->findText(name, Qt::MatchFixedString));
        // Clearing the text makes UpdateActions disable Modify and Delete.
        m_aliases->setEditText(QString());
    }
    UpdateActions();
}

void TFToolFileSelect::AssociateFile()
{
    const QString file = SelectedFile();
    // Without a chosen file or an opener, the action does nothing. These are the same two
    // conditions UpdateActions checks.
    if (file.isEmpty() || !OpenDatabaseFile)
        return;
    RunGuarded(m_interaction, [&] { OpenDatabaseFile(file.toStdString()); });
}

void TFToolFileSelect::ReassociateFile()
{
    const QString file = SelectedFile();
    if (file.isEmpty() || !OpenDatabaseFile)
        return;
    // suffix() is the part after the last dot. For "data.db", the call is ForgetPage(".db"). A
    // file without a suffix skips forgetting and is opened directly.
    const QString suffix = QFileInfo(file).suffix();
    if (!suffix.isEmpty() &&
        !RunGuarded(m_interaction, [&] { core::ForgetPage("." + suffix.toStdString()); }))
        return;
    AssociateFile();
}

void TFToolFileSelect::UpdateActions()
{
    // Add alias is never disabled here. Modify and Delete need the typed text to name a listed
    // alias.
    const bool listed = AliasListed(m_aliases->currentText());
    m_modifyAlias->setEnabled(listed);
    m_deleteAlias->setEnabled(listed);
    const bool canOpen = bool(OpenDatabaseFile);
    const bool chosen = !SelectedFile().isEmpty();
    for (QAction *action : {m_associate, m_reassociate}) {
        action->setEnabled(canOpen && chosen);
        // An empty tooltip gives back the one made from the caption.
        action->setToolTip(!canOpen  ? QStringLiteral("Not available: no window opens files here")
                           : !chosen ? QStringLiteral("Choose a file in the list first")
                                     : QString());
    }
}

void TFToolFileSelect::showEvent(QShowEvent *event)
{
    // The language may have changed since the last show: its mask, and the aliases that
    // another window may have written.
    m_fileModel->setNameFilters(FileMask());
    // ReloadAliases keeps the typed text. The base showEvent, which restores the window's place,
    // runs after the refill.
    ReloadAliases();
    TFInh_ToolForm::showEvent(event);
}

} // namespace vellum::gui
