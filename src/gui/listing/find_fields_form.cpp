// The find and replace window.
#include "gui/listing/find_fields_form.h"

#include "core/error.h"
#include "core/settings/ui_text_tables.h"
#include "core/string_helpers.h"
#include "gui/grids/db_grid_plus.h"
#include "gui/guarded.h"
#include "gui/widget_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vellum::gui {

namespace {

// The column indexes of m_rows, 0 to 3: the marker cell, the field name, the text to find and the
// replacement.
enum Column { Marker, FieldName, FindValue, Replacement };

} // namespace

// The grid m_rows holds one row per field to search; Prepare supplies the dataset and the grid,
// showEvent fills the rows, and each operation button calls Run, which reads the rows into
// m_finder through PrepareOperation. m_stopped is true while no operation runs; that flag drives
// both stopping and closing.
TFAlt_FindFields::TFAlt_FindFields(core::Settings &settings, core::Interaction &interaction,
                                   const core::TStringHolder &uiTexts, QWidget *parent)
    : TFInh_ToolForm(settings, parent), m_interaction(interaction), m_uiTexts(uiTexts)
{
    setObjectName(QStringLiteral("FAlt_FindFields"));
    setWindowTitle(QStringLiteral("Find & Replace..."));
    setMinimumSize(392, 264 + TitleHeight());

    auto *findIn = new QLabel(QStringLiteral("Find in field(s)"), ClientArea());
    findIn->setObjectName(QStringLiteral("LabFindIn"));
    m_fieldsButton = new QToolButton(ClientArea());
    m_fieldsButton->setObjectName(QStringLiteral("SBtnAllFields"));
    m_fieldsButton->setAutoRaise(true);
    m_fieldsButton->setCheckable(true);
    m_fieldsButton->setText(QStringLiteral("All fields"));
    m_fieldsButton->setToolTip(QStringLiteral("Every field of the dataset, or only the grid's "
                                              "current field"));
    // Switching between all fields and the current field rebuilds the rows, so any find and
    // replace texts already typed are dropped.
    connect(m_fieldsButton, &QToolButton::toggled, this, [this](bool all) {
        m_allFields = all;
        FillGrid();
    });

    // AllEditTriggers lets any edit action start editing; FillGrid restricts which cells can
    // actually be edited through each item's flags.
    m_rows = new QTableWidget(0, 4, ClientArea());
    m_rows->setObjectName(QStringLiteral("StrGrSdb"));
    m_rows->verticalHeader()->hide();
    m_rows->horizontalHeader()->setStretchLastSection(true);
    m_rows->setColumnWidth(Marker, 16);
    m_rows->setColumnWidth(FieldName, 110);
    m_rows->setColumnWidth(FindValue, 140);
    m_rows->setEditTriggers(QAbstractItemView::AllEditTriggers);

    m_options = new QGroupBox(QStringLiteral("Options"), ClientArea());
    m_options->setObjectName(QStringLiteral("GBoxOptions"));
    m_caseSensitive = new QCheckBox(QStringLiteral("Case sensitive"), m_options);
    m_caseSensitive->setObjectName(QStringLiteral("CBoxCaseSensitive"));
    m_wholeWords = new QCheckBox(QStringLiteral("Whole words only"), m_options);
    m_wholeWords->setObjectName(QStringLiteral("CBoxWholeWords"));
    auto *optionsLayout = new QVBoxLayout(m_options);
    optionsLayout->addWidget(m_caseSensitive);
    optionsLayout->addWidget(m_wholeWords);
    m_scope = new QGroupBox(QStringLiteral("Scope"), ClientArea());
    m_scope->setObjectName(QStringLiteral("GBoxScope"));
    m_global = new QRadioButton(QStringLiteral("Global"), m_scope);
    m_global->setObjectName(QStringLiteral("RBtnGlobal"));
    m_global->setChecked(true);
    m_selectedRows = new QRadioButton(QStringLiteral("Grid selected rows"), m_scope);
    m_selectedRows->setObjectName(QStringLiteral("RBtnSelected"));
    auto *scopeLayout = new QVBoxLayout(m_scope);
    scopeLayout->addWidget(m_global);
    scopeLayout->addWidget(m_selectedRows);

    auto button = [this](const char *name, const QString &text,
                         const std::function<void()> &action) {
        auto *b = new QPushButton(text, ClientArea());
        b->setObjectName(QString::fromLatin1(name));
        // Auto-default is turned off on every button so that only Find, made default below,
        // answers Enter.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this,
                [this, action] { RunGuarded(m_interaction, action); });
        return b;
    };
    using core::TFRFindModes;
    QPushButton *find =
        button("BtnFind", QStringLiteral("Find"), [this] { Run(TFRFindModes::frmFind); });
    find->setDefault(true);
    QPushButton *prior = button("BtnFindPrior", QStringLiteral("Find prior"),
                                [this] { Run(TFRFindModes::frmFindPrior); });
    QPushButton *next = button("BtnFindNext", QStringLiteral("Find next"),
                               [this] { Run(TFRFindModes::frmFindNext); });
    QPushButton *select =
        button("BtnSelectRow", QStringLiteral("Select row"), [this] { ToggleSelectedRow(); });
    QPushButton *replace =
        button("BtnReplace", QStringLiteral("Replace"), [this] { Run(TFRFindModes::frmReplace); });
    QPushButton *replaceAll = button("BtnReplaceAll", QStringLiteral("Replace all"),
                                     [this] { Run(TFRFindModes::frmReplaceAll); });
    QPushButton *cancel =
        button("BtnCancel", QStringLiteral("&Cancel"), [this] { CancelOrStop(); });
    QPushButton *help = button("BtnHelp", QStringLiteral("&Help"), [] {});
    help->setEnabled(false);
    help->setToolTip(QStringLiteral("The help pages come with a later version"));
    // SetRunning disables only these operations. Select row and Cancel stay usable during a run,
    // and Cancel is the way to stop it.
    m_operations = {find, prior, next, replace, replaceAll};

    auto *top = new QHBoxLayout;
    top->addWidget(findIn);
    top->addWidget(m_fieldsButton);
    top->addStretch();
    auto *groups = new QHBoxLayout;
    groups->addWidget(m_options);
    groups->addWidget(m_scope);
    auto *left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(m_rows, 1);
    left->addLayout(groups);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {find, prior, next, select, replace, replaceAll})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto *layout = new QHBoxLayout(ClientArea());
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    resize(560, 340);

    // These callbacks wrap every run of the finder: controls are disabled at the start and given
    // back at the end.
    m_finder.OnStart = [this](TFRFindModes) { SetRunning(true); };
    m_finder.OnEnd = [this](TFRFindModes) { SetRunning(false); };
    // Processing events during a run lets a click on Cancel be handled, and that click sets
    // m_stopped; the finder reads the flag back through stop at each step.
    m_finder.OnProgress = [this](TFRFindModes, bool &stop) {
        QApplication::processEvents();
        stop = m_stopped;
    };
    m_finder.OnError = [this](int code, const std::string &text) {
        if (code == core::kFrNoMoreFound)
            m_interaction.ShowMessage(text);
        else if (code != core::kFrTextTooLong) // refused records are reported at the end
            m_interaction.ShowError(text);
    };
}

QPushButton *TFAlt_FindFields::Button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

// Stores the dataset and the grid without taking ownership; call it before showing, because
// showEvent and every operation read these pointers.
void TFAlt_FindFields::Prepare(engine::Dataset *dataset, TDBGridPlus *grid)
{
    m_dataset = dataset;
    m_grid = grid;
}

void TFAlt_FindFields::showEvent(QShowEvent *event)
{
    TFInh_ToolForm::showEvent(event);
    FillGrid();
    ClientArea()->setEnabled(m_dataset != nullptr);
    // The selected-rows scope is offered only when the grid has more than one row selected; with
    // one row or none, the scope goes back to Global.
    const bool selected =
        m_grid && m_grid->selectionModel() && m_grid->selectionModel()->selectedRows().size() > 1;
    m_selectedRows->setEnabled(selected);
    if (!selected)
        m_global->setChecked(true);
    // The window opens in the idle state, so Cancel closes it until an operation starts.
    m_stopped = true;
    m_rows->setFocus();
    if (m_rows->rowCount() > 0)
        m_rows->setCurrentCell(0, FindValue);
}

// Rebuilds the headers and the rows. For example, with three fields and All fields on, three rows
// are made; with no current field, one row with a blank name is still made, and PrepareOperation
// then skips it.
void TFAlt_FindFields::FillGrid()
{
    m_rows->clearContents();
    const std::vector<std::string> titles =
        core::SplitText(core::ReadUiTextTable(m_uiTexts, core::FINDFIELDS_STRGRID).empty()
                            ? std::string("|Field name|Find what|Replace with")
                            : core::ReadUiTextTable(m_uiTexts, core::FINDFIELDS_STRGRID)[0],
                        '|');
    QStringList headers;
    // Titles missing from the split text leave their headers blank, so that exactly four labels
    // are set.
    for (int c = 0; c < 4; ++c)
        headers << (c < static_cast<int>(titles.size()) ? Q(titles[static_cast<std::size_t>(c)])
                                                        : QString());
    m_rows->setHorizontalHeaderLabels(headers);
    QStringList fields;
    if (m_dataset && m_allFields) {
        for (int i = 0; i < m_dataset->FieldCount(); ++i)
            fields << Q(m_dataset->FieldAt(i).FieldName());
    } else if (m_grid && m_grid->SelectedField()) {
        fields << Q(m_grid->SelectedField()->FieldName());
    }
    // At least one row is always made, so there is a cell to type into.
    m_rows->setRowCount(std::max<int>(1, static_cast<int>(fields.size())));
    for (int r = 0; r < m_rows->rowCount(); ++r) {
        auto *marker = new QTableWidgetItem;
        // The marker cell can be neither selected nor edited.
        marker->setFlags(Qt::ItemIsEnabled);
        m_rows->setItem(r, Marker, marker);
        // The field column names the rows; it is not edited.
        auto *name = new QTableWidgetItem(r < fields.size() ? fields[r] : QString());
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_rows->setItem(r, FieldName, name);
        m_rows->setItem(r, FindValue, new QTableWidgetItem);
        m_rows->setItem(r, Replacement, new QTableWidgetItem);
    }
}

// Turns each usable row into "field|find" or "field|find|replacement": for example, the row CITY,
// Paris, London gives "CITY|Paris|London". Rows with no field name or a blank find text are left
// out.
void TFAlt_FindFields::PrepareOperation()
{
    m_stopped = false;
    m_finder.SetDataset(m_dataset);
    std::vector<std::string> names;
    for (int r = 0; r < m_rows->rowCount(); ++r) {
        const QString field = m_rows->item(r, FieldName)->text();
        const QString find = m_rows->item(r, FindValue)->text();
        const QString replacement = m_rows->item(r, Replacement)->text();
        if (field.isEmpty() || core::IsBlank(find.toStdString()))
            continue;
        std::string line = field.toStdString() + "|" + find.toStdString();
        if (!core::IsBlank(replacement.toStdString()))
            line += "|" + replacement.toStdString();
        names.push_back(std::move(line));
    }
    m_finder.SetFindNames(std::move(names));
    // The check boxes are inverted here: when Case sensitive is unchecked the finder ignores case,
    // and when Whole words only is unchecked it accepts a partial match.
    m_finder.Find_CaseInsensitive = !m_caseSensitive->isChecked();
    m_finder.Find_PartialKey = !m_wholeWords->isChecked();
    m_finder.Scope =
        m_selectedRows->isChecked() ? core::TFRScope::frsGridSelected : core::TFRScope::frsGlobal;
    std::vector<engine::Bookmark> selected;
    if (m_finder.Scope == core::TFRScope::frsGridSelected && m_dataset && m_grid) {
        QModelIndexList rows = m_grid->selectionModel()->selectedRows();
        // Sorting puts the rows in grid order. Each row number plus one is given to SetRecNo, and
        // the bookmark of that record is kept.
        std::sort(rows.begin(), rows.end());
        const engine::Bookmark here = m_dataset->GetBookmark();
        for (const QModelIndex &row : rows) {
            m_dataset->SetRecNo(row.row() + 1);
            selected.push_back(m_dataset->GetBookmark());
        }
        // Walking through the rows moves the dataset, so the record that was current is restored
        // afterwards when its bookmark is valid.
        if (here.IsValid())
            m_dataset->GotoBookmark(here);
    }
    m_finder.SetSelectedRows(std::move(selected));
}

void TFAlt_FindFields::Run(core::TFRFindModes mode)
{
    using core::TFRFindModes;
    // This check runs before PrepareOperation, so nothing changes when a row with a find text has
    // a blank replacement.
    if (mode == TFRFindModes::frmReplace || mode == TFRFindModes::frmReplaceAll) {
        for (int r = 0; r < m_rows->rowCount(); ++r)
            if (!core::IsBlank(m_rows->item(r, FindValue)->text().toStdString()) &&
                core::IsBlank(m_rows->item(r, Replacement)->text().toStdString()))
                throw core::Error("Set value what you replace with!");
    }
    PrepareOperation();
    // The destructor puts m_stopped back to true on every exit, an exception included, so that
    // Cancel closes the window after any run.
    struct Idle {
        bool &stopped;
        ~Idle() { stopped = true; }
    } idle{m_stopped};
    switch (mode) {
    case TFRFindModes::frmFind:
        m_finder.Find();
        break;
    case TFRFindModes::frmFindNext:
        m_finder.FindNext();
        break;
    case TFRFindModes::frmFindPrior:
        m_finder.FindPrior();
        break;
    case TFRFindModes::frmReplace:
        m_finder.Replace();
        break;
    case TFRFindModes::frmReplaceAll: {
        const core::ReplaceAllResult result = m_finder.ReplaceAll();
        // A single message reports the count of changed records, then each refused record's
        // message on a line of its own.
        std::string text = "Records changed: " + std::to_string(result.changed);
        for (const core::RefusedRecord &refused : result.refused)
            text += "\r\n" + refused.message;
        m_interaction.ShowMessage(text);
        break;
    }
    }
}

void TFAlt_FindFields::SetRunning(bool running)
{
    // The grid follows only the end of a run; the window keeps only the stop button usable.
    if (m_dataset) {
        if (running)
            m_dataset->DisableControls();
        else
            m_dataset->EnableControls();
    }
    // Disables the option groups and the five operations while a run is going; Select row and
    // Cancel are left as they are.
    m_options->setEnabled(!running);
    m_scope->setEnabled(!running);
    for (QPushButton *b : m_operations)
        b->setEnabled(!running);
}

// Toggles the selection of the grid's whole current row, then offers the selected-rows scope again
// only when more than one row is selected; nothing happens without a grid, a selection model or a
// current index.
void TFAlt_FindFields::ToggleSelectedRow()
{
    if (!m_grid || !m_grid->selectionModel() || !m_grid->currentIndex().isValid())
        return;
    m_grid->selectionModel()->select(m_grid->currentIndex(),
                                     QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    const bool selected = m_grid->selectionModel()->selectedRows().size() > 1;
    m_selectedRows->setEnabled(selected);
}

void TFAlt_FindFields::CancelOrStop()
{
    // When idle, Cancel closes the window; during a run, it only sets m_stopped, and the run reads
    // that flag at its next progress step.
    if (m_stopped)
        Finish(QDialog::Rejected);
    else
        m_stopped = true; // the running operation stops at its next step
}

} // namespace vellum::gui
