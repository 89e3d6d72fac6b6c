// Character change tables: list, edit, save and apply.
#include "core/impexp/char_change_tables.h"

#include "core/error.h"
#include "core/string_helpers.h"
#include "engine/codepage.h"
#include "engine/unicode.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace vellum::core {

namespace {

// A code of a stored line: blank counts as 0; anything else must be a whole number.
int ParseCode(const std::string &text)
{
    // The text is trimmed first, so " 65 " parses as 65. The end-pointer test rejects trailing
    // text such as "65a", and errno catches overflow of long.
    std::string t(Trim(text));
    if (t.empty()) {
        return 0;
    }
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(t.c_str(), &end, 10);
    if (*end != '\0' || errno != 0) {
        throw Error("'" + text + "' is not a valid integer value");
    }
    return static_cast<int>(v);
}

// Returns the index of the first name that matches ignoring case, or -1. Callers use that index
// into the same vector.
int FindNoCase(const std::vector<std::string> &names, const std::string &name)
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (engine::EqualsNoCase(names[i], name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

std::vector<std::string> CharChangeTables::Names() const
{
    TStringHolder::Lines names;
    m_holder->ReadSection(kCharChangeNames, names);
    return names;
}

void CharChangeTables::WriteNames(const std::vector<std::string> &names)
{
    // Rewrites the list section by clearing it and then appending each name as a holder line.
    m_holder->ClearSection(kCharChangeNames);
    for (const std::string &n : names) {
        m_holder->Strings().push_back(n);
    }
}

std::string CharChangeTables::NewName(const std::string &name)
{
    if (IsBlank(name)) {
        return "";
    }
    std::vector<std::string> names = Names();
    // A name that differs only in case reuses the listed spelling. For example, "latin" with
    // "Latin" listed returns "Latin" and writes nothing.
    int at = FindNoCase(names, name);
    if (at >= 0) {
        return names[at];
    }
    names.push_back(name);
    WriteNames(names);
    return name;
}

void CharChangeTables::ModifyName(const std::string &oldName, const std::string &newName)
{
    if (IsBlank(newName)) {
        return;
    }
    std::vector<std::string> names = Names();
    int at = FindNoCase(names, oldName);
    if (at < 0) {
        return;
    }
    // Every header line that equals "[oldName]" ignoring case becomes "[newName]".
    for (std::string &line : m_holder->Strings()) {
        if (engine::EqualsNoCase(line, "[" + oldName + "]")) {
            line = "[" + newName + "]";
        }
    }
    // The list entry is a line of the list section: rename it there too.
    std::vector<std::string> renamed = Names();
    int listed = FindNoCase(renamed, oldName);
    if (listed >= 0) {
        renamed[listed] = newName;
        WriteNames(renamed);
    }
}

void CharChangeTables::DeleteName(const std::string &name, const std::string &filePath,
                                  bool encrypted)
{
    std::vector<std::string> names = Names();
    int at = FindNoCase(names, name);
    if (at < 0) {
        return;
    }
    // Erases the section under its listed spelling, which was found ignoring case.
    m_holder->EraseSection(names[at]);
    names.erase(names.begin() + at);
    WriteNames(names);
    // A blank name makes SaveValues skip the table, so this only rewrites the list and saves the
    // file.
    SaveValues("", {}, filePath, encrypted);
}

std::vector<std::pair<std::string, std::string>>
CharChangeTables::LoadTable(const std::string &name) const
{
    TStringHolder::Lines lines;
    m_holder->ReadSection(name, lines);
    std::vector<std::pair<std::string, std::string>> rows;
    for (const std::string &line : lines) {
        // Tokens 0 and 1 of each "from|to" line become the grid's two cells as unparsed text.
        rows.emplace_back(GetToken(line, '|', 0), GetToken(line, '|', 1));
    }
    return rows;
}

std::string CharChangeTables::NormaliseCode(const std::string &code)
{
    std::string t(Trim(code));
    char *end = nullptr;
    errno = 0;
    // Blank or unparsable text becomes 0. Only the upper bound is clamped, so "300" gives "255",
    // "-5" stays "-5" and "abc" gives "0".
    long v = t.empty() ? 0 : std::strtol(t.c_str(), &end, 10);
    if (t.empty() || *end != '\0' || errno != 0) {
        v = 0;
    }
    return std::to_string(std::min(v, 255L));
}

void CharChangeTables::SaveValues(const std::string &name,
                                  const std::vector<std::pair<std::string, std::string>> &rows,
                                  const std::string &filePath, bool encrypted)
{
    // The list section is rewritten from its current contents before the table section is touched.
    WriteNames(Names());
    if (!IsBlank(name)) {
        m_holder->ClearSection(name);
        for (const auto &[from, to] : rows) {
            std::string f(Trim(from));
            std::string t(Trim(to));
            // Rows with either side blank or exactly "0" after trimming are dropped. " 0 " is
            // dropped, but "00" is kept.
            if (!f.empty() && !t.empty() && f != "0" && t != "0") {
                m_holder->Strings().push_back(f + "|" + t);
            }
        }
    }
    m_holder->SaveToFile(filePath, encrypted);
}

std::string CharChangeTables::Apply(const std::string &text, const std::string &name) const
{
    TStringHolder::Lines lines;
    m_holder->ReadSection(name, lines);
    std::vector<std::pair<int, int>> table;
    for (const std::string &line : lines) {
        table.emplace_back(ParseCode(GetToken(line, '|', 0)), ParseCode(GetToken(line, '|', 1)));
    }
    // ASCII code points are their own codes; higher ones are looked up in code page 1250.
    const engine::CodePage &cp = engine::CodePage::Get(1250);
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t start = pos;
        char32_t c = engine::NextCodePoint(text, pos);
        int code = c < 128 ? static_cast<int>(c) : cp.ByteOf(c);
        auto it = std::find_if(table.begin(), table.end(),
                               [&](const auto &p) { return p.first == code; });
        // A negative code from ByteOf, or a code that no line names, leaves the character
        // unchanged.
        if (code < 0 || it == table.end()) {
            // An unchanged character is copied as its original UTF-8 bytes, from start to pos.
            out.append(text, start, pos - start);
        } else {
            // Only the low byte of the to-code is used; for example, to-code 321 gives 321 & 0xFF
            // = 65.
            engine::AppendUtf8(out, cp.CodePointOf(static_cast<unsigned char>(it->second & 0xFF)));
        }
    }
    return out;
}

} // namespace vellum::core
