// The search texts that the editor's find dialog offers again: the newest first, each once,
// at most ten.
#pragma once

#include <string>
#include <vector>

namespace vellum::core::script {

constexpr std::size_t kSearchHistorySize = 10;

// Puts the text at the top of the history (moving it there when present) and drops the
// oldest beyond the limit; an empty text leaves the history unchanged.
void PushSearchText(std::vector<std::string> &history, const std::string &text,
                    std::size_t limit = kSearchHistorySize);

} // namespace vellum::core::script
