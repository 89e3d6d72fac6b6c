// The fast report builder tool window.
#include "gui/reports/grid_report_form.h"

#include "core/reports/report_dataset.h"
#include "core/settings/ui_text_tables.h"
#include "core/string_helpers.h"
#include "core/system_ini_settings.h"
#include "gui/active_window_tracker.h"
#include "gui/grids/dataset_table_model.h"
#include "gui/grids/db_grid_plus.h"
#include "gui/grids/flag_cell_delegate.h"
#include "gui/guarded.h"
#include "gui/main_form.h"
#include "gui/options_form.h"
#include "gui/reports/report_painter.h"
#include "gui/reports/report_preview.h"
#include "gui/widget_text.h"

#include <QAction>
#include <QDateTime>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vellum::gui {

namespace {

// Column 0 is left empty, 1 holds the print flag, 2 the field label and 3 the width, matching the
// texts FillGrid puts in each row.
constexpr int kFlagColumn = 1;
constexpr int kLabelColumn = 2;
constexpr int kWidthColumn = 3;

// The width cells take a whole number of one to four digits.
class WidthCellDelegate : public FlagCellDelegate {
public:
    using FlagCellDelegate::FlagCellDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *editor = FlagCellDelegate::createEditor(parent, option, index);
        // An editor that is not a QLineEdit is returned without a mask.
        if (auto *edit = qobject_cast<QLineEdit *>(editor))
            edit->setInputMask(QStringLiteral("9000")); // Qt: 9 a digit required, 0 optional
        return editor;
    }
};

// One measurer serves every report: it keeps nothing but Qt's fonts.
const QtReportMeasurer &Measurer()
{
    // A function-local static is built on the first call and then reused by every later call.
    static const QtReportMeasurer measurer;
    return measurer;
}

} // namespace

TFToolGridReport::TFToolGridReport(core::Settings &settings, core::Interaction &interaction,
                                   QWidget *parent)
    : TFInh_ToolForm(settings, parent), m_settings(settings), m_interaction(interaction)
{
    setObjectName(QStringLiteral("FToolGridReport"));
    setWindowTitle(QStringLiteral("Gyors riport készítő"));
    QWidget *client = ClientArea();

    m_title = new QLineEdit(client);
    m_title->setObjectName(QStringLiteral("EditRepName"));
    auto *titleLabel = new QLabel(QStringLiteral("Lista neve:"), client);
    titleLabel->setObjectName(QStringLiteral("LabRepName"));
    titleLabel->setBuddy(m_title);

    // The grid starts with four columns and no rows; rows come from SetSourceGrid.
    m_grid = new QTableWidget(0, 4, client);
    m_grid->setObjectName(QStringLiteral("StrGridRepChooseFld"));
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only width items are made editable in FillGrid, so these triggers open an editor only in the
    // width column.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 4);
    // Pixel widths of columns 0–3; the label column then stretches to fill the rest.
    const int widths[] = {8, 50, 200, 70};
    for (int c = 0; c < 4; ++c)
        m_grid->setColumnWidth(c, widths[c]);
    m_grid->horizontalHeader()->setSectionResizeMode(kLabelColumn, QHeaderView::Stretch);
    // The predicate passed to FlagCellDelegate selects column 1 as the flag column.
    m_grid->setItemDelegate(
        new WidthCellDelegate([](int column) { return column == kFlagColumn; }, m_grid));
    // The filter lets eventFilter take Enter on a label cell before the grid handles it.
    m_grid->installEventFilter(this);
    auto *gridLabel = new QLabel(QStringLiteral("Megjelenítendő mezőnevek:"), client);
    gridLabel->setObjectName(QStringLiteral("LabRepChooseFld"));
    gridLabel->setBuddy(m_grid);

    m_ok = new QPushButton(QStringLiteral("&Nyomtat"), client);
    m_ok->setObjectName(QStringLiteral("BtnOK"));
    m_ok->setDefault(true);
    m_invert = new QPushButton(QStringLiteral("&Invertálás"), client);
    m_invert->setObjectName(QStringLiteral("BtnInvert"));

    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == kFlagColumn)
            ToggleRow(row);
    });
    // Only the width is edited: the model keeps what the cell shows.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // FillGrid blocks the grid's signals, so only the user's edits reach the model, not
        // rebuilt items.
        if (item->column() == kWidthColumn)
            m_choice.SetWidth(item->row(), item->text().toStdString());
    });
    connect(m_invert, &QPushButton::clicked, this, [this] { InvertFlags(); });
    connect(m_ok, &QPushButton::clicked, this,
            [this] { RunGuarded(m_interaction, [this] { BuildAndPreview(); }); });

    auto *layout = new QVBoxLayout(client);
    layout->addWidget(titleLabel);
    layout->addWidget(m_title);
    layout->addWidget(gridLabel);
    layout->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_invert);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);
    resize(380, 420 + TitleHeight());
}

void TFToolGridReport::showEvent(QShowEvent *event)
{
    TFInh_ToolForm::showEvent(event);
    FillHeader();
}

// On becoming active, the builder takes the grid focused in the window used last.
void TFToolGridReport::changeEvent(QEvent *event)
{
    TFInh_ToolForm::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FindSourceGrid();
}

bool TFToolGridReport::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on a label cell toggles that row's flag and goes no further.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            m_grid->currentColumn() == kLabelColumn) {
            ToggleRow(m_grid->currentRow());
            // Returning true keeps the grid from handling the Enter key itself.
            return true;
        }
    }
    return TFInh_ToolForm::eventFilter(watched, event);
}

void TFToolGridReport::FindSourceGrid()
{
    // Without the callback the current source and rows stay unchanged; m_source is cleared only
    // after this check.
    if (!RecentWindows)
        return;
    m_source = nullptr;
    const core::RecentWindowList &recent = RecentWindows();
    // Walks the recent list in its order, skipping ids with no form and the builder itself.
    for (int i = 0; i < core::RecentWindowList::kSize; ++i) {
        QWidget *window = FindFormById(recent.At(i));
        if (!window || window == this)
            continue;
        // Only a focus widget that is itself a TDBGridPlus counts; an editor open inside the grid
        // does not.
        if (auto *grid = qobject_cast<TDBGridPlus *>(window->focusWidget())) {
            SetSourceGrid(grid);
            return;
        }
    }
}

TDBGridPlus *TFToolGridReport::SourceGrid() const
{
    return m_source;
}

void TFToolGridReport::SetSourceGrid(TDBGridPlus *grid)
{
    m_source = grid;
    if (!grid)
        return;
    std::vector<core::GridColumnInfo> columns;
    const DatasetTableModel *model = grid->TableModel();
    for (int c = 0; c < model->columnCount(); ++c) {
        core::GridColumnInfo info;
        // A model column with no field keeps an empty name and label.
        if (const engine::Field *field = model->FieldOfColumn(c)) {
            info.fieldName = field->FieldName();
            info.label = field->DisplayLabel();
        }
        // A hidden column gets width 0 and is marked not visible.
        info.widthPx = grid->isColumnHidden(c) ? 0 : grid->columnWidth(c);
        info.visible = !grid->isColumnHidden(c);
        columns.push_back(std::move(info));
    }
    m_choice.Fill(columns);
    FillGrid();
}

void TFToolGridReport::FillHeader()
{
    const std::vector<std::string> lines =
        core::ReadUiTextTable(SHSystem(), core::REPCHOOSEFLD_STRGRID);
    if (lines.empty())
        return;
    // Cell c of the table's first line titles column c; a blank cell replaces a title only where
    // the column has none yet.
    const std::vector<std::string> cells = core::SplitText(lines.front(), '|');
    for (int c = 0; c < m_grid->columnCount() && c < static_cast<int>(cells.size()); ++c)
        if (!core::IsBlank(cells[c]) || !m_grid->horizontalHeaderItem(c))
            m_grid->setHorizontalHeaderItem(c, new QTableWidgetItem(Q(cells[c])));
    // The flag and width columns are at least as wide as their titles.
    const QFontMetrics metrics(m_grid->horizontalHeader()->font());
    // Widens to the title's text width plus 16 px, never narrowing: a 50 px column with a 62 px
    // title becomes 78 px.
    for (const int c : {kFlagColumn, kWidthColumn})
        if (const QTableWidgetItem *title = m_grid->horizontalHeaderItem(c))
            m_grid->setColumnWidth(
                c, std::max(m_grid->columnWidth(c), metrics.horizontalAdvance(title->text()) + 16));
}

void TFToolGridReport::FillGrid()
{
    // Blocks itemChanged while every item is rebuilt from the model, so the rebuild is not written
    // back as edits.
    const QSignalBlocker block(m_grid);
    m_grid->setRowCount(m_choice.RowCount());
    for (int r = 0; r < m_choice.RowCount(); ++r) {
        const core::ReportChoiceRow &row = m_choice.Rows()[static_cast<std::size_t>(r)];
        const QString texts[] = {QString(), Q(row.flag), Q(row.label), Q(row.width)};
        for (int c = 0; c < 4; ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (c == kWidthColumn)
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            m_grid->setItem(r, c, item);
        }
    }
    // Puts the titles and title widths back after the rows are rebuilt.
    FillHeader();
}

void TFToolGridReport::ToggleRow(int row)
{
    m_choice.Toggle(row);
    // The model changes first, then the whole grid is redrawn from it.
    FillGrid();
}

void TFToolGridReport::InvertFlags()
{
    m_choice.InvertAll();
    FillGrid();
}

void TFToolGridReport::BuildAndPreview()
{
    // m_source is a QPointer, so it is null once the grid is deleted; then nothing is built.
    if (!m_source || !m_source->Dataset())
        return;
    // Moving the focus commits an open width edit through itemChanged before the columns are read.
    m_ok->setFocus(); // ends any cell editing
    core::ReportDefinition definition;
    definition.columns = m_choice.Columns();
    FillGrid(); // the trimmed widths
    // A blank title leaves the definition's own default title.
    if (!core::IsBlank(m_title->text().toStdString()))
        definition.title = m_title->text().toStdString();
    // User name and address are filled only when the settings are SystemIniSettings; otherwise
    // they keep their defaults.
    if (auto *ini = dynamic_cast<core::SystemIniSettings *>(&m_settings)) {
        definition.userName = ini->Option("OPT_Felhnev", "");
        definition.userAddress = ini->Option("OPT_Felhcim", "");
    }
    definition.made =
        QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat).toStdString();
    auto report = core::MakeDatasetReport(definition, *m_source->Dataset(), Measurer());
    // Without ShowReport the built report is dropped.
    if (ShowReport)
        ShowReport(std::move(report), m_source.data());
}

void InstallReportBuilder(TFAlt_MainForm &mainForm, TFToolGridReport &builder)
{
    mainForm.SetToolWindow(TFAlt_MainForm::ReportBuilder, &builder);
    // Both callbacks capture mainForm by reference, so mainForm must outlive the builder's use of
    // them.
    builder.RecentWindows = [&mainForm]() -> const core::RecentWindowList & {
        return mainForm.Tracker().RecentWindows();
    };
    builder.ShowReport = [&mainForm](std::unique_ptr<core::ReportDocument> report,
                                     QObject *source) {
        auto *preview = new TFAlt_ReportPreview(mainForm);
        mainForm.ShowProject(preview);
        preview->SetReport(std::move(report), source);
        if (QMdiSubWindow *sub = preview->SubWindow())
            sub->showMaximized();
    };
    // The menu command looks for the source grid right away, without waiting for an activation
    // change.
    QObject::connect(mainForm.Action(QStringLiteral("Act_ToolReport")), &QAction::triggered,
                     &builder, [&builder] { builder.FindSourceGrid(); });
}

} // namespace vellum::gui
