// AsciiDataset: the dataset driver of ASCII tables, a .txt data file of fixed-width or
// separated records described by the .sch schema file beside it.
#pragma once

#include "engine/ascii/ascii_record_format.h"
#include "engine/record_dataset.h"
#include "engine/text/text_edit_layer.h"
#include "engine/text/text_table_file.h"

#include <memory>
#include <string>
#include <vector>

namespace vellum::engine {

// Every line of the data file is a record (empty lines are none). Changes are kept in memory
// and written at every Post and Delete outside a batch, or at the end of a batch: records
// that were only appended are added at the end of the file; updates, deletes and inserts
// rewrite the whole file through a temporary file and a rename. A failed write leaves the
// file as it was and keeps the change in memory. A value that cannot be read as its field's
// type raises engine::Error naming the file, the line and the field; records left unchanged
// are written back as they stood.
class AsciiDataset : public RecordDataset {
public:
    AsciiDataset();
    ~AsciiDataset() override;

    std::string DriverName() const override { return "ASCII"; }
    std::string TableName() const override { return m_fileName; }

    // The data file; the schema is the .sch file of the same base name beside it.
    void SetFileName(std::string fileName);
    const std::string &FileName() const { return m_fileName; }

    // Valid while open.
    const AsciiSchema &Schema() const { return m_format->Schema(); }
    const std::string &SchemaFileName() const { return m_schemaFile; }

    // Writes every record anew from its values (blank lines dropped, fixed records padded to
    // their width), through a temporary file and a rename.
    void RewriteFile();

protected:
    void OpenTable(std::vector<FieldDef> &defs) override;
    void CloseTable() override;
    RecordId PhysicalRecordCount() const override { return m_edits.RecordCount(); }
    bool IsRecordDeleted(RecordId id) const override { return m_edits.IsDeleted(id); }
    void NaturalOrder(std::vector<RecordId> &ids) const override { m_edits.NaturalOrder(ids); }
    bool NaturalOrderIsIdentity() const override { return m_edits.OrderIsIdentity(); }
    void AddCapabilities(DatasetCapabilities &caps) const override { caps.cheapCount = true; }
    void ReadRecord(RecordId id, RecordBuffer &buf) const override;
    bool CanWriteTable() const override { return true; }
    void WriteRecord(RecordId id, const RecordBuffer &buf) override;
    RecordId AppendRecord(const RecordBuffer &buf) override;
    RecordId InsertRecord(const RecordBuffer &buf, RecordId before) override;
    void DeleteRecord(RecordId id) override;
    void Flush() override;

private:
    std::string_view Line(RecordId id) const; // UTF-8, decoded when the file needs it
    std::string EncodeRecord(const RecordBuffer &buf) const;
    void AppendToFile(); // the pending appends at the end of the file
    void WriteWholeFile();

    std::string m_fileName;
    std::string m_schemaFile;
    std::unique_ptr<AsciiRecordFormat> m_format;
    TextTableFile m_file;
    TextEditLayer m_edits;                  // record id = line of m_file
    mutable std::string m_decodeScratch;    // a line decoded from the file's code page
    std::vector<RecordId> m_pendingAppends; // appended, not yet written
    bool m_rewrite = false;                 // a change that needs the whole file written
};

} // namespace vellum::engine
