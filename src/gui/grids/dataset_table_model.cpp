/*
 * Adapts an engine dataset to Qt's table model. Each cell is read with ValueAt when a view asks
 * for it, and the model keeps only the visible field indices, the row count told to the views and
 * the last cursor row told. Dataset notices arrive through the observer methods after the dataset
 * has already changed. They become begin/end row signals, dataChanged or a full Reset, and each
 * ends in FollowCursor so that currentRowChanged tracks the cursor. During an insert or a removal,
 * m_shiftFrom and m_shiftBy map the views' old row numbers to the dataset's new ones. Cell writes
 * go through WriteCell, and engine errors go out as errorOccurred.
 */
#include "gui/grids/dataset_table_model.h"

#include "core/grids/grid_cell_rules.h"
#include "engine/error.h"
#include "engine/field.h"

#include <algorithm>
#include <climits>
#include <exception>

namespace vellum::gui {

namespace {

// Qt counts rows in int; a bigger view shows its first INT_MAX rows.
int ClampRows(std::int64_t rows)
{
    // Example: a RowCount of 3,000,000,000 gives 2147483647, and a negative count gives 0.
    return static_cast<int>(std::clamp<std::int64_t>(rows, 0, INT_MAX));
}

bool IsCheckBox(const engine::Field &field)
{
    return core::IsCheckBoxField(field);
}

Qt::CheckState CheckStateOf(const engine::Field &field, const engine::Value &value)
{
    // Only a non-null boolean maps straight to checked or unchecked. Everything else, null
    // booleans included, goes by the field's edit text, and the grey look becomes partially
    // checked.
    if (field.DataType() == engine::FieldType::ftBoolean && !value.IsNull())
        return value.ToBool() ? Qt::Checked : Qt::Unchecked;
    switch (core::CheckBoxLookOfText(field.EditText(value))) {
    case core::CheckBoxLook::Checked:
        return Qt::Checked;
    case core::CheckBoxLook::Unchecked:
        return Qt::Unchecked;
    case core::CheckBoxLook::Grey:
        break;
    }
    return Qt::PartiallyChecked;
}

} // namespace

DatasetTableModel::DatasetTableModel(QObject *parent) : QAbstractTableModel(parent) {}

DatasetTableModel::~DatasetTableModel()
{
    // Detaches, so the dataset does not notify a destroyed model.
    if (m_dataset)
        m_dataset->RemoveObserver(this);
}

void DatasetTableModel::SetDataset(engine::Dataset *dataset)
{
    // Setting the same dataset again does nothing, so the model is never registered twice as an
    // observer.
    if (dataset == m_dataset)
        return;
    if (m_dataset)
        m_dataset->RemoveObserver(this);
    m_dataset = dataset;
    if (m_dataset)
        m_dataset->AddObserver(this);
    // Reset takes the columns and rows from the new dataset, or empties the model for nullptr.
    // FollowCursor then tells the new cursor row, or -1.
    Reset();
    FollowCursor();
}

void DatasetTableModel::RebuildColumns()
{
    Reset();
    FollowCursor();
}

engine::Field *DatasetTableModel::FieldOfColumn(int column) const
{
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        return nullptr;
    // With no dataset, m_columns is empty, so the range check returns nullptr before the dataset
    // is touched.
    return &m_dataset->FieldAt(m_columns[static_cast<std::size_t>(column)]);
}

int DatasetTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int DatasetTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

std::int64_t DatasetTableModel::DatasetRow(int row) const
{
    // Example: an insert of 2 at row 5 (shiftFrom 5, shiftBy 2) makes view row 4 read row 4 and
    // view row 5 read row 7. A removal of 2 at row 5 (shiftBy -2) gives rows 3 and 4 for view rows
    // 5 and 6; both are below 5, so both give -1. View row 7 reads row 5.
    if (m_shiftFrom < 0 || row < m_shiftFrom)
        return row;
    return row + m_shiftBy >= m_shiftFrom ? row + m_shiftBy : -1;
}

QVariant DatasetTableModel::data(const QModelIndex &index, int role) const
{
    // checkIndex rejects rows and columns beyond the counts told, so the field looked up below
    // always exists.
    if (!index.isValid() || !checkIndex(index))
        return {};
    const engine::Field &field = *FieldOfColumn(index.column());
    switch (role) {
    case Qt::TextAlignmentRole:
        return field.Alignment() == engine::FieldAlignment::Right
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::CheckStateRole:
        break;
    default:
        return {};
    }
    // A check-box field shows a box and no text beside it; other fields have no box.
    if (role == Qt::CheckStateRole ? !IsCheckBox(field)
                                   : role == Qt::DisplayRole && IsCheckBox(field))
        return {};
    try {
        const std::int64_t row = DatasetRow(index.row());
        // A row the dataset has already removed, but the views still hold, shows nothing.
        if (row < 0)
            return {};
        const engine::Value value = m_dataset->ValueAt(row, field.Index());
        if (role == Qt::CheckStateRole)
            return CheckStateOf(field, value);
        return QString::fromStdString(role == Qt::EditRole ? field.EditText(value)
                                                           : field.DisplayText(value));
    } catch (const std::exception &e) {
        // A damaged record or a lost connection: told once until the model is reset, not at
        // every paint of every cell.
        if (!m_readFailed) {
            m_readFailed = true;
            Report(e);
        }
        return {};
    }
}

QVariant DatasetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Row headers are numbered from 1.
    if (orientation == Qt::Vertical)
        return section >= 0 && section < m_rowCount ? QVariant(section + 1) : QVariant();
    const engine::Field *field = FieldOfColumn(section);
    return field ? QVariant(QString::fromStdString(field->DisplayLabel())) : QVariant();
}

Qt::ItemFlags DatasetTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const engine::Field &field = *FieldOfColumn(index.column());
    // A field that cannot change, or a column the cell rules mark read-only, is only enabled and
    // selectable.
    if (!field.CanModify() || core::IsReadOnlyColumn(field))
        return result;
    // Check-box fields change through their check state; every other field edits as text.
    return result | (IsCheckBox(field) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

bool DatasetTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !checkIndex(index) ||
        !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    engine::Field &field = *FieldOfColumn(index.column());
    // A check-box field takes either a check state or an edit value; other fields take only the
    // edit role.
    if (IsCheckBox(field) ? role != Qt::CheckStateRole && role != Qt::EditRole
                          : role != Qt::EditRole)
        return false;
    return WriteCell(index.row(), field, value, role);
}

bool DatasetTableModel::WriteCell(int row, engine::Field &field, const QVariant &value, int role)
{
    engine::Dataset &dataset = *m_dataset;
    // An edit someone else began (an inserted row being filled) is theirs to post.
    bool ownEdit = false;
    try {
        // SetRecNo counts from 1, while model rows count from 0.
        if (dataset.CurrentRow() != row)
            dataset.SetRecNo(row + 1);
        // Only an edit that this call starts from Browse is posted or cancelled here.
        ownEdit = dataset.State() == engine::DatasetState::Browse;
        dataset.Edit();
        if (role == Qt::CheckStateRole && field.DataType() == engine::FieldType::ftBoolean)
            field.SetAsBoolean(value.value<Qt::CheckState>() == Qt::Checked);
        else if (role == Qt::CheckStateRole) // a tagged text or number field stores 1 or 0
            field.SetEditText(value.value<Qt::CheckState>() == Qt::Checked ? "1" : "0");
        else if (value.typeId() == QMetaType::Bool)
            field.SetAsBoolean(value.toBool());
        else
            field.SetEditText(value.toString().toStdString());
        if (ownEdit)
            dataset.Post();
        return true;
    } catch (const std::exception &e) {
        // Cancel drops only the edit this call began; an insert someone else is filling keeps what
        // it had.
        if (ownEdit)
            dataset.Cancel();
        Report(e);
        return false;
    }
}

void DatasetTableModel::Report(const std::exception &error) const
{
    // The const_cast lets const readers such as data() report their errors.
    emit const_cast<DatasetTableModel *>(this)->errorOccurred(QString::fromUtf8(error.what()));
}

void DatasetTableModel::SetCurrentRow(int row)
{
    // Rows outside the count told are ignored, and so is the row the cursor already stands on. The
    // grid's own cursor moves therefore stop here instead of looping back.
    if (!m_dataset || !m_dataset->Active() || row < 0 || row >= m_rowCount ||
        m_dataset->CurrentRow() == row)
        return;
    try {
        m_dataset->SetRecNo(row + 1);
    } catch (const std::exception &e) {
        Report(e);
    }
    // Runs even after a failed move, so the views are told where the cursor really stands.
    FollowCursor();
}

void DatasetTableModel::Reset(bool closing)
{
    // m_readFailed is cleared so that a read error after the reset is reported again. BeforeClose
    // passes closing, which empties the model while the dataset is still active.
    beginResetModel();
    m_columns.clear();
    m_rowCount = 0;
    m_readFailed = false;
    if (m_dataset && m_dataset->Active() && !closing) {
        for (int i = 0; i < m_dataset->FieldCount(); ++i)
            if (m_dataset->FieldAt(i).Visible())
                m_columns.push_back(i);
        m_rowCount = ClampRows(m_dataset->RowCount());
    }
    endResetModel();
}

void DatasetTableModel::CheckRowCount()
{
    // The counts differ when notices were out of range or the count was clamped; a full reset
    // brings the views back in line.
    if (m_rowCount != ClampRows(m_dataset->RowCount()))
        Reset();
}

void DatasetTableModel::FollowCursor()
{
    const bool shown = m_dataset && m_dataset->Active() && m_rowCount > 0;
    // Rows the views were not told of yet (a state notice before the data notice) wait for
    // the notice that tells them.
    if (shown && m_rowCount != ClampRows(m_dataset->RowCount()))
        return;
    const int row = shown ? static_cast<int>(m_dataset->CurrentRow()) : -1;
    // Only a change is told, so repeated notices for the same row emit nothing.
    if (row == m_currentRow)
        return;
    m_currentRow = row;
    emit currentRowChanged(row);
}

void DatasetTableModel::StateChanged(engine::Dataset &)
{
    // The columns' editability follows the state; the rows come with their own notices.
    FollowCursor();
}

void DatasetTableModel::DataChanged(engine::Dataset &)
{
    // Any change of content rebuilds the columns and the row count from scratch.
    Reset();
    FollowCursor();
}

void DatasetTableModel::RowsInserted(engine::Dataset &, std::int64_t first, std::int64_t count)
{
    // A notice outside the rows told falls back to a count check. Example: with 10 rows told, an
    // insert at 10 is an append and valid, while an insert at 11 is not.
    if (count <= 0 || first < 0 || first > m_rowCount) {
        CheckRowCount();
        return;
    }
    // The rows from first on were count rows further down before the insert.
    m_shiftFrom = first;
    // The shift holds only while beginInsertRows runs, when views may still read the old rows
    // through data(). It is cleared before the count grows.
    m_shiftBy = count;
    beginInsertRows({}, static_cast<int>(first), static_cast<int>(first + count - 1));
    m_shiftFrom = -1;
    m_rowCount = ClampRows(m_rowCount + count);
    endInsertRows();
    // Catches a count that was clamped, or that the dataset left elsewhere.
    CheckRowCount();
    FollowCursor();
}

void DatasetTableModel::RowsRemoved(engine::Dataset &, std::int64_t first, std::int64_t count)
{
    // Example: with 10 rows told, removing 2 from row 8 is valid, but removing 2 from row 9 is
    // not.
    if (count <= 0 || first < 0 || first + count > m_rowCount) {
        CheckRowCount();
        return;
    }
    // The removed rows are gone; those after them were count rows further down.
    m_shiftFrom = first;
    m_shiftBy = -count;
    beginRemoveRows({}, static_cast<int>(first), static_cast<int>(first + count - 1));
    m_shiftFrom = -1;
    m_rowCount -= static_cast<int>(count);
    endRemoveRows();
    CheckRowCount();
    FollowCursor();
}

void DatasetTableModel::RowsChanged(engine::Dataset &, std::int64_t first, std::int64_t last)
{
    // The count is checked first, so the range clamped below uses the count the views now hold.
    CheckRowCount();
    first = std::max<std::int64_t>(first, 0);
    // Example: rows 5 to 20 on a 10-row model emit dataChanged for rows 5 to 9.
    last = std::min<std::int64_t>(last, m_rowCount - 1);
    if (first <= last && !m_columns.empty())
        emit dataChanged(index(static_cast<int>(first), 0),
                         index(static_cast<int>(last), columnCount() - 1));
    FollowCursor();
}

void DatasetTableModel::RecordChanged(engine::Dataset &dataset, const engine::Field *)
{
    // The edit buffer of the current row changed.
    const std::int64_t row = dataset.CurrentRow();
    if (row >= 0 && row < m_rowCount && !m_columns.empty())
        emit dataChanged(index(static_cast<int>(row), 0),
                         index(static_cast<int>(row), columnCount() - 1));
}

void DatasetTableModel::Scrolled(engine::Dataset &)
{
    FollowCursor();
}

void DatasetTableModel::AfterOpen(engine::Dataset &)
{
    Reset();
    FollowCursor();
}

void DatasetTableModel::BeforeClose(engine::Dataset &)
{
    // Empties the model before the dataset closes, while the views can still be told.
    Reset(true);
    FollowCursor();
}

} // namespace vellum::gui
