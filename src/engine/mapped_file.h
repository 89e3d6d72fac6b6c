// A whole file mapped read-only into memory, so that readers index and decode it in place
// instead of copying it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vellum::engine {

class MappedFile {
public:
    MappedFile() = default;
    explicit MappedFile(const std::string &path) { Open(path); }
    ~MappedFile();
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    // Maps the file (an empty file gives empty bytes); throws engine::Error naming the file
    // when it cannot be opened, is a folder or anything else than a regular file (a pipe or a
    // device), or cannot be mapped.
    void Open(const std::string &path);
    void Close();

    // The file's bytes as they were when mapped. A file replaced by rename stays readable
    // here (the mapping keeps the old file); one truncated in place by another program is not.
    std::string_view Bytes() const { return {m_data, m_size}; }

private:
    const char *m_data = nullptr;
    std::size_t m_size = 0;
    bool m_mapped = false; // m_data is a mapping, else it points into m_copy
    std::string m_copy;
};

} // namespace vellum::engine
