// TSdfDataSet: a table over a delimited text file (one record per line, a separator character,
// quotes as CSV uses them), readable and writable.
#pragma once

#include "engine/record_dataset.h"
#include "engine/text/text_edit_layer.h"
#include "engine/text/text_table_file.h"

#include <string>
#include <string_view>
#include <vector>

namespace vellum::engine {

// The separator of a stored setting: the words "tab", "space" and "esc" (any case), otherwise
// the text's first character; an empty text gives the character 0.
char SdfSeparatorFromText(std::string_view text);
// The stored text of a separator: "tab", "space", "esc", the character itself, or empty for none.
std::string SdfSeparatorText(char c);

// Every field is a string field. Its names come from the file's first line (FirstLineAsSchema)
// or from the schema, a list of "name=length" lines; the length of a field is the schema
// length of the same name (or, without one, of the same position, else DefaultFieldSize).
//
// Reading is lenient: a record with fewer fields than the table leaves the rest null, extra
// fields are ignored, a value longer than its field's length is read whole (a written value is
// cut to the length), an empty field reads as null, empty lines are no records, a quote left
// open at the end of the file is an ordinary character, and bytes that are not valid in the
// file's encoding are read as U+FFFD. Empty or repeated names in the header line get usable
// names ("Field2", "NAME_2"); the header line itself is written back as it was. Writing (Post,
// Delete) rewrites the whole file through a temporary file and a rename, at once or at the end of a
// batch; a failed write leaves the old file and keeps the change in memory.
class TSdfDataSet : public RecordDataset {
public:
    TSdfDataSet();
    ~TSdfDataSet() override;

    std::string DriverName() const override { return "SDF"; }
    std::string TableName() const override { return m_fileName; }

    void SetFileName(std::string fileName);
    const std::string &FileName() const { return m_fileName; }
    void SetDelimiter(char delimiter);
    char Delimiter() const { return m_delimiter; }
    // "name=length" lines (a line without "=" names a field of the default length).
    void SetSchema(std::vector<std::string> lines);
    const std::vector<std::string> &Schema() const { return m_schema; }
    void SetFirstLineAsSchema(bool on);
    bool FirstLineAsSchema() const { return m_firstLineAsSchema; }
    // When off, a missing file opens as an empty table and is created by the first write.
    void SetFileMustExist(bool on);
    bool FileMustExist() const { return m_fileMustExist; }
    // kCodePageAuto (default), kCodePageUtf8 or a single-byte code page number.
    void SetCodePage(int codePage);
    int CodePage() const { return m_codePage; }
    void SetDefaultFieldSize(int size);
    int DefaultFieldSize() const { return m_defaultFieldSize; }

    // Writes pending changes now (also done by EndBatch and Close).
    void FlushChanges() { Flush(); }

protected:
    void OpenTable(std::vector<FieldDef> &defs) override;
    void CloseTable() override;
    RecordId PhysicalRecordCount() const override;
    bool IsRecordDeleted(RecordId id) const override { return m_edits.IsDeleted(id); }
    void NaturalOrder(std::vector<RecordId> &ids) const override;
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
    void CheckClosed() const;
    // The line of a record (UTF-8, without line end) as the file is written.
    template <typename Texts> std::string LineOf(const Texts &texts) const;
    std::string LineOf(const RecordBuffer &buf) const;

    std::string m_fileName;
    char m_delimiter = ',';
    std::vector<std::string> m_schema;
    bool m_firstLineAsSchema = true;
    bool m_fileMustExist = true;
    int m_codePage = kCodePageAuto;
    int m_defaultFieldSize = 255;

    TextTableFile m_file;
    std::size_t m_firstRecord = 0;       // 1 when the file's first record is the header
    std::vector<std::string> m_names;    // field names as written in the header
    TextEditLayer m_edits;               // record id = file record - m_firstRecord
    mutable std::string m_decodeScratch; // a record decoded from the file's code page
    bool m_dirty = false;
};

} // namespace vellum::engine
