// The string grids of the project windows: a read-only grid with whole-row selection, its
// cells, titles from a UI text table, and the field grid that lists a dataset's fields.
#pragma once

#include <QString>

#include <string>
#include <vector>

class QTableWidget;
class QWidget;

namespace vellum::engine {
class Dataset;
}
namespace vellum::core {
class TStringHolder;
}

namespace vellum::gui {

// Column 0 is the marker column: no title, narrow.
QTableWidget *NewStringGrid(const char *name, int columns, QWidget *parent);
void SetCell(QTableWidget *grid, int row, int column, const QString &text);
QString CellText(const QTableWidget *grid, int row, int column);
// The titles from the first line of a UI text table, split at "|"; a blank piece keeps its
// title.
void ApplyGridTitles(QTableWidget *grid, const std::vector<std::string> &lines);
// One row per field (at least one row): name, type name, size, and the read-only and required
// flags ("1"/"0" in Qt::UserRole) shown as glyphs; titles from FIELDS_STRGRIDDBS.
void FillFieldGrid(QTableWidget *grid, const engine::Dataset &dataset,
                   const core::TStringHolder &uiTexts);
// The first data row whose column 1 equals the name ignoring case; -1 when none.
int FindNameRow(const QTableWidget *grid, const QString &name);

} // namespace vellum::gui
