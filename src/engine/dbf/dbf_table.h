// A dBASE or FoxPro table file: memory-mapped reading of records and their typed values,
// appends and updates that write the record before the header count, memos, advisory locks.
#pragma once

#include "engine/dbf/dbf_header.h"
#include "engine/dbf/dbf_memo_file.h"
#include "engine/dbf/dbf_value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::engine {

class CodePage;

// Code of the error about a table that another open holds exclusively (or that is in use
// when an exclusive open is asked for).
inline constexpr int kDbfLockedCode = 10;

struct DbfOpenOptions {
    bool readOnly = true;
    bool exclusive = false; // an advisory lock that keeps every other open out
    // Code page of files whose language driver byte is 0 or unknown.
    int defaultCodePage = 1252;
};

// What a new table's field is made of (Create).
struct DbfFieldSpec {
    std::string name;
    char type = 'C';
    int length = 0; // 0: the type's usual length
    int decimals = 0;
    bool nullable = false; // Visual FoxPro only
    bool binary = false;   // Visual FoxPro C/M: no code page conversion
};

class DbfTable {
public:
    DbfTable();
    ~DbfTable();
    DbfTable(const DbfTable &) = delete;
    DbfTable &operator=(const DbfTable &) = delete;

    // Writes a new empty table (and its memo file when a field needs one) through temporary
    // files renamed over path; throws engine::Error for bad definitions.
    static void Create(const std::string &path, DbfFlavor flavor,
                       const std::vector<DbfFieldSpec> &fields, int codePage);

    void Open(const std::string &path, const DbfOpenOptions &options = {});
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    bool IsReadOnly() const { return m_readOnly; }

    const std::string &path() const { return m_path; }
    const DbfHeader &header() const { return m_header; }
    const std::vector<DbfFieldDescriptor> &fields() const { return m_header.fields; }
    // Indexes (into fields()) of the fields a user sees: every field but _NullFlags.
    const std::vector<int> &visibleFields() const { return m_visible; }
    int FindField(std::string_view name) const; // ignoring case; -1 when missing
    int codePage() const { return m_codePage; }
    const std::vector<std::string> &warnings() const { return m_warnings; }
    // Why a table that was asked to open for writing opened for reading only ("" when it
    // did not): a field of an unknown type, no fields at all.
    const std::string &readOnlyReason() const { return m_readOnlyReason; }
    // Memo pointers that lead past the end of the memo file, one sentence each naming the
    // record and field; those memos read as empty.
    const std::vector<std::string> &memoDamage() const { return m_memoDamage; }
    const DbfMemoFile *memoFile() const { return m_memo.get(); }

    // Records in the file plus appended records not yet written (see SetAppendBuffering).
    std::uint32_t RecordCount() const { return m_recordCount + m_pendingCount; }
    std::string_view RecordBytes(std::uint32_t index) const;
    bool IsDeleted(std::uint32_t index) const { return RecordBytes(index)[0] == '*'; }
    // The first record in [from, to) that carries the deleted mark, or kNoDeletedRecord (one
    // pass over the marks, no decoding).
    static constexpr std::uint32_t kNoDeletedRecord = ~std::uint32_t{0};
    std::uint32_t FirstDeleted(std::uint32_t from, std::uint32_t to) const;

    // Decodes one field of a record's bytes; memo fields are read from the memo file.
    void DecodeValue(std::string_view record, int field, DbfValue &out) const;
    DbfValue Value(std::uint32_t index, int field) const;
    // A memo field's block number (0 when the field holds no memo).
    std::uint32_t MemoBlock(std::string_view record, int field) const;

    // Record bytes of the values (one per field; _NullFlags is computed); memo values are
    // appended to the memo file. Throws engine::Error when a value does not fit its field.
    std::string EncodeRecord(const std::vector<DbfValue> &values, bool deleted = false);
    std::uint32_t AppendRecord(const std::vector<DbfValue> &values);
    void UpdateRecord(std::uint32_t index, const std::vector<DbfValue> &values);
    void SetDeleted(std::uint32_t index, bool deleted);
    // Appends ready record bytes: all records first, then the header count, once.
    void AppendRawRecords(std::string_view records, std::uint32_t count);

    // While on, appended records collect in memory and are written in large blocks (each
    // block before the header count that includes it); FlushAppends writes them now.
    void SetAppendBuffering(bool on);
    void FlushAppends();

    // Clears header byte 28 when set: the production index no longer matches after a write.
    void DetachProductionIndex();
    // Sets header byte 28's production index bit again once the index file is rebuilt.
    void AttachProductionIndex();

private:
    [[noreturn]] void Fail(const std::string &what) const;
    void CheckWritable() const;
    void Map();
    void Unmap();
    void WriteAt(std::uint64_t offset, std::string_view bytes);
    void WriteHeaderCount();
    void EncodeField(const DbfFieldDescriptor &f, const DbfValue &v, char *out,
                     std::string &nullFlags);
    std::string DecodeText(std::string_view bytes) const;
    std::string EncodeText(std::string_view utf8) const;
    void OpenMemo();
    void FindMemoDamage();

    std::string m_path;
    int m_fd = -1;
    bool m_readOnly = true;
    const char *m_map = nullptr;
    std::uint64_t m_mapSize = 0;
    std::uint64_t m_fileSize = 0;
    DbfHeader m_header;
    std::vector<int> m_visible;
    std::uint32_t m_recordCount = 0; // records in the file
    bool m_buffering = false;
    std::string m_pending; // appended records not yet written
    std::uint32_t m_pendingCount = 0;
    int m_codePage = 1252;
    const CodePage *m_cp = nullptr;
    std::unique_ptr<DbfMemoFile> m_memo;
    std::string m_missingMemo; // memo fields without a memo file: why
    std::vector<std::string> m_warnings;
    std::string m_readOnlyReason;
    std::vector<std::string> m_memoDamage;
};

// Companion files of a table that exist beside it: memo, production/structural index.
std::vector<std::string> DbfCompanionFiles(const std::string &tablePath);
// The file with the extension (either case) beside the table, or "" when none exists.
std::string DbfSiblingFile(const std::string &tablePath, std::string_view extension);

} // namespace vellum::engine
