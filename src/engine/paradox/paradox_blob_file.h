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
    const std::string &path() const { return m_path; }

    // The bytes of the blob that a record's 10-byte pointer names (offset with the slot index
    // in its low byte, length); throws engine::Error naming the file when the pointer leads
    // outside the file or to a block of the wrong kind.
    std::string_view Read(std::uint32_t offset, std::uint32_t length) const;

private:
    [[noreturn]] void Fail(const std::string &what) const;

    std::string m_path;
    std::string m_data;
    bool m_open = false;
};

} // namespace vellum::engine
