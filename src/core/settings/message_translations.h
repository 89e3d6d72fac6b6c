// The language's translations of the built-in texts of the libraries under the windows
// (standard button texts, text field menus, dialog labels), read from its message file.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vellum::core {

// The message file is a plain holder file: each section is a translation context (the class
// name under which the library looks a text up), each line a source text, "=", its
// translation. Source texts and translations are trimmed; lines without "=" are skipped.
class MessageTranslations {
public:
    // Replaces the translations by those of the file; false (and none) when the file does not
    // exist. Throws core::Error naming the file when it exists but cannot be read.
    bool Load(const std::string &fileName);
    void Clear() { m_texts.clear(); }

    // The translation of a source text in a context (both compared exactly), or none.
    std::optional<std::string> Translate(std::string_view context,
                                         std::string_view sourceText) const;

    // Every (context, source text) pair with its translation, in sorted order.
    const std::map<std::pair<std::string, std::string>, std::string, std::less<>> &Entries() const
    {
        return m_texts;
    }

private:
    std::map<std::pair<std::string, std::string>, std::string, std::less<>> m_texts;
};

} // namespace vellum::core
