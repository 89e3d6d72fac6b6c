// Normalising, checking and splitting scanned codes.
#include "core/barcode/bar_code_rules.h"

#include "core/string_helpers.h"
#include "engine/codepage.h"
#include "engine/unicode.h"

#include <algorithm>
#include <cstdio>

namespace vellum::core {

namespace {

// At most n characters from position p (from 1); empty past the end.
std::string Take(std::string_view code, std::size_t n, std::size_t p)
{
    // Positions count from 1, so Take("E12345678X", 8, 2) gives "12345678"; a start past the end
    // gives an empty string.
    return p - 1 < code.size() ? std::string(code.substr(p - 1, n)) : std::string();
}

bool StartsWith(std::string_view code, std::string_view prefix)
{
    return code.substr(0, prefix.size()) == prefix;
}

bool IsControl(char32_t cp)
{
    // Only code points below 32 and DEL count as control characters here.
    return cp < 32 || cp == 127;
}

} // namespace

std::string NormaliseBarCode(std::string_view raw)
{
    std::string code;
    code.reserve(raw.size());
    // NUL, LF and CR are dropped anywhere in the code, not only at its end, before the prefix
    // rules run.
    for (const char c : raw)
        if (c != '\0' && c != '\n' && c != '\r')
            code += c;
    // The order matters: "FF" and "F28" before "F", "A0" before "A".
    if (StartsWith(code, "E") || StartsWith(code, "C"))
        return Take(code, 8, 2);
    if (StartsWith(code, "FF"))
        return Take(code, 8, 3);
    if (StartsWith(code, "B"))
        return Take(code, 8, 2);
    // This rule applies only to a code that is 14 characters long after trimming, e.g.
    // "F28ABCD1234567" becomes "F28ABCD". Any other F28 code falls through to the "F" rule.
    if (StartsWith(code, "F28") && Trim(code).size() == 14)
        return "F28" + Take(code, 4, 4);
    if (StartsWith(code, "A0"))
        return Take(code, 12, 3);
    if (StartsWith(code, "A"))
        return Take(code, 12, 2);
    if (StartsWith(code, "F0"))
        return Take(code, 12, 3);
    if (StartsWith(code, "F"))
        return Take(code, 13, 2);
    return code;
}

const char *BarCodeFaultText(BarCodeFault fault)
{
    switch (fault) {
    case BarCodeFault::None:
        return "";
    case BarCodeFault::Empty:
        return "The code is empty.";
    case BarCodeFault::ControlCharacter:
        return "The code holds control characters.";
    case BarCodeFault::InvalidText:
        return "The code is not valid text.";
    case BarCodeFault::NotInCodePage:
        return "The code holds characters that the table's code page cannot hold.";
    case BarCodeFault::TooLong:
        return "The code is longer than the key fields.";
    }
    return "";
}

BarCodeSplit SplitBarCode(std::string_view code, const std::vector<BarCodeKeyField> &fields,
                          int codePage)
{
    BarCodeSplit split;
    if (code.empty()) {
        split.fault = BarCodeFault::Empty;
        return split;
    }
    // The checks run in this order, so an empty code reports Empty even without fields, and bad
    // UTF-8 is reported before any control character.
    if (!engine::IsValidUtf8(code)) {
        split.fault = BarCodeFault::InvalidText;
        return split;
    }
    // Code page 0 skips the code-page check entirely, and a UTF-8 page skips it for each
    // character.
    const engine::CodePage *page = codePage != 0 ? &engine::CodePage::Get(codePage) : nullptr;
    // The byte offset where each character starts, and one past the last.
    std::vector<std::size_t> starts;
    for (std::size_t pos = 0; pos < code.size();) {
        starts.push_back(pos);
        const char32_t cp = engine::NextCodePoint(code, pos);
        if (IsControl(cp)) {
            split.fault = BarCodeFault::ControlCharacter;
            return split;
        }
        if (page && !page->IsUtf8() && page->ByteOf(cp) < 0) {
            split.fault = BarCodeFault::NotInCodePage;
            return split;
        }
    }
    const std::size_t length = starts.size();
    // The end sentinel makes starts[to] valid when to equals length, so pieces are cut on
    // character boundaries.
    starts.push_back(code.size());

    // A field without a declared size takes the rest; otherwise the sizes bound the code.
    std::size_t capacity = 0;
    // The code is bounded only when there is at least one field and every field has a positive
    // size. For example, sizes 3 and 5 give a capacity of 8, so a 9-character code is TooLong.
    bool bounded = !fields.empty();
    for (const BarCodeKeyField &field : fields) {
        if (field.size <= 0)
            bounded = false;
        capacity += static_cast<std::size_t>(std::max(field.size, 0));
    }
    if (bounded && length > capacity) {
        split.fault = BarCodeFault::TooLong;
        return split;
    }
    std::size_t from = 0; // in characters
    for (const BarCodeKeyField &field : fields) {
        // A lone field takes the whole code whatever its size. A field of size 0 or less takes the
        // rest, leaving empty pieces for the fields after it.
        const bool takesRest = fields.size() == 1 || field.size <= 0;
        const std::size_t to =
            takesRest ? length : std::min(length, from + static_cast<std::size_t>(field.size));
        split.pieces.emplace_back(code.substr(starts[from], starts[to] - starts[from]));
        from = to;
    }
    return split;
}

std::string BarCodeKeyList(const std::vector<BarCodeKeyField> &fields)
{
    std::string keys;
    for (const BarCodeKeyField &field : fields)
        keys += (keys.empty() ? "" : ";") + field.name;
    return keys;
}

std::string BarCodeLogText(std::string_view code)
{
    std::string text;
    for (std::size_t pos = 0; pos < code.size();) {
        const std::size_t start = pos;
        const char32_t cp = engine::NextCodePoint(code, pos);
        // A U+FFFD whose bytes are not its own three-byte encoding is treated as an invalid
        // sequence, while a literal U+FFFD is kept.
        const bool invalid = cp == 0xFFFD && code.substr(start, pos - start) != "\xEF\xBF\xBD";
        if (IsControl(cp) || invalid) {
            char hex[8];
            // Only the character's first byte is shown, e.g. a tab becomes "<0x09>"; the seven
            // characters and the terminator fit in hex.
            std::snprintf(hex, sizeof hex, "<0x%02X>", static_cast<unsigned char>(code[start]));
            text += hex;
        } else {
            text.append(code.substr(start, pos - start));
        }
    }
    return text;
}

} // namespace vellum::core
