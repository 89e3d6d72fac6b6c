// ParadoxBlobFile: the .mb companion of a Paradox table, holding memos, binary and graphic data
// in single-blob blocks or in blocks shared by up to 64 small blobs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellum::engine {

class ParadoxBlobFile {
public:
    // Reads the whole file; throws engine::Error naming it when it cannot be read.
    void Open(const std::string &path);
    bool IsOpen() const { return m_open; }
    // Starts a blob file that does not exist yet; it is written with the first Flush.
    void Create(const std::string &path);
    // The bytes of an empty blob file (its header block).
    static std::string EmptyFile();
    // Stores a blob in a block of its own (large) or in a shared block (up to 2 KiB) and
    // returns the pointer for the record (offset with the slot index in its low byte). The
    // bytes stay in memory until Flush.
    std::uint32_t Add(std::string_view bytes);
    // Appends the blocks added since the last flush to the file and syncs it.
    void Flush();
    const std::string &path() const { return m_path; }

    // The bytes of the blob that a record's 10-byte pointer names (offset with the slot index
    // in its low byte, length); throws engine::Error naming the file when the pointer leads
    // outside the file or to a block of the wrong kind.
    std::string_view Read(std::uint32_t offset, std::uint32_t length) const;

private:
    [[noreturn]] void Fail(const std::string &what) const;

    std::string m_path;
    std::string m_data;
    std::size_t m_flushed = 0;     // bytes of m_data on disk
    std::size_t m_sharedBlock = 0; // the shared block that takes small blobs, 0 when none
    bool m_open = false;
};

} // namespace vellum::engine
