// The find dialog's history of search texts.
#include "core/script/search_history.h"

#include <algorithm>

namespace vellum::core::script {

void PushSearchText(std::vector<std::string> &history, const std::string &text, std::size_t limit)
{
    if (text.empty())
        return;
    history.erase(std::remove(history.begin(), history.end(), text), history.end());
    history.insert(history.begin(), text);
    if (history.size() > limit)
        history.resize(limit);
}

} // namespace vellum::core::script
