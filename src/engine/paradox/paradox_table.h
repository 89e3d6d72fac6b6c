// ParadoxTable: a Paradox table file (.db, versions 3 to 7) held in memory: its header, field
// descriptors, the records in the order of the block chain (key order for keyed tables), the
// typed values of their fields and blobs from the .mb companion; records are added, changed
// and removed in key order and written back block by block.
#pragma once

#include "engine/paradox/paradox_blob_file.h"
#include "engine/value.h"

#include <cstdint>
#include <memory>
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

// Fixed bytes in the record of each type; 0 for types whose size the descriptor gives.
int ParadoxFixedSize(ParadoxType t);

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

inline constexpr std::uint32_t kParadoxNoRecord = ~std::uint32_t{0};

class ParadoxTable {
public:
    ParadoxTable();
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable &) = delete;
    ParadoxTable &operator=(const ParadoxTable &) = delete;

    // Reads the table and its blob file when a field needs one; throws engine::Error naming
    // the file on anything damaged (bad header, block links that leave the file or loop,
    // records past the end). defaultCodePage is used when the file names none. A writable
    // table keeps its file open for writing.
    void Open(const std::string &path, int defaultCodePage = 437, bool writable = false);
    void Close();

    const std::string &path() const { return m_path; }
    const ParadoxHeader &header() const { return m_header; }
    const std::vector<ParadoxField> &fields() const { return m_fields; }
    int codePage() const { return m_codePage; }
    // The version as users name it: "3.0", "3.5", "4.x", "5.x", "7.x".
    std::string VersionText() const;

    // Record ids: the records in block chain order at open, new records after them. An id
    // stays with its record until the table is closed; a removed record's id is dead.
    std::uint32_t RecordCount() const { return static_cast<std::uint32_t>(m_records.size()); }
    std::uint32_t LiveCount() const { return m_liveCount; }
    bool IsLive(std::uint32_t id) const { return m_records[id] != kGone; }
    std::string_view RecordBytes(std::uint32_t id) const
    {
        return std::string_view(m_data).substr(m_records[id], m_header.recordSize);
    }
    // Whether the chain order is every record by id (as after reading the file, until a
    // change moves records between blocks).
    bool ChainIsIdentity() const;
    // The live records in the order of the block chain (key order for keyed tables).
    void ChainOrder(std::vector<std::uint32_t> &ids) const;
    // Decodes one field of a record into out (null for an empty field).
    void DecodeValue(std::string_view record, int field, Value &out) const;

    // ---- Writing (the table must be open writable) -------------------------------------
    bool IsWritable() const { return m_fd >= 0; }
    // Why a table opened for writing is read only ("" when it is not): its blob file is
    // missing, so blobs past the record's leader read as empty and must not be replaced.
    const std::string &readOnlyReason() const { return m_readOnlyReason; }
    // Damage that did not stop reading (the missing blob file), one sentence each.
    const std::vector<std::string> &warnings() const { return m_warnings; }
    bool IsKeyed() const { return m_header.fileType == 0 && m_header.keyFields > 0; }
    // Record bytes of values given per field (null: empty field); blobs go to the .mb file
    // (or inline when they fit the field's leader). Auto increment fields left null take the
    // next number when the record is added. With the id of the record being changed, blobs
    // whose value stays the same keep their place in the .mb file.
    std::string EncodeRecord(const std::vector<Value> &values,
                             std::uint32_t previous = kParadoxNoRecord);
    // Adds a record in key order (at the end of an unkeyed table); returns its id. A record
    // whose key is already in the table raises a key violation and changes nothing.
    std::uint32_t Add(std::string record);
    // Replaces a record; a changed key moves it to its place (key violation as for Add).
    void Update(std::uint32_t id, std::string record);
    void Remove(std::uint32_t id);
    // The bytes of a record of another table with the same fields, its blobs copied into
    // this table's blob file.
    std::string AdoptRecord(const ParadoxTable &from, std::uint32_t id);
    // The id of the record with the same primary key, or kParadoxNoRecord.
    std::uint32_t FindKey(std::string_view record) const;
    // Writes the changed blocks to disk: blobs first, then new and changed data blocks, then
    // the header, so that an interruption leaves a table that reads. Rebuilds the .px of a
    // keyed table and marks secondary indexes out of date.
    void Flush();
    bool IsDirty() const { return m_headerDirty; }

    // Compares the primary keys of two records (bytes of the key fields in key order).
    int CompareKeys(std::string_view a, std::string_view b) const;
    // The data blocks in chain order and the ids of each block's records in slot order.
    const std::vector<int> &Chain() const { return m_chain; }
    const std::vector<std::uint32_t> &BlockIds(int block) const
    {
        return m_blockIds[static_cast<std::size_t>(block)];
    }

private:
    static constexpr std::uint64_t kGone = ~std::uint64_t{0};

    [[noreturn]] void Fail(const std::string &what) const;
    void OpenData(int defaultCodePage);
    void ReadHeader();
    void WalkBlocks();
    bool Locate(std::string_view record, std::size_t &chainIndex, std::size_t &slot) const;
    void AssignAutoIncrement(std::string &record, bool adding);
    void DecodeBlob(const ParadoxField &f, std::string_view bytes, Value &out) const;
    void EncodeBlob(const ParadoxField &f, const Value &v, char *out);

    std::size_t BlockStart(int block) const
    {
        return static_cast<std::size_t>(m_header.headerSize) +
               static_cast<std::size_t>(block - 1) * m_header.blockSize;
    }
    int RecordsPerBlock() const { return (m_header.blockSize - 6) / m_header.recordSize; }
    int BlockOf(std::uint64_t offset) const
    {
        return static_cast<int>((offset - m_header.headerSize) / m_header.blockSize) + 1;
    }
    void CheckWritable() const;
    void Place(std::uint32_t id, std::string_view record);
    void Unplace(std::uint32_t id);
    void StoreBlock(int block, const std::vector<std::uint32_t> &ids, const std::string &bytes);
    void SetLinks(int block, int next, int prev);
    int NewBlock();
    void MarkDirty(int block);
    void SetHeaderFields();
    void WriteAt(std::size_t offset, std::string_view bytes, const std::string &what);
    void MarkSecondaryIndexesStale();

    std::string m_path;
    std::string m_data;
    ParadoxHeader m_header;
    std::vector<ParadoxField> m_fields;
    std::vector<std::uint64_t> m_records; // per id: offset of the record in m_data, or kGone
    std::uint32_t m_liveCount = 0;
    std::vector<int> m_chain;                           // block numbers in chain order
    std::vector<std::vector<std::uint32_t>> m_blockIds; // per block number: ids in slot order
    std::vector<int> m_freeBlocks;                      // blocks of the file outside the chain
    std::vector<int> m_leftBlocks; // left the chain since the last flush: the file still links
                                   // to them, so they are reused only after it
    std::vector<int> m_dirtyBlocks;
    std::vector<int> m_newBlocks; // taken since the last flush: nothing on disk links to them
    std::vector<bool> m_isDirty;
    std::size_t m_fileSize = 0; // bytes on disk
    bool m_headerDirty = false;
    bool m_indexesMarked = false;
    bool m_asciiOrder = true;
    int m_fd = -1;
    int m_codePage = 437;
    const CodePage *m_cp = nullptr;
    ParadoxBlobFile m_blobs;
    std::string m_readOnlyReason;
    std::vector<std::string> m_warnings;
};

// The file beside a table with the same base name and the extension (either case), or ""
// when none exists.
std::string ParadoxSiblingFile(const std::string &tablePath, std::string_view extension);

} // namespace vellum::engine
