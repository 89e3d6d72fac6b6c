// ParadoxDataset: the dataset driver of Paradox tables (.db with .px and .mb companions).
#pragma once

#include "engine/paradox/paradox_table.h"
#include "engine/record_dataset.h"

#include <string>
#include <vector>

namespace vellum::engine {

// Records are numbered in the order of the table's block chain at open, which for a keyed table
// is the order of its primary key; new records get new numbers and the natural order stays the
// key order. The file is read whole at open; writes go to disk at every post outside a batch
// and at the end of a batch. A table opened read-only (or whose file is not writable) refuses
// changes.
class ParadoxDataset : public RecordDataset {
public:
    ParadoxDataset();
    ~ParadoxDataset() override;

    std::string DriverName() const override { return "PARADOX"; }
    std::string TableName() const override { return m_fileName; }

    void SetFileName(std::string fileName);
    const std::string &FileName() const { return m_fileName; }
    // Code page of tables that name none (Paradox 3 tables).
    void SetDefaultCodePage(int codePage);

    // Valid while open.
    const ParadoxTable &table() const { return m_table; }
    // Problems found at open that do not stop reading (a primary index that does not match the
    // table: it is written again with the next change).
    std::vector<std::string> Warnings() const override { return m_warnings; }

protected:
    void OpenTable(std::vector<FieldDef> &defs) override;
    void CloseTable() override;
    RecordId PhysicalRecordCount() const override { return m_table.RecordCount(); }
    bool IsRecordDeleted(RecordId id) const override { return !m_table.IsLive(id); }
    void NaturalOrder(std::vector<RecordId> &ids) const override;
    bool NaturalOrderIsIdentity() const override { return m_table.ChainIsIdentity(); }
    void AddCapabilities(DatasetCapabilities &caps) const override { caps.cheapCount = true; }
    void ReadRecord(RecordId id, RecordBuffer &buf) const override;
    bool CanWriteTable() const override { return m_table.IsWritable(); }
    std::string InternalReadOnlyReason() const override { return m_table.readOnlyReason(); }
    void WriteRecord(RecordId id, const RecordBuffer &buf) override;
    RecordId AppendRecord(const RecordBuffer &buf) override;
    void DeleteRecord(RecordId id) override;
    void Flush() override;
    void DecodeField(RecordBuffer &buf, int index) const override;
    std::vector<IndexDef> TableIndexDefs() const override;
    bool ReadIndexOrder(const IndexDef &def, std::vector<RecordId> &ids) const override;

private:
    std::string m_fileName;
    int m_defaultCodePage = 437;
    ParadoxTable m_table;
    std::vector<IndexDef> m_indexes;
    std::vector<std::string> m_warnings;
};

// The dataset field type of a Paradox field.
FieldDef ParadoxFieldDef(const ParadoxField &f);

} // namespace vellum::engine
