// The "Associate other files" dialog over the per-type defaults of the desktop integration.
#include "gui/shell/assoc_files_form.h"

#include "core/settings/ui_text_tables.h"
#include "core/shell/desktop_integration.h"
#include "core/string_helpers.h"
#include "gui/options_form.h"
#include "gui/save_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vellum::gui {

namespace {

std::string Joined(const std::vector<std::string> &lines)
{
    // Lines are joined with '\n' and no trailing one; no lines give an empty text.
    std::string text;
    for (const std::string &line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

} // namespace

TFAlt_AssocFiles::TFAlt_AssocFiles(core::Interaction &interaction, std::string programPath,
                                   QWidget *parent)
    : QDialog(parent), m_interaction(interaction), m_programPath(std::move(programPath))
{
    setObjectName(QStringLiteral("FAlt_AssocFiles"));
    setWindowTitle(QStringLiteral("Associate other files"));

    // Starts without rows; FillGrid sizes the grid from the table each time the dialog is shown.
    m_grid = new QTableWidget(0, 2, this);
    m_grid->setObjectName(QStringLiteral("StrGridAssoc"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Read-only: the cells come from the text table, and the buttons only read them.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto *buttons = new QVBoxLayout;
    auto addButton = [&](const char *name, const char *text) {
        auto *button = new QPushButton(QString::fromUtf8(text), this);
        button->setObjectName(QString::fromLatin1(name));
        // No auto-default, so Enter goes to OK, the one default button.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        return button;
    };
    connect(addButton("BtnRegister", "Register"), &QPushButton::clicked, this,
            &TFAlt_AssocFiles::Register);
    connect(addButton("BtnRegisterAll", "Register all"), &QPushButton::clicked, this,
            &TFAlt_AssocFiles::RegisterAll);
    connect(addButton("BtnUnregister", "Unregister"), &QPushButton::clicked, this,
            &TFAlt_AssocFiles::Unregister);
    connect(addButton("BtnUnregisterAll", "Unregister all"), &QPushButton::clicked, this,
            &TFAlt_AssocFiles::UnregisterAll);
    buttons->addStretch(1);
    QPushButton *ok = addButton("BtnOK", "&OK");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ok->setDefault(true);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(520, 260);
    // Called after every child has its object name, since the loader matches texts to those names.
    TFInh_SaveForm::LoadTextsOf(*this);
}

void TFAlt_AssocFiles::FillGrid()
{
    const std::vector<std::string> lines =
        core::ReadUiTextTable(SHSystem(), core::ASSOCOF_STRGRIDASSOC);
    // Row 0 holds the titles; column 0 is the grid's fixed column, the row header here.
    auto cell = [&](std::size_t row, int column) {
        // Takes token `column` of the line with '|' as the separator, trimmed.
        return QString::fromStdString(core::GetToken(lines[row], '|', column)).trimmed();
    };
    // The first line is the title row, so three lines give two rows, and grid row r reads line r +
    // 1.
    const int rows = lines.empty() ? 0 : static_cast<int>(lines.size()) - 1;
    // Old items are cleared before the new row count is set, so a refill leaves nothing stale.
    m_grid->clearContents();
    m_grid->setRowCount(rows);
    if (!lines.empty())
        m_grid->setHorizontalHeaderLabels({cell(0, 1), cell(0, 2)});
    QStringList rowTitles;
    for (int row = 0; row < rows; ++row) {
        const auto line = static_cast<std::size_t>(row) + 1;
        // Token 0 becomes the row header, token 1 the extension in grid column 0, and token 2 the
        // description in grid column 1.
        rowTitles << cell(line, 0);
        m_grid->setItem(row, 0, new QTableWidgetItem(cell(line, 1)));
        m_grid->setItem(row, 1, new QTableWidgetItem(cell(line, 2)));
    }
    m_grid->setVerticalHeaderLabels(rowTitles);
    m_grid->resizeColumnToContents(0);
    // Row 0 starts selected, so Register and Unregister have a row at once.
    if (rows > 0)
        m_grid->selectRow(0);
}

std::string TFAlt_AssocFiles::SelectedExtension() const
{
    // currentRow is -1 when no row is current, which gives an empty extension.
    const int row = m_grid->currentRow();
    const QTableWidgetItem *item = row >= 0 ? m_grid->item(row, 0) : nullptr;
    return item ? item->text().trimmed().toStdString() : std::string();
}

std::vector<std::string> TFAlt_AssocFiles::Extensions() const
{
    std::vector<std::string> extensions;
    // Rows with a missing or blank extension are skipped, so the list never holds an empty one.
    for (int row = 0; row < m_grid->rowCount(); ++row)
        if (const QTableWidgetItem *item = m_grid->item(row, 0);
            item && !item->text().trimmed().isEmpty())
            extensions.push_back(item->text().trimmed().toStdString());
    return extensions;
}

void TFAlt_AssocFiles::Change(
    const std::vector<std::string> &extensions,
    const std::function<std::vector<std::string>(const std::string &)> &change)
{
    // No extensions means no message at all.
    if (extensions.empty())
        return;
    std::vector<std::string> done;
    std::vector<std::string> failed;
    for (const std::string &extension : extensions) {
        // Each extension runs on its own: one that throws is recorded with its text and the rest
        // still run.
        try {
            const std::vector<std::string> report = change(extension);
            // The report lines of each success are collected in order.
            done.insert(done.end(), report.begin(), report.end());
        } catch (const std::exception &e) {
            failed.push_back(e.what());
        }
    }
    // When all succeed a message shows what was done, when all fail an error is shown, and a mix
    // gives a warning with the done lines, a blank line, then the failures.
    if (failed.empty())
        m_interaction.ShowMessage(Joined(done));
    else if (done.empty())
        m_interaction.ShowError(Joined(failed));
    else
        m_interaction.ShowWarning(Joined(done) + "\n\n" + Joined(failed));
}

void TFAlt_AssocFiles::Register()
{
    const std::string extension = SelectedExtension();
    // With no row chosen nothing runs and no message is shown.
    if (!extension.empty())
        Change({extension},
               [this](const std::string &e) { return core::SetDefaultFor(e, m_programPath); });
}

void TFAlt_AssocFiles::RegisterAll()
{
    // All listed extensions, in grid order; an empty grid shows nothing, since Change returns
    // early.
    Change(Extensions(),
           [this](const std::string &e) { return core::SetDefaultFor(e, m_programPath); });
}

void TFAlt_AssocFiles::Unregister()
{
    const std::string extension = SelectedExtension();
    if (!extension.empty())
        Change({extension}, [](const std::string &e) { return core::UnsetDefaultFor(e); });
}

void TFAlt_AssocFiles::UnregisterAll()
{
    // Unregistering needs no program path.
    Change(Extensions(), [](const std::string &e) { return core::UnsetDefaultFor(e); });
}

void TFAlt_AssocFiles::showEvent(QShowEvent *event)
{
    // Refilled on every show, so a table changed between two shows is read again.
    FillGrid();
    QDialog::showEvent(event);
}

} // namespace vellum::gui
