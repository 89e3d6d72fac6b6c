// A fresh temporary folder for one test, removed with its contents at the end.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace vellum::test {

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vellum-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::filesystem::filesystem_error(
                "cannot create a temporary folder", pattern,
                std::error_code(errno, std::generic_category()));
        m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    // The folder itself (no trailing slash) or a name inside it.
    std::string Path(const std::string &name = {}) const
    {
        return name.empty() ? m_path.string() : (m_path / name).string();
    }
    const std::filesystem::path &Dir() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace vellum::test
