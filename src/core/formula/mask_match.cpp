// Matching over decoded, upper-folded code points with the single-star backtracking method.
#include "core/formula/mask_match.h"

#include "engine/unicode.h"

#include <vector>

namespace vellum::core::formula {

namespace {

std::vector<char32_t> Folded(std::string_view text)
{
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();)
        out.push_back(engine::FoldUpper(engine::NextCodePoint(text, pos)));
    return out;
}

// Matches one character against the set starting at mask[i] == '['. Returns the index after
// the set, or 0 when the "[" has no closing "]" (then it is a plain character).
std::size_t MatchSet(const std::vector<char32_t> &mask, std::size_t i, char32_t c, bool &hit)
{
    std::size_t j = i + 1;
    bool negate = false;
    // "!" or "^" only negates in the first place after "["; anywhere else it is a member of the
    // set.
    if (j < mask.size() && (mask[j] == U'!' || mask[j] == U'^')) {
        negate = true;
        ++j;
    }
    bool found = false;
    bool first = true;
    for (; j < mask.size(); ++j) {
        // A "]" in the first member place is a member, not the end, so "[]a]" is the set of "]"
        // and "a".
        if (mask[j] == U']' && !first)
            break;
        first = false;
        // A dash between two characters makes a range, but a dash before "]" is a member: "[a-]"
        // holds "a" and "-". Bounds are folded like the text, so "[a-c]" becomes "A".."C" and
        // matches "b".
        if (j + 2 < mask.size() && mask[j + 1] == U'-' && mask[j + 2] != U']') {
            if (c >= mask[j] && c <= mask[j + 2])
                found = true;
            j += 2;
        } else if (mask[j] == c) {
            found = true;
        }
    }
    // The loop ran to the end of the mask without a closing "]".
    if (j >= mask.size())
        return 0;
    // Negation flips the result: in "[!0-9]" a digit gives found true, so hit is false.
    hit = found != negate;
    return j + 1;
}

} // namespace

// Walks text and mask together over folded code points. On a mismatch it goes back to the position
// after the last star and lets that star take one more text character. A second star replaces the
// first star's backtrack point.
bool MatchesMask(std::string_view textUtf8, std::string_view maskUtf8)
{
    const std::vector<char32_t> text = Folded(textUtf8);
    const std::vector<char32_t> mask = Folded(maskUtf8);
    std::size_t t = 0, m = 0;
    std::size_t starMask = std::string_view::npos, starText = 0;
    while (t < text.size()) {
        if (m < mask.size()) {
            const char32_t mc = mask[m];
            if (mc == U'*') {
                // Remembers where matching resumes after the star and the text position the star
                // has reached so far.
                starMask = ++m;
                starText = t;
                continue;
            }
            if (mc == U'?') {
                ++m;
                ++t;
                continue;
            }
            if (mc == U'[') {
                bool hit = false;
                if (const std::size_t next = MatchSet(mask, m, text[t], hit); next != 0) {
                    if (hit) {
                        m = next;
                        ++t;
                        continue;
                    }
                } else if (text[t] == U'[') {
                    ++m;
                    ++t;
                    continue;
                }
            } else if (mc == text[t]) {
                ++m;
                ++t;
                continue;
            }
        }
        // Example: mask "*b", text "ab". "b" fails against "a", so the star takes "a" and "b" then
        // matches "b".
        if (starMask == std::string_view::npos)
            return false;
        m = starMask;
        t = ++starText;
    }
    // Stars left at the end of the mask match the empty rest, so "ab*" matches "ab".
    while (m < mask.size() && mask[m] == U'*')
        ++m;
    return m == mask.size();
}

} // namespace vellum::core::formula
