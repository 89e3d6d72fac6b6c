// A fresh temporary folder per test, removed afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>

namespace vellum::core::test {

class TempFolder {
public:
    TempFolder()
    {
        m_path = std::filesystem::temp_directory_path() /
                 ("vellum_shell_" + std::to_string(::getpid()) + "_" + std::to_string(s_next++));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    std::string Path(const std::string &name = {}) const
    {
        return (m_path / name).string() + (name.empty() ? "/" : "");
    }

private:
    static inline int s_next = 0;
    std::filesystem::path m_path;
};

} // namespace vellum::core::test
