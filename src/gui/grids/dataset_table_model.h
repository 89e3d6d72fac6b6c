// DatasetTableModel: a Qt table model over an engine::Dataset for grids. Cells are read
// through Dataset::ValueAt, so painting never moves the cursor, and nothing is held per row:
// a table of ten million records costs what one of a hundred does.
#pragma once

#include "engine/dataset.h"

#include <QAbstractTableModel>

#include <vector>

namespace vellum::gui {

// Columns are the dataset's visible fields; rows are Dataset::RowCount() (a pending inserted
// row included). The dataset's notices, which arrive after each change, become the model's
// row signals told back to back. Editing a cell moves the cursor to its row, sets the field
// and posts; an engine error cancels the edit and is told by errorOccurred.
class DatasetTableModel : public QAbstractTableModel, private engine::DatasetObserver {
    Q_OBJECT

public:
    explicit DatasetTableModel(QObject *parent = nullptr);
    ~DatasetTableModel() override;

    // Shows dataset (not owned; nullptr detaches). The dataset must outlive the model or be
    // detached first.
    void SetDataset(engine::Dataset *dataset);
    engine::Dataset *GetDataset() const { return m_dataset; }
    // Takes the columns from the dataset's fields again (after their visibility changed).
    void RebuildColumns();
    // The field shown in a column (nullptr when out of range).
    engine::Field *FieldOfColumn(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

public slots:
    // Moves the dataset's cursor to a grid row when it stands elsewhere.
    void SetCurrentRow(int row);

signals:
    // The dataset's cursor now stands on row (-1: no current record).
    void currentRowChanged(int row);
    // An engine error while reading or writing, with its message.
    void errorOccurred(const QString &message);

private:
    // engine::DatasetObserver.
    void StateChanged(engine::Dataset &) override;
    void DataChanged(engine::Dataset &) override;
    void RowsInserted(engine::Dataset &, std::int64_t first, std::int64_t count) override;
    void RowsRemoved(engine::Dataset &, std::int64_t first, std::int64_t count) override;
    void RowsChanged(engine::Dataset &, std::int64_t first, std::int64_t last) override;
    void RecordChanged(engine::Dataset &, const engine::Field *) override;
    void Scrolled(engine::Dataset &) override;
    void AfterOpen(engine::Dataset &) override;
    void BeforeClose(engine::Dataset &) override;

    // The dataset row that a model row shows (-1: a removed row the views still hold).
    // Between a begin and an end of a row change the views still see the rows as they were,
    // while the dataset, which told of the change after making it, has them moved.
    std::int64_t DatasetRow(int row) const;
    // Takes the columns and the row count from the dataset again (none when closing).
    void Reset(bool closing = false);
    // The row count the dataset has now; resets the model when the notices left it elsewhere.
    void CheckRowCount();
    // Tells currentRowChanged when the cursor's row differs from the last one told.
    void FollowCursor();
    // Writes value into the field of a cell's row; false after a reported error.
    bool WriteCell(int row, engine::Field &field, const QVariant &value, int role);
    void Report(const std::exception &error) const;

    engine::Dataset *m_dataset = nullptr;
    std::vector<int> m_columns; // the field index of each column
    int m_rowCount = 0;         // the rows the views were told of
    int m_currentRow = -1;      // the cursor's row last told
    // The rows moved while a row change is being told: rows from m_shiftFrom on read the
    // dataset's row m_shiftBy further; those before m_shiftFrom - m_shiftBy are gone.
    std::int64_t m_shiftFrom = -1;
    std::int64_t m_shiftBy = 0;
    mutable bool m_readFailed = false; // a read error was told since the last reset
};

} // namespace vellum::gui
