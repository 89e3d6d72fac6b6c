// engine::MemoryDataset: a writable table held in memory (query results, tests, scratch data).
#pragma once

#include "engine/record_dataset.h"

#include <string>
#include <vector>

namespace vellum::engine {

class MemoryDataset : public RecordDataset {
public:
    // The fields are fixed before opening; rows can be given before opening too.
    explicit MemoryDataset(std::vector<FieldDef> defs, std::string name = "memory");
    ~MemoryDataset() override;

    std::string DriverName() const override { return "MEMORY"; }
    std::string TableName() const override { return m_name; }

    // Adds a row (values in field order, converted to the field types; throws engine::Error
    // for a value that does not convert).
    void AddRow(std::vector<Value> row);
    void SetIndexes(std::vector<IndexDef> indexes) { m_indexes = std::move(indexes); }

protected:
    void OpenTable(std::vector<FieldDef> &defs) override;
    void CloseTable() override {}
    void ReloadTable() override {}
    RecordId PhysicalRecordCount() const override { return static_cast<RecordId>(m_rows.size()); }
    bool IsRecordDeleted(RecordId id) const override { return m_deleted[id] != 0; }
    void NaturalOrder(std::vector<RecordId> &ids) const override;
    bool NaturalOrderIsIdentity() const override { return m_identityOrder; }
    void ReadRecord(RecordId id, RecordBuffer &buf) const override;
    bool CanWriteTable() const override { return true; }
    void WriteRecord(RecordId id, const RecordBuffer &buf) override;
    RecordId AppendRecord(const RecordBuffer &buf) override;
    RecordId InsertRecord(const RecordBuffer &buf, RecordId before) override;
    void DeleteRecord(RecordId id) override;
    std::vector<IndexDef> TableIndexDefs() const override { return m_indexes; }

private:
    std::vector<FieldDef> m_defs;
    std::string m_name;
    std::vector<std::vector<Value>> m_rows;
    std::vector<std::uint8_t> m_deleted;
    std::vector<RecordId> m_order; // natural order, inserts placed by position
    bool m_identityOrder = true;   // m_order is every row by id: nothing inserted or deleted
    std::vector<IndexDef> m_indexes;
};

} // namespace vellum::engine
