// CHARSET names of ASCII table schemas to code pages and back.
#include "engine/ascii/ascii_charset.h"

#include "engine/text/text_table_file.h"
#include "engine/unicode.h"

#include <cctype>

namespace vellum::engine {

namespace {

struct CharsetName {
    const char *name;
    int codePage;
};

// Language driver names as schema files write them.
constexpr CharsetName kCharsets[] = {
    {"ascii", 437},
    {"ANSIINTL", 1252},
    {"intl850", 850},
    {"czech", 852},
    {"cyrr", 866},
    {"nordan", 865},
    {"intl", 437},
    {"swedfin", 437},
    {"nordan40", 865},
    {"hun852dc", 852},
    {"polish", 852},
    {"slovene", 852},
    {"turk", 857},
    {"greek", 737},
    {"ansi", 1252},
    {"ansiintl850", 1252},
    {"ansinor4", 1252},
    {"ansispan", 1252},
    {"ansiswfn", 1252},
    {"ansii850", 1252},
    {"ancyrr", 1251},
    {"anczech", 1250},
    {"anhundc", 1250},
    {"anpolish", 1250},
    {"anslovene", 1250},
    {"angreek1", 1253},
    {"anturk", 1254},
    {"oem", 437},
    {"windows", 1252},
    {"utf8", kCodePageUtf8},
    {"utf-8", kCodePageUtf8},
};

// The name without blanks, lower case.
std::string Normalize(std::string_view name)
{
    // Spaces and tabs are dropped and letters lowered, so "ANSI INTL" and "ansiintl" compare
    // equal; both the schema name and each table entry go through this before they are compared.
    std::string out;
    for (const char c : name)
        if (c != ' ' && c != '\t')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// These are the only numbers a digit run may stand for; a run that is not among them is skipped,
// and the search goes on with the next run.
bool IsKnownCodePage(int number)
{
    switch (number) {
    case 437:
    case 737:
    case 775:
    case 850:
    case 852:
    case 855:
    case 857:
    case 860:
    case 861:
    case 862:
    case 863:
    case 864:
    case 865:
    case 866:
    case 869:
    case 874:
    case 1250:
    case 1251:
    case 1252:
    case 1253:
    case 1254:
    case 1255:
    case 1256:
    case 1257:
    case 1258:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<int> AsciiCodePageFromCharset(std::string_view name)
{
    const std::string n = Normalize(name);
    // A name made only of blanks normalizes to "" and counts as unknown.
    if (n.empty())
        return std::nullopt;
    // The table is scanned in order, so when two entries normalize alike the first one wins.
    for (const CharsetName &c : kCharsets)
        if (n == Normalize(c.name))
            return c.codePage;
    // A run of three or four digits that is a code page: "db852hu0", "cp1250", "1250".
    for (std::size_t i = 0; i < n.size();) {
        if (!std::isdigit(static_cast<unsigned char>(n[i]))) {
            ++i;
            continue;
        }
        std::size_t j = i;
        int number = 0;
        while (j < n.size() && std::isdigit(static_cast<unsigned char>(n[j])) && j - i < 6)
            number = number * 10 + (n[j++] - '0');
        if (IsKnownCodePage(number))
            return number;
        // Skipping past the whole run means "dbwinus0" only tries 0, which is not a code page, and
        // so falls through to the "dbwin" prefix check.
        i = j;
    }
    // Windows language drivers ("dbwinus0", "dbwinwe0") are the Western ANSI code page.
    if (n.rfind("dbwin", 0) == 0)
        return 1252;
    return std::nullopt;
}

// Only four code pages get a driver name; any other is written as "CP" + number, e.g. 1250 gives
// "CP1250", which AsciiCodePageFromCharset reads back through its digit scan. The names written
// here for 437, 850, 852 and 1252 each map back to the same number through the table.
std::string AsciiCharsetName(int codePage)
{
    if (codePage == kCodePageUtf8)
        return "UTF-8";
    switch (codePage) {
    case 437:
        return "ascii";
    case 850:
        return "intl850";
    case 852:
        return "hun852dc";
    case 1252:
        return "ANSIINTL";
    default:
        break;
    }
    return "CP" + std::to_string(codePage);
}

} // namespace vellum::engine
