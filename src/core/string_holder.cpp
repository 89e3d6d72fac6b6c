// Section and key operations over the line list, and the plain/encrypted file forms.
#include "core/string_holder.h"

#include "core/error.h"
#include "core/holder_cipher.h"
#include "core/string_helpers.h"
#include "engine/codepage.h"
#include "engine/error.h"
#include "engine/file_io.h"
#include "engine/unicode.h"

#include <stdexcept>

namespace vellum::core {

namespace {

bool IsHeader(const std::string &line)
{
    // Any line that starts with '[' is a header, whether or not it ends with ']'.
    return !line.empty() && line[0] == '[';
}

// For a key line (not a header, contains '='): the trimmed key and value.
bool SplitKeyLine(const std::string &line, std::string_view &key, std::string_view &value)
{
    if (IsHeader(line))
        return false;
    // Only the first '=' splits the line, so "Q = a=b" gives key "Q" and value "a=b", both
    // trimmed.
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    const std::string_view view(line);
    key = Trim(view.substr(0, eq));
    value = Trim(view.substr(eq + 1));
    return true;
}

// A key line whose key matches and whose value is not empty (empty values count as absent).
bool MatchesKey(const std::string &line, const std::string &key, std::string_view &value)
{
    std::string_view lineKey;
    // A line such as "Key =" never matches, so readers fall back to their default value.
    return SplitKeyLine(line, lineKey, value) && !value.empty() &&
           engine::EqualsAsciiNoCase(lineKey, key);
}

std::string KeyLine(const std::string &key, const std::string &value)
{
    // Keys are written as "key = value"; readers trim both parts, so these spaces never reach the
    // value.
    return key + " = " + value;
}

} // namespace

int TStringHolder::FindSection(const std::string &section) const
{
    const std::string header = "[" + section + "]";
    // Returns the first header that EqualsNoCase finds equal to "[section]"; -1 means the section
    // is missing.
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (IsHeader(m_lines[i]) && engine::EqualsNoCase(m_lines[i], header))
            return static_cast<int>(i);
    return -1;
}

void TStringHolder::Changed()
{
    // Each write that calls Changed notifies OnStringsWrite when it is set.
    if (OnStringsWrite)
        OnStringsWrite(*this);
}

void TStringHolder::ReadSection(const std::string &section, Lines &target) const
{
    target.clear();
    const int header = FindSection(section);
    if (header < 0)
        return;
    for (std::size_t i = header + 1; i < m_lines.size(); ++i) {
        // A section ends at its first empty line or at the next header, so lines after a blank
        // line are not read as its content.
        if (m_lines[i].empty() || IsHeader(m_lines[i]))
            break;
        target.push_back(m_lines[i]);
    }
}

std::string TStringHolder::ReadString(const std::string &section, const std::string &key,
                                      const std::string &defaultValue) const
{
    const int header = FindSection(section);
    // A missing section, a missing key or a key with an empty value gives defaultValue; the first
    // matching line in the section wins.
    if (header < 0)
        return defaultValue;
    for (std::size_t i = header + 1; i < m_lines.size(); ++i) {
        const std::string &line = m_lines[i];
        if (line.empty() || IsHeader(line))
            break;
        std::string_view value;
        if (MatchesKey(line, key, value))
            return std::string(value);
    }
    return defaultValue;
}

void TStringHolder::WriteString(const std::string &section, const std::string &key,
                                const std::string &value)
{
    const int header = FindSection(section);
    // WriteString never creates a section; without a header it does nothing.
    if (header < 0)
        return;
    for (std::size_t i = header + 1; i < m_lines.size(); ++i) {
        std::string_view existing;
        if (MatchesKey(m_lines[i], key, existing)) {
            m_lines[i] = KeyLine(key, value);
            Changed();
            return;
        }
        // When nothing matched before the next header, the new line goes just above that header,
        // at the end of this section.
        if (IsHeader(m_lines[i])) {
            m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(i), KeyLine(key, value));
            Changed();
            return;
        }
    }
    // Reached only when the section is the last one, so the key is appended at the end of the
    // list.
    m_lines.push_back(KeyLine(key, value));
    Changed();
}

void TStringHolder::EraseSection(const std::string &section)
{
    const int header = FindSection(section);
    if (header >= 0) {
        std::size_t end = header + 1;
        // Everything up to the next header is removed, empty lines included.
        while (end < m_lines.size() && !IsHeader(m_lines[end]))
            ++end;
        m_lines.erase(m_lines.begin() + header, m_lines.begin() + static_cast<std::ptrdiff_t>(end));
    }
    // Changed runs even when the section was missing.
    Changed();
}

void TStringHolder::ClearSection(const std::string &section)
{
    EraseSection(section);
    // The emptied section is always re-added at the end of the list, wherever it stood before.
    m_lines.push_back("[" + section + "]");
}

std::string TStringHolder::GetField(int lineIndex, int fieldIndex) const
{
    if (lineIndex < 0 || static_cast<std::size_t>(lineIndex) >= m_lines.size())
        return {};
    // Fields are split at SeparateChar; a line index out of range gives an empty field instead of
    // throwing.
    return GetToken(m_lines[lineIndex], SeparateChar, fieldIndex);
}

void TStringHolder::SetField(int lineIndex, int fieldIndex, const std::string &value)
{
    if (lineIndex < 0 || static_cast<std::size_t>(lineIndex) >= m_lines.size())
        throw std::out_of_range("List index out of bounds (" + std::to_string(lineIndex) + ")");
    std::string line;
    // The line is rebuilt from the fields before fieldIndex (empty ones where the line is
    // shorter), then the new value, then the following fields. With ';' as separator, setting
    // field 1 of "a;b;c" to "x" gives "a;x;c".
    for (int f = 0; f < fieldIndex; ++f) {
        line += GetField(lineIndex, f);
        line += SeparateChar;
    }
    line += value;
    line += SeparateChar;
    for (int f = fieldIndex + 1;; ++f) {
        const std::string field = GetField(lineIndex, f);
        if (field.empty())
            break;
        line += field;
        line += SeparateChar;
    }
    // Removes the separator added after the last field.
    line.pop_back();
    m_lines[lineIndex] = std::move(line);
    Changed();
}

void TStringHolder::GetSections(Lines &target) const
{
    target.clear();
    // The first and last characters are stripped, so "[Main]" gives "Main".
    for (const std::string &line : m_lines)
        if (IsHeader(line))
            target.push_back(line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string());
}

std::string TStringHolder::Text() const
{
    std::string text;
    for (const std::string &line : m_lines) {
        text += line;
        // Every line ends with CR LF, the last one included.
        text += "\r\n";
    }
    return text;
}

void TStringHolder::SetText(std::string_view text)
{
    const std::size_t nul = text.find('\0');
    // Everything after a NUL byte is dropped before decoding.
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    std::string decoded;
    // Text that is not valid UTF-8 goes through AnsiToUtf8, so the stored lines are UTF-8 either
    // way.
    if (!engine::IsValidUtf8(text)) {
        decoded = engine::AnsiToUtf8(text);
        text = decoded;
    }
    m_lines.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        m_lines.emplace_back(text.substr(start, end - start));
        // CR LF counts as a single break, and a text ending in a break gives no trailing empty
        // line.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
}

bool TStringHolder::LoadFromFile(const std::string &fileName, bool encrypted)
{
    // Uses HolderFileKey as the key.
    return LoadFromFile(fileName, encrypted, HolderFileKey());
}

bool TStringHolder::LoadFromFile(const std::string &fileName, bool encrypted,
                                 const std::string &keyText)
{
    // A missing file returns false before the lines are touched.
    if (!engine::FileExists(fileName))
        return false;
    std::string bytes;
    try {
        bytes = engine::ReadWholeFile(fileName);
    } catch (const engine::Error &e) {
        // Read errors from the engine are rethrown as core::Error with the same message.
        throw Error(e.what());
    }
    // Decryption works on the raw file bytes, before SetText cuts at NUL and checks UTF-8.
    if (encrypted)
        bytes = DecryptHolderBytes(bytes, keyText);
    SetText(bytes);
    return true;
}

bool TStringHolder::SaveToFile(const std::string &fileName, bool encrypted) const
{
    return SaveToFile(fileName, encrypted, HolderFileKey());
}

bool TStringHolder::SaveToFile(const std::string &fileName, bool encrypted,
                               const std::string &keyText) const
{
    std::string bytes = Text();
    // Encryption covers the CR LF text produced by Text().
    if (encrypted)
        bytes = EncryptHolderBytes(bytes, keyText);
    try {
        engine::WriteFileAtomically(fileName, bytes);
    } catch (const engine::Error &e) {
        throw Error(e.what());
    }
    // The result is whether the file exists after the write; a failed write has already thrown.
    return engine::FileExists(fileName);
}

} // namespace vellum::core
