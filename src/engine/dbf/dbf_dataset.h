// DbfDataset: the engine dataset over a dBASE or FoxPro table, with memos, the soft delete
// view, recall, orders by index tag and the field lists of the table's own types.
#pragma once

#include "engine/dbf/dbf_index.h"
#include "engine/dbf/dbf_table.h"
#include "engine/record_dataset.h"

#include <string>
#include <vector>

namespace vellum::engine {

// A field as the table stores it, for field lists of physical types.
struct DbfPhysicalField {
    int number = 0; // from 1
    std::string name;
    int typeCode = 0; // 513 .. 526
    char letter = 'C';
    int size = 0;
    int decimals = 0;
};

// The logical field type of a descriptor (the ordinals the lists show).
FieldType DbfLogicalFieldType(const DbfFieldDescriptor &field, DbfFlavor flavor);

// Reads records in place from the mapped file and decodes only the fields that are asked
// for. Writes go straight to the file (records first, then the header count); between
// BeginBatch and EndBatch appended records are written in large blocks. The first write to a
// table whose header marks a production index clears that mark, because the index file is
// not updated: the tags stay listed and orders by them are computed from their key
// expressions, and RegenerateIndexes rebuilds the index file (when the table is writable)
// and those orders.
class DbfDataset : public RecordDataset {
public:
    DbfDataset();
    ~DbfDataset() override;

    std::string DriverName() const override;
    std::string TableName() const override { return m_fileName; }

    void SetFileName(std::string fileName);
    const std::string &FileName() const { return m_fileName; }
    void SetExclusive(bool on);
    bool Exclusive() const { return m_exclusive; }
    // Code page of tables whose language driver byte is 0 (default: the ANSI code page).
    void SetDefaultCodePage(int codePage);
    int DefaultCodePage() const { return m_defaultCodePage; }

    // Soft delete view: deleted records are shown too (off: they are skipped).
    void SetShowDeleted(bool on);
    bool ShowDeleted() const { return m_showDeleted; }
    bool CurrentRecordDeleted() const;
    // Takes back the deletion of the current record.
    void RecallCurrentRecord();
    // Rebuilds the production index file of a writable table, reads the index tags again and
    // rebuilds the current order from them.
    void RegenerateIndexes();
    // Adds the tag of a single index file (.ndx) to the table's tags (while open).
    void OpenIndexFile(const std::string &path);

    // While open: the table, its tags, what was read leniently, its physical fields.
    const DbfTable &Table() const { return m_table; }
    const std::vector<DbfIndexTag> &Tags() const { return m_tags; }
    std::vector<std::string> Warnings() const override;
    std::vector<DbfPhysicalField> PhysicalFields() const;

protected:
    void OpenTable(std::vector<FieldDef> &defs) override;
    void CloseTable() override;
    void ReloadTable() override;
    RecordId PhysicalRecordCount() const override;
    bool IsRecordDeleted(RecordId id) const override;
    bool NaturalOrderIsIdentity() const override { return m_showDeleted; }
    bool NaturalOrderSkipsOnlyDeleted() const override { return true; }
    RecordId FirstDeletedRecord(RecordId from, RecordId to) const override;
    void AddCapabilities(DatasetCapabilities &caps) const override;
    void ReadRecord(RecordId id, RecordBuffer &buf) const override;
    void DecodeField(RecordBuffer &buf, int index) const override;
    bool CanWriteTable() const override { return !m_table.IsReadOnly(); }
    std::string InternalReadOnlyReason() const override { return m_table.readOnlyReason(); }
    void WriteRecord(RecordId id, const RecordBuffer &buf) override;
    RecordId AppendRecord(const RecordBuffer &buf) override;
    void DeleteRecord(RecordId id) override;
    void Flush() override;
    std::vector<IndexDef> TableIndexDefs() const override;
    bool ReadIndexOrder(const IndexDef &def, std::vector<RecordId> &ids) const override;
    std::unique_ptr<ViewSource> IndexOrderSource(const IndexDef &def) const override;

private:
    std::vector<DbfValue> ToDbfValues(const RecordBuffer &buf) const;
    void ReadTags();
    const DbfIndexTag *TagNamed(const std::string &name) const; // ignoring case; nullptr

    std::string m_fileName;
    bool m_exclusive = false;
    int m_defaultCodePage = 1250;
    bool m_showDeleted = false;
    DbfTable m_table;
    std::vector<DbfIndexTag> m_tags;
    std::vector<std::string> m_tagWarnings;
    std::vector<DbfIndexTag> m_singleIndexes; // opened with OpenIndexFile
};

} // namespace vellum::engine
