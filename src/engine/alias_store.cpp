// Reading, writing and resolving database aliases.
#include "engine/alias_store.h"

#include "engine/error.h"
#include "engine/file_io.h"
#include "engine/unicode.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vellum::engine {

namespace {

// Every byte up to ' ', control characters included, counts as blank; the unsigned cast keeps
// bytes of 0x80 and above, such as UTF-8 text, from being stripped.
std::string Trim(std::string_view t)
{
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ')
        t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ')
        t.remove_suffix(1);
    return std::string(t);
}

std::string Upper(std::string_view t)
{
    std::string out(t);
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool EndsWithNoCase(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() &&
           EqualsAsciiNoCase(text.substr(text.size() - tail.size()), tail);
}

// Names must be stored exactly trimmed; a line break would split the [NAME] line that Save writes.
void CheckName(std::string_view name)
{
    if (Trim(name).empty() || Trim(name) != name)
        throw Error(kErrGeneral, "An alias name must not be empty or begin or end with blanks");
    for (const char c : name)
        if (c == '[' || c == ']' || c == '\n' || c == '\r' || c == '\0')
            throw Error(kErrGeneral, "The alias name '" + std::string(name) +
                                         "' must not contain brackets or line breaks");
}

} // namespace

// The first key equal without ASCII case wins; an absent key and an empty value both give "",
// which SetParam keeps consistent by deleting keys set to empty.
std::string Alias::Param(std::string_view key) const
{
    for (const auto &[k, v] : params)
        if (EqualsAsciiNoCase(k, key))
            return v;
    return {};
}

// Keys are trimmed and upper-cased. An empty value removes the key, an existing key keeps its
// position, and a new driver key goes first so Save writes it right after the header.
void Alias::SetParam(std::string_view key, std::string value)
{
    const std::string k = Upper(Trim(key));
    if (k.empty() || k.find('=') != std::string::npos)
        throw Error(kErrGeneral, "Bad alias parameter name '" + std::string(key) + "'");
    if (value.find_first_of("\r\n") != std::string::npos)
        throw Error(kErrGeneral, "An alias parameter must not contain line breaks");
    auto it = std::find_if(params.begin(), params.end(),
                           [&](const auto &p) { return EqualsAsciiNoCase(p.first, k); });
    if (value.empty()) {
        if (it != params.end())
            params.erase(it);
        return;
    }
    if (it != params.end())
        it->second = std::move(value);
    else if (k == kParamDriver)
        params.insert(params.begin(), {k, std::move(value)});
    else
        params.emplace_back(k, std::move(value));
}

// A missing file is an empty store, not an error. Lines end at '\n' and Trim also drops '\r', so
// CR LF files read the same.
AliasStore AliasStore::Load(const std::string &path)
{
    AliasStore store;
    if (!FileExists(path))
        return store;
    const std::string text = ReadWholeFile(path);
    std::size_t pos = 0;
    int lineNo = 0;
    Alias *current = nullptr;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = Trim(std::string_view(text).substr(pos, end - pos));
        pos = end + 1;
        ++lineNo;
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        const auto fail = [&](const std::string &what) {
            throw Error(kErrBadFile, path + ", line " + std::to_string(lineNo) + ": " + what);
        };
        if (line.front() == '[') {
            // "[]" is refused by the size check, but "[ ]" passes and yields an empty name, since
            // Load does not call CheckName.
            if (line.back() != ']' || line.size() < 3)
                fail("a section line must be [NAME]");
            Alias a;
            a.name = Trim(std::string_view(line).substr(1, line.size() - 2));
            store.m_aliases.push_back(std::move(a));
            // current points into m_aliases; push_back may move the elements, but current is reset
            // after every push_back and only the last alias receives parameters.
            current = &store.m_aliases.back();
            continue;
        }
        const std::size_t eq = line.find('=');
        // A key is required, a value may be empty; duplicate keys are stored as they come, so
        // Param later returns the first.
        if (eq == std::string::npos || eq == 0)
            fail("expected KEY=VALUE");
        if (!current)
            fail("a parameter before the first [ALIAS] line");
        current->params.emplace_back(Upper(Trim(std::string_view(line).substr(0, eq))),
                                     Trim(std::string_view(line).substr(eq + 1)));
    }
    return store;
}

void AliasStore::Save(const std::string &path) const
{
    std::string out;
    // Aliases are separated by one blank line and written through WriteFileAtomically; an empty
    // store gives an empty file.
    for (const Alias &a : m_aliases) {
        if (!out.empty())
            out += '\n';
        out += '[' + a.name + "]\n";
        for (const auto &[k, v] : a.params)
            out += k + '=' + v + '\n';
    }
    WriteFileAtomically(path, out);
}

std::vector<std::string> AliasStore::Names() const
{
    std::vector<std::string> names;
    for (const Alias &a : m_aliases)
        names.push_back(a.name);
    // Sorted without case on a copy, so the stored order that Save uses is unchanged.
    std::sort(names.begin(), names.end(), [](const std::string &x, const std::string &y) {
        return CompareTextNoCase(x, y) < 0;
    });
    return names;
}

const Alias *AliasStore::Find(std::string_view name) const
{
    // Returns the first match; the pointer is into m_aliases, and a later Set or Remove may
    // invalidate it.
    for (const Alias &a : m_aliases)
        if (EqualsNoCase(a.name, name))
            return &a;
    return nullptr;
}

void AliasStore::Set(Alias alias)
{
    CheckName(alias.name);
    // Any letter case of the driver is accepted and stored upper-case through SetParam.
    const std::string driver = Upper(alias.Driver());
    if (driver != kDriverStandard && driver != kDriverSqlite && driver != kDriverPostgres)
        throw Error(kErrGeneral, "Unknown alias driver '" + alias.Driver() +
                                     "' (STANDARD, SQLITE or POSTGRESQL)");
    alias.SetParam(kParamDriver, driver);
    // Params pushed into the vector directly bypass SetParam, so line breaks are checked again
    // here.
    for (const auto &[k, v] : alias.params)
        if (v.find_first_of("\r\n") != std::string::npos)
            throw Error(kErrGeneral, "An alias parameter must not contain line breaks");
    // An alias whose name matches without case is replaced in place, keeping its position;
    // otherwise the new one is appended.
    for (Alias &a : m_aliases)
        if (EqualsNoCase(a.name, alias.name)) {
            a = std::move(alias);
            return;
        }
    m_aliases.push_back(std::move(alias));
}

bool AliasStore::Remove(std::string_view name)
{
    const auto it = std::find_if(m_aliases.begin(), m_aliases.end(),
                                 [&](const Alias &a) { return EqualsNoCase(a.name, name); });
    if (it == m_aliases.end())
        return false;
    m_aliases.erase(it);
    return true;
}

// Lookup order: a stored alias, then an existing directory as a STANDARD alias with PATH set to
// it, then an existing .sqlite, .sqlite3 or .db3 file as a SQLITE alias. Filesystem errors go to
// ec and count as not found.
std::optional<Alias> AliasStore::Resolve(std::string_view databaseName) const
{
    if (const Alias *a = Find(databaseName))
        return *a;
    const std::string name(databaseName);
    std::error_code ec;
    if (!name.empty() && std::filesystem::is_directory(name, ec)) {
        Alias a;
        a.name = name;
        a.params = {{std::string(kParamDriver), std::string(kDriverStandard)},
                    {std::string(kParamPath), name}};
        return a;
    }
    if ((EndsWithNoCase(name, ".sqlite") || EndsWithNoCase(name, ".sqlite3") ||
         EndsWithNoCase(name, ".db3")) &&
        std::filesystem::is_regular_file(name, ec)) {
        Alias a;
        a.name = name;
        a.params = {{std::string(kParamDriver), std::string(kDriverSqlite)},
                    {std::string(kParamDatabase), name}};
        return a;
    }
    return std::nullopt;
}

} // namespace vellum::engine
