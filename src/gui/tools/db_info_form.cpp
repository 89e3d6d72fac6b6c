// The database info window.
#include "gui/tools/db_info_form.h"

#include "core/datasources/dataset_helpers.h"
#include "core/settings/ui_text_tables.h"
#include "core/string_helpers.h"
#include "gui/grids/flag_cell_delegate.h"
#include "gui/guarded.h"
#include "gui/options_form.h"
#include "gui/widget_text.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <functional>

namespace vellum::gui {

namespace {

// Grids start with no rows, select whole rows and are read-only.
QTableWidget *NewGrid(const char *name, int columns, QWidget *parent)
{
    auto *grid = new QTableWidget(0, columns, parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    return grid;
}

// No wrapping: each statistics or structure line stays on one line and scrolls sideways.
QPlainTextEdit *NewMemo(const char *name, QWidget *parent)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    return memo;
}

// The header labels from the first line of a UI text table's section; a blank cell keeps the
// label.
void FillHeader(QTableWidget &grid, const std::vector<std::string> &lines)
{
    // An empty text table leaves the headers as they are.
    if (lines.empty())
        return;
    // Cells beyond the grid's columns are ignored. A blank cell keeps an existing header item, and
    // a blank cell without one sets a blank header.
    const std::vector<std::string> cells = core::SplitText(lines.front(), '|');
    for (int c = 0; c < grid.columnCount() && c < static_cast<int>(cells.size()); ++c) {
        if (core::IsBlank(cells[c]) && grid.horizontalHeaderItem(c))
            continue;
        grid.setHorizontalHeaderItem(c, new QTableWidgetItem(Q(cells[c])));
    }
}

// The row count becomes exactly rows.size(), dropping old rows. Cells beyond the column count are
// dropped, and a short row leaves its remaining cells without items.
void FillRows(QTableWidget &grid, const std::vector<std::vector<std::string>> &rows)
{
    grid.setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < grid.columnCount() && c < static_cast<int>(rows[r].size()); ++c)
            grid.setItem(r, c, new QTableWidgetItem(Q(rows[r][c])));
}

// Column 0 is fixed at 12 px and the others fit their contents. A flag column is widened to at
// least flagWidth, so a 25-pixel flag column becomes 40.
void FitColumns(QTableWidget &grid, int flagWidth, const std::function<bool(int)> &isFlag)
{
    grid.setColumnWidth(0, 12);
    for (int c = 1; c < grid.columnCount(); ++c) {
        grid.resizeColumnToContents(c);
        if (isFlag(c))
            grid.setColumnWidth(c, std::max(grid.columnWidth(c), flagWidth));
    }
}

} // namespace

TFToolDBInfo::TFToolDBInfo(core::Settings &settings, core::Interaction &interaction,
                           QWidget *parent)
    : TFInh_ToolForm(settings, parent), m_interaction(interaction)
{
    setObjectName(QStringLiteral("FToolDBInfo"));
    setWindowTitle(QStringLiteral("Database info"));
    setMinimumSize(520, 420 + TitleHeight());
    QWidget *client = ClientArea();

    m_names = new QComboBox(client);
    m_names->setObjectName(QStringLiteral("CBDBNames"));
    m_names->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_properties = NewGrid("StrGrSdb", 2, client);
    m_statistics = NewMemo("MemoDSStatics", client);
    m_fields = NewGrid("StrGrFldProp", 6, client);
    m_indexes = NewGrid("StrGrIndexProp", 10, client);
    m_structure = NewMemo("MemoDSTblStruct", client);

    auto *modes = new QGroupBox(client);
    modes->setObjectName(QStringLiteral("RGrFldProp"));
    auto *modeLayout = new QHBoxLayout(modes);
    auto *modeGroup = new QButtonGroup(this);
    // Button id 0 is "Dataset fields" and id 1 is "Physical fields". FieldMode reads only button
    // 1.
    const char *modeNames[] = {"RGrFldProp0", "RGrFldProp1"};
    const QString modeTexts[] = {QStringLiteral("Dataset fields"),
                                 QStringLiteral("Physical fields")};
    for (int i = 0; i < 2; ++i) {
        m_modeButtons[i] = new QRadioButton(modeTexts[i], modes);
        m_modeButtons[i]->setObjectName(QString::fromLatin1(modeNames[i]));
        modeGroup->addButton(m_modeButtons[i], i);
        modeLayout->addWidget(m_modeButtons[i]);
    }
    modeLayout->addStretch();
    m_modeButtons[0]->setChecked(true);
    // Switching the mode refills only the field grid and its header. The other panes do not depend
    // on the mode.
    connect(modeGroup, &QButtonGroup::idClicked, this, [this](int) {
        if (const core::DbInfoSource *source = Current())
            RunGuarded(m_interaction, [&] { FillFields(*source->dataset); });
    });

    // The predicate is read at paint time with the current source and mode, so the flag columns
    // follow each change of either.
    m_fields->setItemDelegate(new FlagCellDelegate(
        [this](int column) {
            const core::DbInfoSource *source = Current();
            // With no current source, no column is drawn as a flag.
            return source && core::DbInfoFieldFlagColumn(*source->dataset, FieldMode(), column);
        },
        m_fields));
    m_indexes->setItemDelegate(
        new FlagCellDelegate([](int column) { return column >= 5; }, m_indexes));
    // activated fires only on a user's choice, not on setCurrentIndex, which is why
    // ShowDataSources calls Choose itself.
    connect(m_names, &QComboBox::activated, this, [this](int index) { Choose(index); });

    auto *top = new QHBoxLayout;
    top->addWidget(NewLabel("LabDBNames", QStringLiteral("&Datasets:"), m_names, client));
    top->addWidget(m_names, 1);

    auto pane = [client](QLabel *label, QWidget *body, QWidget *extra = nullptr) {
        auto *w = new QWidget(client);
        auto *layout = new QVBoxLayout(w);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *head = new QHBoxLayout;
        head->addWidget(label);
        head->addStretch();
        if (extra)
            head->addWidget(extra);
        layout->addLayout(head);
        layout->addWidget(body, 1);
        return w;
    };
    auto *left = new QSplitter(Qt::Vertical, client);
    left->addWidget(
        pane(NewLabel("LabProperties", QStringLiteral("&Properties:"), m_properties, client),
             m_properties));
    left->addWidget(
        pane(NewLabel("LabStatistics", QStringLiteral("&Statistics:"), m_statistics, client),
             m_statistics));
    // Stretch factors: properties 3 to statistics 1; fields, indexes and structure 3:2:2; left
    // pane 2 to right pane 5.
    left->setStretchFactor(0, 3);
    left->setStretchFactor(1, 1);
    auto *right = new QSplitter(Qt::Vertical, client);
    right->addWidget(
        pane(NewLabel("LabFldProp", QStringLiteral("&Field properties:"), m_fields, client),
             m_fields, modes));
    right->addWidget(
        pane(NewLabel("LabIndexProp", QStringLiteral("&Index properties:"), m_indexes, client),
             m_indexes));
    right->addWidget(
        pane(NewLabel("LabTblStruct", QStringLiteral("&Table structure:"), m_structure, client),
             m_structure));
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 2);
    right->setStretchFactor(2, 2);
    auto *panes = new QSplitter(Qt::Horizontal, client);
    panes->setObjectName(QStringLiteral("SplitPanes"));
    panes->addWidget(left);
    panes->addWidget(right);
    panes->setStretchFactor(0, 2);
    panes->setStretchFactor(1, 5);

    auto *layout = new QVBoxLayout(client);
    layout->addLayout(top);
    layout->addWidget(panes, 1);
    resize(900, 640);
    // Puts the header texts in place before any source is shown.
    EmptyDisplays();
}

int TFToolDBInfo::FieldMode() const
{
    return m_modeButtons[1]->isChecked() ? 1 : 0;
}

void TFToolDBInfo::SetFieldMode(int mode)
{
    // A click rather than setChecked, so the idClicked handler refills the field grid just as a
    // user's click would.
    FieldModeButton(mode)->click();
}

void TFToolDBInfo::showEvent(QShowEvent *event)
{
    TFInh_ToolForm::showEvent(event);
    // The mode texts of the language, keeping the chosen mode.
    const std::vector<std::string> texts = core::ReadUiTextTable(SHSystem(), core::RGFldProps);
    for (int i = 0; i < 2 && i < static_cast<int>(texts.size()); ++i)
        m_modeButtons[i]->setText(Q(texts[i]));
}

void TFToolDBInfo::ShowDataSources(std::vector<core::DbInfoSource> sources)
{
    // Sources with a null dataset are dropped first, so every entry that Current returns has a
    // dataset that FillAll, the mode handler and the delegate dereference.
    std::erase_if(sources, [](const core::DbInfoSource &s) { return s.dataset == nullptr; });
    m_sources = std::move(sources);
    m_names->clear();
    for (const core::DbInfoSource &source : m_sources)
        m_names->addItem(Q(source.name));
    // With nothing left, the displays are emptied and only headers show.
    if (m_sources.empty()) {
        EmptyDisplays();
        return;
    }
    m_names->setCurrentIndex(0);
    // Chosen explicitly, since setCurrentIndex does not emit activated.
    Choose(0);
}

void TFToolDBInfo::ShowDataset(engine::Dataset *dataset, const std::string &descriptionTitle)
{
    // A null dataset is filtered out, so this ends in empty displays.
    ShowDataSources({core::DbInfoSource{descriptionTitle, dataset, nullptr}});
}

void TFToolDBInfo::Clear()
{
    ShowDataSources({});
}

const core::DbInfoSource *TFToolDBInfo::Current() const
{
    // An empty combo gives -1, and so nullptr.
    const int index = m_names->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_sources.size()))
        return nullptr;
    return &m_sources[static_cast<std::size_t>(index)];
}

void TFToolDBInfo::Choose(int)
{
    // The index is unused because Current reads the combo's current index.
    RunGuarded(m_interaction, [this] { FillAll(); });
}

void TFToolDBInfo::FillAll()
{
    const core::DbInfoSource *source = Current();
    if (!source)
        return;
    // Emptied before the activity check, so an inactive dataset shows blank panes rather than the
    // previous source's contents.
    EmptyDisplays();
    const engine::Dataset &dataset = *source->dataset;
    if (!dataset.Active())
        return;
    FillProperties(*source);
    FillFields(dataset);
    FillStatistics(dataset);
    FillIndexes(dataset);
    FillStructure(dataset);
}

void TFToolDBInfo::EmptyDisplays()
{
    for (QTableWidget *grid : {m_properties, m_fields, m_indexes})
        grid->setRowCount(0);
    FillHeader(*m_properties, core::ReadUiTextTable(SHSystem(), core::INHTORZS_STRGRIDDB));
    FillHeader(*m_fields, core::ReadUiTextTable(SHSystem(), core::FIELDS_STRGRIDDBS));
    FillHeader(*m_indexes, core::ReadUiTextTable(SHSystem(), core::FIELDS_STRGRIDINDEX));
    m_statistics->clear();
    m_structure->clear();
}

void TFToolDBInfo::FillProperties(const core::DbInfoSource &source)
{
    // The rows come from the core helper with chooser texts read from the UI text tables.
    const std::vector<core::DescriptorGridRow> rows =
        core::DbInfoProperties(source, core::ChooserTexts::FromUiTexts(SHSystem()));
    std::vector<std::vector<std::string>> cells;
    // The captions are the program's texts, shown in the language's translation (the same as
    // the project windows' property grids).
    for (const core::DescriptorGridRow &row : rows)
        cells.push_back(
            {QCoreApplication::translate("TFInh_Torzs", row.caption.c_str()).toStdString(),
             row.value});
    FillRows(*m_properties, cells);
    m_properties->resizeColumnToContents(0);
}

void TFToolDBInfo::FillFields(const engine::Dataset &dataset)
{
    const int mode = FieldMode();
    FillRows(*m_fields, core::DbInfoFieldRows(dataset, mode, SHSystem()));
    // The physical header is used only in mode 1 on a table. Otherwise the dataset-field header
    // stays even in mode 1.
    const bool physical = mode == 1 && core::DbInfoKindOf(dataset) == core::DbInfoKind::Table;
    FillHeader(*m_fields, physical ? core::ReadUiTextTable(SHSystem(), core::FIELDS_STRGRIDDBS2)
                                   : core::ReadUiTextTable(SHSystem(), core::FIELDS_STRGRIDDBS));
    // In the physical layout, column 5 has a blank header.
    if (physical)
        m_fields->setHorizontalHeaderItem(5, new QTableWidgetItem(QString()));
    FitColumns(*m_fields, 40,
               [&](int column) { return core::DbInfoFieldFlagColumn(dataset, mode, column); });
    // Repaints so the delegate draws the flags with the new mode and dataset.
    m_fields->viewport()->update();
}

void TFToolDBInfo::FillIndexes(const engine::Dataset &dataset)
{
    FillRows(*m_indexes, core::DbInfoIndexRows(dataset));
    FillHeader(*m_indexes, core::ReadUiTextTable(SHSystem(), core::FIELDS_STRGRIDINDEX));
    FitColumns(*m_indexes, 40, [](int column) { return column >= 5; });
}

void TFToolDBInfo::FillStatistics(const engine::Dataset &dataset)
{
    QStringList lines;
    // "Record count = 5": the name is translated, the number kept.
    for (const std::string &line : core::DbInfoStatistics(dataset)) {
        // Only text before the first " = " is translated. "Record count = 5" becomes the
        // translation of "Record count" followed by " = 5". A line without " = " is shown as it
        // is.
        const std::size_t eq = line.find(" = ");
        lines << (eq == std::string::npos
                      ? Q(line)
                      : QCoreApplication::translate("TFToolDBInfo", line.substr(0, eq).c_str()) +
                            Q(line.substr(eq)));
    }
    m_statistics->setPlainText(lines.join(QLatin1Char('\n')));
}

void TFToolDBInfo::FillStructure(const engine::Dataset &dataset)
{
    QStringList lines;
    for (const std::string &line : core::CreateTableLines(dataset))
        lines << Q(line);
    m_structure->setPlainText(lines.join(QLatin1Char('\n')));
    // Puts the cursor at the start so the structure opens scrolled to its first line.
    m_structure->moveCursor(QTextCursor::Start);
}

} // namespace vellum::gui
