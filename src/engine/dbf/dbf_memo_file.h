// Memo files beside a table: .dbt of dBASE III (blocks ended by 0x1A), .dbt of dBASE IV/7
// (blocks with a length header) and .fpt of FoxPro (big-endian block headers).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellum::engine {

enum class DbfMemoKind : std::uint8_t { DBase3, DBase4, FoxPro };

class DbfMemoFile {
public:
    DbfMemoFile() = default;
    ~DbfMemoFile();
    DbfMemoFile(const DbfMemoFile &) = delete;
    DbfMemoFile &operator=(const DbfMemoFile &) = delete;

    // Creates an empty memo file (header only) at path, replacing any file there.
    static void Create(const std::string &path, DbfMemoKind kind, int blockSize = 0);
    // The memo file of a table that exists beside it (extension in either case), or "".
    static std::string FindFor(const std::string &tablePath, DbfMemoKind kind);
    static std::string DefaultPathFor(const std::string &tablePath, DbfMemoKind kind);

    void Open(const std::string &path, DbfMemoKind kind, bool writable);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    const std::string &path() const { return m_path; }
    DbfMemoKind kind() const { return m_kind; }
    int blockSize() const { return m_blockSize; }

    // The memo that starts at block (block 0 and blocks inside the header mean none); isText
    // tells a FoxPro text memo from a picture/binary one. Throws engine::Error naming the
    // file when the block lies past the end of the file.
    std::string Read(std::uint32_t block, bool *isText = nullptr) const;
    // Whether a memo pointer leads past the end of the file (block 0 and blocks inside the
    // header mean none and are not past it).
    bool IsPastEnd(std::uint32_t block) const;
    // Appends a memo after the last used block and returns its first block.
    std::uint32_t Append(std::string_view data, bool isText = true);

private:
    [[noreturn]] void Fail(const std::string &what) const;
    void ReadAt(std::uint64_t offset, char *out, std::size_t size) const;
    void WriteAt(std::uint64_t offset, std::string_view bytes);

    int m_fd = -1;
    bool m_writable = false;
    std::string m_path;
    DbfMemoKind m_kind = DbfMemoKind::DBase3;
    int m_blockSize = 512;
    std::uint64_t m_fileSize = 0;
    std::uint32_t m_nextFree = 1;
};

} // namespace vellum::engine
