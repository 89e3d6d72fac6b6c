// ParadoxDataset: the dataset driver of Paradox tables (.db with .px and .mb companions).
#pragma once

#include "engine/paradox/paradox_table.h"
#include "engine/record_dataset.h"

#include <string>
#include <vector>

namespace vellum::engine {

// Records are numbered in the order of the table's block chain, which for a keyed table is the
// order of its primary key. Reading only for now; the file is read whole at open.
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

protected:
    void OpenTable(std::vector<FieldDef> &defs) override;
    void CloseTable() override;
    RecordId PhysicalRecordCount() const override { return m_table.RecordCount(); }
    void ReadRecord(RecordId id, RecordBuffer &buf) const override;
    void DecodeField(RecordBuffer &buf, int index) const override;
    std::vector<IndexDef> TableIndexDefs() const override;
    bool ReadIndexOrder(const IndexDef &def, std::vector<RecordId> &ids) const override;

private:
    std::string m_fileName;
    int m_defaultCodePage = 437;
    ParadoxTable m_table;
    std::vector<IndexDef> m_indexes;
};

// The dataset field type of a Paradox field.
FieldDef ParadoxFieldDef(const ParadoxField &f);

} // namespace vellum::engine
