// One left-to-right pass with a stack of open wrappers, each counting its own parentheses.
// Insertions are collected per position of the source text and joined at the end, which
// keeps the pass linear; insertions at one position keep the order in which they were made.
#include "core/formula/argument_wrapping.h"

#include <vector>

namespace vellum::core::formula {

std::string WrapArguments(std::string_view formula)
{
    if (formula.find(',') == std::string_view::npos)
        return std::string(formula);
    const std::size_t n = formula.size();
    std::vector<std::string> before(n + 1); // text inserted in front of each source position
    std::vector<int> wrappers;              // parenthesis counters of the open wrappers
    std::vector<std::size_t> openParens;    // positions of the unmatched "(" so far
    bool quoted = false;
    bool inSet = false;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = formula[i];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (inSet) {
            inSet = c != ']';
            continue;
        }
        switch (c) {
        case '[':
            inSet = true;
            break;
        case '(':
            openParens.push_back(i);
            if (!wrappers.empty())
                ++wrappers.back();
            break;
        case ')':
            while (!wrappers.empty() && --wrappers.back() < 0) {
                before[i] += ')';
                wrappers.pop_back();
            }
            if (!openParens.empty())
                openParens.pop_back();
            break;
        case ',':
            before[i] += ')';
            if (!wrappers.empty() && wrappers.back() == 0) {
                wrappers.pop_back();
            } else if (!openParens.empty()) {
                before[openParens.back()] += '(';
            }
            before[i + 1] += '(';
            wrappers.push_back(0);
            break;
        default:
            break;
        }
    }
    std::string out;
    out.reserve(n + n / 2);
    for (std::size_t i = 0; i <= n; ++i) {
        out += before[i];
        if (i < n)
            out += formula[i];
    }
    return out;
}

} // namespace vellum::core::formula
