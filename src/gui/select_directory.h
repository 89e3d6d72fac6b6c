// "Select directory": a folder tree rooted at one folder (the program folder) that offers only
// the folders inside it.
#pragma once

#include <QDialog>

#include <optional>

class QFileSystemModel;
class QTreeView;

namespace vellum::gui {

class TSelectDirectory : public QDialog {
    Q_OBJECT
public:
    explicit TSelectDirectory(const QString &root, QWidget *parent = nullptr);

    // Selects a folder of the tree; false (and nothing changes) for a folder outside the root.
    bool SetSelectedFolder(const QString &folder);
    // The selected folder with a trailing "/"; the root when nothing is selected.
    QString SelectedFolder() const;
    QTreeView *Tree() const { return m_tree; }

    // Shows the dialog; the chosen folder, or nothing when it was cancelled.
    static std::optional<QString> Choose(const QString &root, const QString &start,
                                         QWidget *parent);

private:
    QString m_root;
    QFileSystemModel *m_model = nullptr;
    QTreeView *m_tree = nullptr;
};

} // namespace vellum::gui
