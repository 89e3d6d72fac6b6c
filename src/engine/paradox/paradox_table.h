// ParadoxTable: a Paradox table file (.db, versions 3 to 7) read into memory: its header, field
// descriptors, the records in the order of the block chain (key order for keyed tables) and
// the typed values of their fields, blobs from the .mb companion.
#pragma once

#include "engine/paradox/paradox_blob_file.h"
#include "engine/value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::engine {

class CodePage;

// The physical field type codes of Paradox tables, as stored in the field descriptors.
enum class ParadoxType : std::uint8_t {
    Alpha = 0x01,
    Date = 0x02,
    Short = 0x03,
    Long = 0x04,
    Money = 0x05,
    Number = 0x06,
    Logical = 0x09,
    Memo = 0x0C,
    Binary = 0x0D,
    FmtMemo = 0x0E,
    Ole = 0x0F,
    Graphic = 0x10,
    Time = 0x14,
    TimeStamp = 0x15,
    AutoInc = 0x16,
    Bcd = 0x17,
    Bytes = 0x18,
};

struct ParadoxField {
    std::string name;
    ParadoxType type = ParadoxType::Alpha;
    int size = 0;   // bytes in the record (the decimals of a BCD field are in `decimals`)
    int offset = 0; // from the start of the record
    int decimals = 0;
};

struct ParadoxHeader {
    int recordSize = 0;
    int headerSize = 0;
    int fileType = 0; // 0 keyed table, 2 table without key
    int blockSize = 0;
    std::uint32_t recordCount = 0;
    int fileBlocks = 0;
    int firstBlock = 0;
    int keyFields = 0;
    int sortOrder = 0;
    int version = 0; // the version byte: 3 (3.0), 4 (3.5), 5..9 (4.x), 10..11 (5.x), 12 (7.x)
    int codePage = 0;
    std::uint32_t autoIncrement = 0;
    bool encrypted = false;
    std::string tableName;
    std::string sortOrderName;
};

class ParadoxTable {
public:
    // Reads the table and its blob file when a field needs one; throws engine::Error naming
    // the file on anything damaged (bad header, block links that leave the file or loop,
    // records past the end). defaultCodePage is used when the file names none.
    void Open(const std::string &path, int defaultCodePage = 437);
    void Close();

    const std::string &path() const { return m_path; }
    const ParadoxHeader &header() const { return m_header; }
    const std::vector<ParadoxField> &fields() const { return m_fields; }
    int codePage() const { return m_codePage; }
    // The version as users name it: "3.0", "3.5", "4.x", "5.x", "7.x".
    std::string VersionText() const;

    std::uint32_t RecordCount() const { return static_cast<std::uint32_t>(m_records.size()); }
    std::string_view RecordBytes(std::uint32_t index) const
    {
        return std::string_view(m_data).substr(m_records[index], m_header.recordSize);
    }
    // Decodes one field of a record into out (null for an empty field).
    void DecodeValue(std::string_view record, int field, Value &out) const;

private:
    [[noreturn]] void Fail(const std::string &what) const;
    void ReadHeader();
    void WalkBlocks();
    void DecodeBlob(const ParadoxField &f, std::string_view bytes, Value &out) const;

    std::string m_path;
    std::string m_data;
    ParadoxHeader m_header;
    std::vector<ParadoxField> m_fields;
    std::vector<std::uint64_t> m_records; // offsets of the records in m_data
    int m_codePage = 437;
    const CodePage *m_cp = nullptr;
    ParadoxBlobFile m_blobs;
};

// The file beside a table with the same base name and the extension (either case), or ""
// when none exists.
std::string ParadoxSiblingFile(const std::string &tablePath, std::string_view extension);

} // namespace vellum::engine
