// TStringHolder: an ordered list of lines read and written as INI-like sections and as
// separator-split fields; saved as plain or encrypted text files.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vellum::core {

class TStringHolder {
public:
    using Lines = std::vector<std::string>;

    TStringHolder() = default;

    Lines &Strings() { return m_lines; }
    const Lines &Strings() const { return m_lines; }
    void SetStrings(const Lines &lines) { m_lines = lines; }

    // Separator of GetField/SetField; NUL unless the owner sets one.
    char SeparateChar = '\0';

    // Fired after a change made through the holder's own operations.
    std::function<void(TStringHolder &)> OnStringsWrite;

    void ReadSection(const std::string &section, Lines &target) const;
    std::string ReadString(const std::string &section, const std::string &key,
                           const std::string &defaultValue) const;
    void WriteString(const std::string &section, const std::string &key, const std::string &value);
    void EraseSection(const std::string &section);
    void ClearSection(const std::string &section);
    std::string GetField(int lineIndex, int fieldIndex) const;
    void SetField(int lineIndex, int fieldIndex, const std::string &value);
    void GetSections(Lines &target) const;
    bool SectionExists(const std::string &section) const { return FindSection(section) >= 0; }

    // Loads the file; false (lines untouched) when it does not exist. Throws core::Error
    // naming the file when it exists but cannot be read. The key text defaults to the
    // HolderFileKey setting.
    bool LoadFromFile(const std::string &fileName, bool encrypted);
    bool LoadFromFile(const std::string &fileName, bool encrypted, const std::string &keyText);
    // Replaces the file through a temporary file; throws core::Error naming the file on
    // failure (the old file stays whole). Returns whether the file exists afterwards.
    bool SaveToFile(const std::string &fileName, bool encrypted) const;
    bool SaveToFile(const std::string &fileName, bool encrypted, const std::string &keyText) const;

    // The plain file form of the lines (CR LF after every line), and its inverse.
    std::string Text() const;
    void SetText(std::string_view text);

private:
    // Index of the section's header line, or -1.
    int FindSection(const std::string &section) const;
    void Changed();

    Lines m_lines;
};

} // namespace vellum::core
