// The ASCII table driver and the operations on the data and schema files of a table.
#include "engine/ascii/ascii_table_driver.h"

#include "engine/ascii/ascii_dataset.h"
#include "engine/ascii/ascii_schema.h"
#include "engine/error.h"
#include "engine/file_io.h"
#include "engine/unicode.h"

#include <filesystem>

namespace vellum::engine {

namespace fs = std::filesystem;

bool IsAsciiTablePath(const std::string &path)
{
    // The extension is compared ignoring case, so ".TXT" counts too.
    if (!EqualsAsciiNoCase(fs::path(path).extension().string(), ".txt"))
        return false;
    const std::string schema = AsciiSchemaPathFor(path);
    if (schema.empty())
        return false;
    // A layout of "name=width" lines (as fixed-width text uses) is no table schema: only a
    // file with FILETYPE or FIELDn keys is.
    std::string text;
    // Only engine::Error is caught here; a file that is read gets the key test below.
    try {
        text = ReadWholeFile(schema);
    } catch (const Error &) {
        return true; // unreadable: opening it reports why
    }
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line = std::string_view(text).substr(pos, end - pos);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        // Only the start of a line is compared, after leading blanks and tabs, so any key
        // beginning with FIELD or FILETYPE in any case is enough.
        if (line.size() >= 5 &&
            (EqualsAsciiNoCase(line.substr(0, 5), "FIELD") ||
             (line.size() >= 8 && EqualsAsciiNoCase(line.substr(0, 8), "FILETYPE"))))
            return true;
        pos = end + 1;
    }
    return false;
}

void CreateAsciiTable(const std::string &path, const std::vector<FieldDef> &fields,
                      const AsciiCreateOptions &options)
{
    if (fields.empty())
        throw Error(kErrGeneral, "ASCII table \"" + path + "\": no fields given");
    // Only the data file is checked for existence before writing.
    if (FileExists(path))
        throw Error(kErrGeneral, "The table " + path + " already exists");
    AsciiSchema schema;
    schema.tableName = fs::path(path).stem().string();
    schema.fixed = options.fixed;
    schema.delimiter = options.delimiter;
    schema.separator = options.separator;
    schema.codePage = options.codePage;
    // Offsets follow one another in the order given, whatever the file type: widths 11 and 255
    // give offsets 0 and 11.
    int offset = 0;
    for (const FieldDef &def : fields) {
        AsciiFieldSpec fieldSpec = AsciiFieldSpecOf(def);
        // Field lines are cut at commas, so a name with a comma or an empty name could not be read
        // back.
        if (fieldSpec.name.empty() || fieldSpec.name.find(',') != std::string::npos)
            throw Error(kErrGeneral, "ASCII table \"" + path + "\": the field name '" +
                                         fieldSpec.name + "' cannot be written in a schema");
        fieldSpec.offset = offset;
        offset += fieldSpec.width;
        schema.fields.push_back(std::move(fieldSpec));
    }
    const std::string schemaPath = NewAsciiSchemaPath(path);
    // Read back what is written, so that a schema this driver could not open is never left.
    ParseAsciiSchema(FormatAsciiSchema(schema), schemaPath, schema.tableName);
    // The charset is left empty, so the text names the code page's charset; the schema is written
    // before the empty data file.
    WriteFileAtomically(schemaPath, FormatAsciiSchema(schema));
    WriteFileAtomically(path, "");
}

void PackAsciiTable(const std::string &path)
{
    AsciiDataset table;
    table.SetFileName(path);
    // Open reads the schema and records, and RewriteFile needs them loaded.
    table.Open();
    table.RewriteFile();
    table.Close();
}

void DeleteAsciiTable(const std::string &path)
{
    const std::string schema = AsciiSchemaPathFor(path);
    std::error_code ec;
    // remove returns false for a file that does not exist, so a missing data file is an error too;
    // the schema is removed only when one was found.
    if (!fs::remove(path, ec) || ec)
        throw Error(kErrGeneral, "Cannot delete file " + path);
    if (!schema.empty() && (!fs::remove(schema, ec) || ec))
        throw Error(kErrGeneral, "Cannot delete file " + schema);
}

std::string RenameAsciiTable(const std::string &path, const std::string &newName)
{
    const fs::path from(path);
    // A name without '/' stays in the same folder: "Orders2" gives folder/Orders2 plus the old
    // extension.
    fs::path to =
        newName.find('/') == std::string::npos ? from.parent_path() / newName : fs::path(newName);
    if (!to.has_extension())
        to += from.extension();
    const std::string schema = AsciiSchemaPathFor(path);
    if (schema.empty())
        throw Error(kErrBadFile, "ASCII table \"" + path + "\" has no schema file");
    const std::string newSchema = NewAsciiSchemaPath(to.string());
    for (const std::string &target : {to.string(), newSchema})
        if (FileExists(target))
            throw Error(kErrGeneral, "The file " + target + " already exists");
    // The section of the old name takes the new one; the rest of the schema stays as written.
    std::string text = ReadWholeFile(schema);
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        // The header test skips leading blanks and tabs; open < end keeps the search within this
        // line.
        const std::size_t open = text.find_first_not_of(" \t", pos);
        if (open < end && text[open] == '[') {
            const std::size_t close = text.find(']', open);
            if (close < end &&
                EqualsNoCase(std::string_view(text).substr(open + 1, close - open - 1),
                             from.stem().string())) {
                // Only the first header matching the old base name, ignoring case, is renamed.
                text.replace(open + 1, close - open - 1, to.stem().string());
                break;
            }
        }
        pos = end + 1;
    }
    // The data file moves first; if the new schema cannot be written, it is moved back and the
    // error is rethrown.
    ReplaceFile(path, to.string());
    try {
        WriteFileAtomically(newSchema, text);
    } catch (...) {
        ReplaceFile(to.string(), path);
        throw;
    }
    std::error_code ec;
    // The old schema is removed last and its error is ignored, so the rename still succeeds if
    // that removal fails.
    fs::remove(schema, ec);
    return to.string();
}

FileTableDriver AsciiFileTableDriver()
{
    FileTableDriver d;
    d.names = {"ASCII"};
    d.extensions = {".txt"};
    d.accepts = IsAsciiTablePath;
    // open only sets the file name; nothing is read until the dataset is opened.
    d.open = [](const std::string &path) -> std::unique_ptr<RecordDataset> {
        auto t = std::make_unique<AsciiDataset>();
        t->SetFileName(path);
        return t;
    };
    d.create = [](const std::string &path, const std::vector<FieldDef> &fields) {
        // create uses the default options: varying, code page 1252, '"' and ','.
        CreateAsciiTable(path, fields);
    };
    d.remove = DeleteAsciiTable;
    return d;
}

} // namespace vellum::engine
