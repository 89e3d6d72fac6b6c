// String grids shared by the project windows.
#include "gui/projects/field_grids.h"

#include "core/datasources/dataset_helpers.h"
#include "core/settings/ui_text_tables.h"
#include "core/string_helpers.h"
#include "engine/dataset.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>

namespace vellum::gui {

QTableWidget *NewStringGrid(const char *name, int columns, QWidget *parent)
{
    auto *grid = new QTableWidget(0, columns, parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    // Row height follows the font: a font with a 14-pixel line height gives 20-pixel rows.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setHorizontalHeaderItem(0, new QTableWidgetItem(QString()));
    grid->setColumnWidth(0, 18);
    return grid;
}

// Each call makes a new item, and QTableWidget deletes any item already in the cell. The tooltip
// repeats the text, so a value cut off by a narrow column can still be read.
void SetCell(QTableWidget *grid, int row, int column, const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setToolTip(text);
    grid->setItem(row, column, item);
}

// A cell that was never set has no item and reads as an empty string. Callers can therefore read
// any row, including row -1 when nothing is selected, without checking first.
QString CellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

void ApplyGridTitles(QTableWidget *grid, const std::vector<std::string> &lines)
{
    if (lines.empty())
        return;
    // Only the first line is used. Piece c titles column c, and pieces beyond the grid's column
    // count are ignored.
    const std::vector<std::string> cells = core::SplitText(lines.front(), '|');
    for (int c = 0; c < grid->columnCount() && c < static_cast<int>(cells.size()); ++c) {
        const std::string &cell = cells[static_cast<std::size_t>(c)];
        if (!cell.empty())
            grid->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromStdString(cell)));
    }
}

void FillFieldGrid(QTableWidget *grid, const engine::Dataset &dataset,
                   const core::TStringHolder &uiTexts)
{
    grid->clearContents();
    // A dataset without fields still gets one row, which stays blank, so setCurrentCell(0, 1)
    // below always has a row to land on.
    grid->setRowCount(std::max(1, dataset.FieldCount()));
    QStyle *st = grid->style();
    for (int i = 0; i < dataset.FieldCount(); ++i) {
        const engine::Field &field = dataset.FieldAt(i);
        SetCell(grid, i, 1, QString::fromStdString(field.FieldName()));
        SetCell(grid, i, 2,
                QString::fromStdString(core::FieldTypeName(uiTexts, field.FieldTypeOrdinal())));
        SetCell(grid, i, 3, QString::number(field.Size()));
        // Read-only and required hold "1" or "0" (user data) and show it as a glyph.
        int column = 4;
        // The read-only flag goes to column 4 and the required flag to column 5. Readers compare
        // the "1"/"0" text in Qt::UserRole, not the icon.
        for (bool flag : {field.ReadOnly(), field.Required()}) {
            auto *item = new QTableWidgetItem;
            item->setData(Qt::UserRole, flag ? QStringLiteral("1") : QStringLiteral("0"));
            item->setIcon(st->standardIcon(flag ? QStyle::SP_DialogApplyButton
                                                : QStyle::SP_DialogCancelButton));
            grid->setItem(i, column++, item);
        }
    }
    ApplyGridTitles(grid, core::ReadUiTextTable(uiTexts, core::FIELDS_STRGRIDDBS));
    // resizeColumnsToContents also widens the marker column, so the next line narrows it back to
    // 18 pixels.
    grid->resizeColumnsToContents();
    grid->setColumnWidth(0, 18);
    grid->setCurrentCell(0, 1);
}

// Returns the first match from the top, so two names that differ only in case resolve to the upper
// row. Rows with no item in column 1 read as empty and match only an empty name.
int FindNameRow(const QTableWidget *grid, const QString &name)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (CellText(grid, r, 1).compare(name, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

} // namespace vellum::gui
