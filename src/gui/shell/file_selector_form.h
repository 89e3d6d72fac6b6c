// TFToolFileSelect ("File selector"): a tool window that browses folders and opens database
// files. Named folders (aliases, section DbAliasList of "System.ini") and a few places (home,
// file system root, program folder) lead to a folder; the folder tree shows where one is and
// the list under it the database files there ("Associate file" opens the chosen one).
#pragma once

#include "core/interaction.h"
#include "core/shell/folder_aliases.h"
#include "gui/tool_form.h"

#include <functional>
#include <string>

class QAction;
class QComboBox;
class QFileSystemModel;
class QListView;
class QMenu;
class QTreeView;

namespace vellum::gui {

class TFToolFileSelect : public TFInh_ToolForm {
    Q_OBJECT
public:
    TFToolFileSelect(core::Settings &settings, core::Interaction &interaction,
                     QWidget *parent = nullptr);

    // Opens a database file (the shell sets it); "Associate file" and "Reassociate file" are
    // disabled while it is not set.
    std::function<bool(const std::string &path)> OpenDatabaseFile;

    // Shows the folder in the tree and its files in the list; a folder that does not exist
    // gives an error message and changes nothing.
    void GoToFolder(const QString &folder);
    // The folder shown, without a trailing "/" (except the root).
    QString CurrentFolder() const { return m_currentFolder; }
    // The full path of the file chosen in the list; empty when none is.
    QString SelectedFile() const;
    // Chooses a file of the list by name; false when the list does not show it.
    bool SelectFile(const QString &fileName);
    // The names of the files listed (they arrive shortly after a folder is chosen).
    QStringList ListedFiles() const;
    // The file list's mask, from line 0 of the UI text table FILEEXT_ASSOC (all files when
    // the table has no lines).
    QStringList FileMask() const;

    // Reads the aliases of "System.ini" into the combo.
    void ReloadAliases();
    // Goes to the folder of the alias; nothing for a name that is not in the list.
    void ChooseAlias(const QString &name);

    // The commands, also reachable through their actions.
    void AddAlias();
    void ModifyAlias();
    void DeleteAlias();
    // Asks for a name (the folder tree's popup) and adds it as an alias of the current folder.
    void AskAndAddAlias();
    void AssociateFile();
    // Forgets the data source page stored for the file's extension, then "Associate file".
    void ReassociateFile();
    // Enables the commands that can run now, with the reason in the tooltip of those that
    // cannot.
    void UpdateActions();

    // "ActAddAlias", "ActModifyAlias", "ActDelAlias", "ActAssociate", "ActReassociate",
    // "MnuAddAlias" (the folder tree's popup).
    QAction *Action(const QString &name) const;
    QComboBox *AliasCombo() const { return m_aliases; }
    QComboBox *PlacesCombo() const { return m_places; }
    QTreeView *FolderTree() const { return m_tree; }
    QListView *FileList() const { return m_fileList; }
    QMenu *TreePopup() const { return m_treePopup; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QAction *NewAction(const char *name, const QString &text, const QIcon &icon);
    void FillPlaces();
    void ShowFolder(const QString &folder);
    bool AliasListed(const QString &name) const;

    core::Interaction &m_interaction;
    core::FolderAliases m_aliasStore;
    QString m_currentFolder;

    QComboBox *m_aliases = nullptr;  // CBAlias
    QComboBox *m_places = nullptr;   // CBPlaces
    QTreeView *m_tree = nullptr;     // DirTree
    QListView *m_fileList = nullptr; // FileList
    QFileSystemModel *m_folderModel = nullptr;
    QFileSystemModel *m_fileModel = nullptr;
    QMenu *m_treePopup = nullptr;
    QAction *m_addAlias = nullptr;      // ActAddAlias
    QAction *m_modifyAlias = nullptr;   // ActModifyAlias
    QAction *m_deleteAlias = nullptr;   // ActDelAlias
    QAction *m_associate = nullptr;     // ActAssociate
    QAction *m_reassociate = nullptr;   // ActReassociate
    QAction *m_popupAddAlias = nullptr; // MnuAddAlias
};

} // namespace vellum::gui
