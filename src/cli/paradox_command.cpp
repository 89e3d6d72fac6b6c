// vellum-cli table pack|create|delete on Paradox tables (.db): the dBASE maintenance commands
// hand .db paths over to these.
#include "cli/commands.h"

#include "core/string_helpers.h"
#include "engine/error.h"
#include "engine/paradox/paradox_maintenance.h"
#include "engine/paradox/paradox_table.h"

#include <cctype>
#include <iostream>

namespace vellum::cli {

namespace {

// The field type letters of Paradox tables.
engine::ParadoxType TypeOfLetter(char letter, const std::string &fieldText)
{
    // Letters are case-sensitive. 'I' and 'l' both give Long. Any other letter throws, with the
    // field's own text in the message.
    switch (letter) {
    case 'A':
        return engine::ParadoxType::Alpha;
    case 'N':
        return engine::ParadoxType::Number;
    case '$':
        return engine::ParadoxType::Money;
    case 'D':
        return engine::ParadoxType::Date;
    case 'S':
        return engine::ParadoxType::Short;
    case 'M':
        return engine::ParadoxType::Memo;
    case 'B':
        return engine::ParadoxType::Binary;
    case 'F':
        return engine::ParadoxType::FmtMemo;
    case 'O':
        return engine::ParadoxType::Ole;
    case 'G':
        return engine::ParadoxType::Graphic;
    case 'I':
    case 'l':
        return engine::ParadoxType::Long;
    case 'T':
        return engine::ParadoxType::Time;
    case '@':
        return engine::ParadoxType::TimeStamp;
    case 'L':
        return engine::ParadoxType::Logical;
    case '+':
        return engine::ParadoxType::AutoInc;
    case 'Y':
        return engine::ParadoxType::Bytes;
    case '#':
        return engine::ParadoxType::Bcd;
    default:
        throw engine::Error("Field \"" + fieldText +
                            "\": the type is one of A N $ D S M B F O G I T @ L + Y #");
    }
}

bool IsBlobType(engine::ParadoxType t)
{
    // Only these five types count as blobs. ParseField uses this test to size their in-record
    // part.
    return t == engine::ParadoxType::Memo || t == engine::ParadoxType::Binary ||
           t == engine::ParadoxType::FmtMemo || t == engine::ParadoxType::Ole ||
           t == engine::ParadoxType::Graphic;
}

// NAME:TYPE[*][:SIZE[:DECIMALS]]; a "*" after the type marks a key field. The size of a blob
// is the part kept in the record (1 to 240).
engine::ParadoxField ParseField(const std::string &text, bool &key)
{
    // The text is split on ':' into name, type, then optional size and decimals. The "*" is
    // stripped before the one-letter check, so "Id:I*" passes while "Id:*" fails.
    const std::vector<std::string> parts = core::SplitText(text, ':');
    std::string type = parts.size() > 1 ? parts[1] : "";
    key = !type.empty() && type.back() == '*';
    if (key)
        type.pop_back();
    if (parts.size() < 2 || parts.size() > 4 || type.size() != 1)
        throw engine::Error("Field \"" + text + "\": write NAME:TYPE[*][:SIZE[:DECIMALS]]");
    engine::ParadoxField f;
    f.name = parts[0];
    f.type = TypeOfLetter(type[0], text);
    int size = 0;
    // Non-numeric size or decimals make std::stoi throw, which is reported as a field error naming
    // the whole field text.
    try {
        if (parts.size() > 2)
            size = std::stoi(parts[2]);
        if (parts.size() > 3)
            f.decimals = std::stoi(parts[3]);
    } catch (const std::exception &) {
        throw engine::Error("Field \"" + text + "\": the size and decimals are numbers");
    }
    // Blobs store their size plus 10, with 10 used when no size is given: "Notes:M" gives 20,
    // "Notes:M:30" gives 40. For Bcd a lone third part becomes the decimals ("Price:#:2" gives 2
    // decimals), and size is not assigned here. Every other type takes the size as written.
    if (IsBlobType(f.type))
        f.size = (size > 0 ? size : 10) + 10;
    else if (f.type == engine::ParadoxType::Bcd)
        f.decimals = parts.size() > 3 ? f.decimals : size;
    else
        f.size = size;
    // Checked after sizing, so "Name:A" and "Name:A:0" both fail.
    if (f.type == engine::ParadoxType::Alpha && f.size == 0)
        throw engine::Error("Field \"" + text + "\": an alpha field needs its size");
    return f;
}

int VersionOf(const std::string &type)
{
    // Names must match exactly, with case. Each one maps to the version number passed on to table
    // creation.
    static const std::pair<const char *, int> kNames[] = {
        {"paradox7", 12}, {"paradox5", 10}, {"paradox4", 9}, {"paradox35", 4}, {"paradox3", 3}};
    for (const auto &[name, version] : kNames)
        if (type == name)
            return version;
    throw engine::Error("Unknown Paradox table type \"" + type +
                        "\" (paradox7, paradox5, paradox4, paradox35, paradox3)");
}

} // namespace

bool IsParadoxTablePath(const std::string &path)
{
    // Tests for a case-insensitive ".db" suffix: "Data.DB" is a Paradox path, and any path under
    // three characters is not.
    if (path.size() < 3)
        return false;
    std::string ext = path.substr(path.size() - 3);
    for (auto &c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".db";
}

void PackParadoxTableCommand(const std::string &path)
{
    engine::PackParadoxTable(path);
    std::cout << "Pack PARADOX table is succesful!\n";
}

void CreateParadoxTableCommand(const std::string &path, const std::vector<std::string> &fieldTexts,
                               const std::string &like, const std::string &type, int codePage,
                               int blockSize)
{
    engine::ParadoxCreateOptions options;
    // Without a type the version is 12, and the block size follows it: 4096 for 12 and above, 2048
    // below.
    options.version = type.empty() ? 12 : VersionOf(type);
    options.codePage = codePage;
    options.blockSize = blockSize > 0 ? blockSize : (options.version >= 12 ? 4096 : 2048);
    std::vector<engine::ParadoxField> fields;
    bool keysEnded = false;
    // With a like-table, its fields are copied first. Its key count is kept only when its header's
    // file type is 0. keysEnded is set, so no field added after the copied ones may be a key.
    // Unless given on the command line, version and block size come from the source. The source's
    // code page wins whenever it is above 0.
    if (!like.empty()) {
        engine::ParadoxTable source;
        source.Open(like);
        fields = source.fields();
        options.keyFields = source.header().fileType == 0 ? source.header().keyFields : 0;
        keysEnded = true;
        if (type.empty())
            options.version = source.header().version;
        if (blockSize <= 0)
            options.blockSize = source.header().blockSize;
        if (source.codePage() > 0)
            options.codePage = source.codePage();
    }
    // Key fields must lead. "Id:I*" then "Name:A:20" gives one key field. "Name:A:20" then "Id:I*"
    // throws, because the first non-key field ended the keys.
    for (const std::string &fieldText : fieldTexts) {
        bool key = false;
        fields.push_back(ParseField(fieldText, key));
        if (key && keysEnded)
            throw engine::Error("Field \"" + fieldText + "\": key fields come first");
        if (key)
            ++options.keyFields;
        else
            keysEnded = true;
    }
    engine::CreateParadoxTable(path, fields, options);
    // The clone message is printed only when a like-table was given; a plain create prints
    // nothing.
    if (!like.empty())
        std::cout << "Table clone is done!\n";
}

void DeleteParadoxTableCommand(const std::string &path)
{
    engine::DeleteParadoxTable(path);
    std::cout << "Table is succesfully deleted!\n";
}

} // namespace vellum::cli
