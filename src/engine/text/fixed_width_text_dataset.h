// TFixedFormatDataSet: a read-only table over a fixed-width text file: each line a record, the
// fields consecutive character ranges of the widths of a schema.
#pragma once

#include "engine/record_dataset.h"
#include "engine/text/text_table_file.h"

#include <string>
#include <vector>

namespace vellum::engine {

// The schema is a list of "name=width" lines; field i covers the characters after the sum of
// the widths before it, for its own width (characters are code points of the decoded text).
// Lines without a positive width are skipped; a width that is not a number is an error naming
// the schema line. A line shorter than the layout leaves the missing fields empty (null), the
// rest of a longer line is ignored; with trimming, leading and trailing blanks are removed.
class TFixedFormatDataSet : public RecordDataset {
public:
    TFixedFormatDataSet();
    ~TFixedFormatDataSet() override;

    std::string DriverName() const override { return "FIXED"; }
    std::string TableName() const override { return m_fileName; }

    void SetFileName(std::string fileName);
    const std::string &FileName() const { return m_fileName; }
    void SetSchema(std::vector<std::string> lines);
    const std::vector<std::string> &Schema() const { return m_schema; }
    void SetTrimSpace(bool on);
    bool TrimSpace() const { return m_trimSpace; }
    void SetCodePage(int codePage);
    int CodePage() const { return m_codePage; }

protected:
    void OpenTable(std::vector<FieldDef> &defs) override;
    void CloseTable() override;
    RecordId PhysicalRecordCount() const override
    {
        return static_cast<RecordId>(m_file.RecordCount());
    }
    bool NaturalOrderIsIdentity() const override { return true; } // read-only: no edits
    void AddCapabilities(DatasetCapabilities &caps) const override { caps.cheapCount = true; }
    void ReadRecord(RecordId id, RecordBuffer &buf) const override;

private:
    void CheckClosed() const;

    std::string m_fileName;
    std::vector<std::string> m_schema;
    bool m_trimSpace = false;
    int m_codePage = kCodePageAuto;
    TextTableFile m_file;
    mutable std::string m_decodeScratch; // a line decoded from the file's code page
    std::vector<int> m_widths;
};

} // namespace vellum::engine
