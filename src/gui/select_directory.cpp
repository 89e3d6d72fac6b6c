// The folder tree of "Select directory".
#include "gui/select_directory.h"

#include "gui/save_form.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <optional>

namespace vellum::gui {

namespace {

QString WithSlash(QString folder)
{
    // cleanPath drops a trailing slash; putting it back makes prefix tests match whole folder
    // names, so root "/a/b/" does not take in "/a/bc/".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

TSelectDirectory::TSelectDirectory(const QString &root, QWidget *parent)
    : QDialog(parent), m_root(WithSlash(QDir::cleanPath(root)))
{
    setObjectName(QStringLiteral("FSelectDirectory"));
    setWindowTitle(QStringLiteral("Select directory"));
    auto *layout = new QVBoxLayout(this);
    m_model = new QFileSystemModel(this);
    // Only folders are listed, without "." and "..".
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_model->setRootPath(m_root);
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("DirTree"));
    m_tree->setModel(m_model);
    // The tree shows only what lies below the root.
    m_tree->setRootIndex(m_model->index(m_root));
    // Only the name column stays visible; the model's other columns are hidden.
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_tree->hideColumn(column);
    m_tree->setHeaderHidden(true);
    layout->addWidget(m_tree);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_tree, &QTreeView::doubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(360, 420);
    // Called after the children have their object names, because the loader finds them by those
    // names.
    TFInh_SaveForm::LoadTextsOf(*this);
}

bool TSelectDirectory::SetSelectedFolder(const QString &folder)
{
    const QString clean = WithSlash(QDir::cleanPath(folder));
    // A folder outside the root, or one that does not exist, is refused without changing the
    // selection.
    if (!clean.startsWith(m_root) || !QDir(clean).exists())
        return false;
    // The root itself is not a row of the tree; an empty current index stands for it.
    if (clean == m_root) {
        m_tree->clearSelection();
        m_tree->setCurrentIndex({});
        return true;
    }
    // The model is asked for the path without the slash added above.
    const QModelIndex index = m_model->index(clean.chopped(1));
    if (!index.isValid())
        return false;
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
    return true;
}

QString TSelectDirectory::SelectedFolder() const
{
    const QModelIndex index = m_tree->currentIndex();
    if (!index.isValid())
        return m_root;
    const QString path = WithSlash(m_model->filePath(index));
    // A current index outside the root falls back to the root.
    return path.startsWith(m_root) ? path : m_root;
}

std::optional<QString> TSelectDirectory::Choose(const QString &root, const QString &start,
                                                QWidget *parent)
{
    TSelectDirectory dialog(root, parent);
    // A start folder outside the root is ignored, so accepting without a choice returns the root.
    dialog.SetSelectedFolder(start);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.SelectedFolder();
}

} // namespace vellum::gui
