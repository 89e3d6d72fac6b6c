// Named character change tables kept in their own holder ("charchg.lxh"): the list of names,
// editing a table and applying one to a text.
#pragma once

#include "core/string_holder.h"

#include <string>
#include <utility>
#include <vector>

namespace vellum::core {

inline constexpr const char *kCharChangeFile = "charchg.lxh";
inline constexpr const char *kCharChangeNames = "_CBCharKeyCName";

// Character codes are the codes of the Windows code page of the tables (1250).
class CharChangeTables {
public:
    explicit CharChangeTables(TStringHolder &holder) : m_holder(&holder) {}

    // The listed names, in list order.
    std::vector<std::string> Names() const;
    // The name as listed when one equals `name` ignoring case; otherwise adds it to the list
    // (and rewrites the list section). Returns the listed spelling; "" for a blank name.
    std::string NewName(const std::string &name);
    // Renames the table's section and its list entry; the list section is brought up to
    // date by the next SaveValues.
    void ModifyName(const std::string &oldName, const std::string &newName);
    // Erases the table and its list entry, then saves. Unlisted names do nothing.
    void DeleteName(const std::string &name, const std::string &filePath, bool encrypted);

    // The table's rows as the grid shows them: (from-code, to-code) texts.
    std::vector<std::pair<std::string, std::string>> LoadTable(const std::string &name) const;
    // A grid code normalised: trimmed; blank or not a whole number -> 0; 256 or more -> 255.
    static std::string NormaliseCode(const std::string &code);
    // Rewrites the list, the named table (only rows whose codes are both set and not "0"),
    // and saves the holder to filePath.
    void SaveValues(const std::string &name,
                    const std::vector<std::pair<std::string, std::string>> &rows,
                    const std::string &filePath, bool encrypted);

    // Replaces each character by the to-code of the first line whose from-code equals its
    // code; throws core::Error for a code that is not a number.
    std::string Apply(const std::string &text, const std::string &name) const;

private:
    void WriteNames(const std::vector<std::string> &names);
    TStringHolder *m_holder;
};

} // namespace vellum::core
