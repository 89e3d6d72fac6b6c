// Loading and looking up the language's message translations.
#include "core/settings/message_translations.h"

#include "core/string_helpers.h"
#include "core/string_holder.h"

namespace vellum::core {

// The map is cleared first, so a missing file leaves no translations. A line is split at its first
// "=", so a translation may itself hold "=". Lines before the first "[...]" header are skipped,
// and a repeated source text in the same context keeps its last translation.
bool MessageTranslations::Load(const std::string &fileName)
{
    m_texts.clear();
    TStringHolder holder;
    if (!holder.LoadFromFile(fileName, false))
        return false;
    std::string context;
    for (const std::string &line : holder.Strings()) {
        const std::string_view text = Trim(line);
        if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
            // The context is the text between the brackets, kept exactly and not trimmed further.
            context = std::string(text.substr(1, text.size() - 2));
            continue;
        }
        const auto eq = text.find('=');
        if (eq == std::string_view::npos || context.empty())
            continue;
        const std::string source(Trim(text.substr(0, eq)));
        if (!source.empty())
            m_texts[{context, source}] = std::string(Trim(text.substr(eq + 1)));
    }
    return true;
}

std::optional<std::string> MessageTranslations::Translate(std::string_view context,
                                                          std::string_view sourceText) const
{
    // Both views are copied into a pair of strings to form the search key.
    const auto it = m_texts.find(std::pair<std::string, std::string>(context, sourceText));
    if (it == m_texts.end())
        return std::nullopt;
    return it->second;
}

} // namespace vellum::core
