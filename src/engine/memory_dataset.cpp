// An in-memory table: rows of values, natural order kept as a list of record ids.
#include "engine/memory_dataset.h"

#include <algorithm>

namespace vellum::engine {

MemoryDataset::MemoryDataset(std::vector<FieldDef> defs, std::string name)
    : m_defs(std::move(defs)), m_name(std::move(name))
{
}

MemoryDataset::~MemoryDataset()
{
    Close(); // observers hear of the close while the table still exists
}

void MemoryDataset::AddRow(std::vector<Value> row)
{
    // Missing trailing values are padded with default Values and extra values are dropped. Each
    // value is then coerced to its field's type, which throws for one that does not convert.
    row.resize(m_defs.size());
    for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = Field(*this, static_cast<int>(i), m_defs[i]).Coerce(row[i]);
    m_rows.push_back(std::move(row));
    // m_rows, m_deleted and m_order grow together, so a record id is the row's index in all three.
    m_deleted.push_back(0);
    m_order.push_back(static_cast<RecordId>(m_rows.size() - 1));
}

void MemoryDataset::OpenTable(std::vector<FieldDef> &defs)
{
    defs = m_defs;
}

void MemoryDataset::NaturalOrder(std::vector<RecordId> &ids) const
{
    ids.clear();
    // Deleted rows keep their id and storage and are only left out here, so ids handed out earlier
    // stay valid.
    for (const RecordId id : m_order)
        if (!m_deleted[id])
            ids.push_back(id);
}

void MemoryDataset::ReadRecord(RecordId id, RecordBuffer &buf) const
{
    const std::vector<Value> &row = m_rows[id];
    for (std::size_t i = 0; i < row.size(); ++i)
        buf.values[i] = row[i];
    buf.MarkAllDecoded();
}

void MemoryDataset::WriteRecord(RecordId id, const RecordBuffer &buf)
{
    // The row is replaced as given, without the coercion that AddRow applies.
    m_rows[id] = buf.values;
}

RecordId MemoryDataset::AppendRecord(const RecordBuffer &buf)
{
    AddRow(buf.values);
    return static_cast<RecordId>(m_rows.size() - 1);
}

RecordId MemoryDataset::InsertRecord(const RecordBuffer &buf, RecordId before)
{
    AddRow(buf.values);
    const RecordId id = static_cast<RecordId>(m_rows.size() - 1);
    // AddRow put the new id at the end of m_order. It is taken out and reinserted before `before`.
    // When `before` is not found, the row lands at the end again and the identity order is kept.
    m_order.pop_back();
    auto at = std::find(m_order.begin(), m_order.end(), before);
    m_identityOrder = m_identityOrder && at == m_order.end();
    m_order.insert(at, id);
    return id;
}

void MemoryDataset::DeleteRecord(RecordId id)
{
    // Only a flag is set; the row stays in m_rows and m_order.
    m_deleted[id] = 1;
    m_identityOrder = false;
}

} // namespace vellum::engine
