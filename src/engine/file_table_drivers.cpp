// The built-in table file drivers: delimited text files (.csv, .txt with field names on the
// first line), ASCII tables (.txt with a .sch schema).
#include "engine/file_table_drivers.h"

#include "engine/ascii/ascii_table_driver.h"
#include "engine/dbf/dbf_file_table_driver.h"
#include "engine/error.h"
#include "engine/file_io.h"
#include "engine/paradox/paradox_file_table_driver.h"
#include "engine/text/delimited_text_dataset.h"
#include "engine/unicode.h"

#include <cstdio>

namespace vellum::engine {

namespace {

std::string CsvField(const std::string &text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (const char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

FileTableDriver DelimitedDriver()
{
    FileTableDriver d;
    d.names = {"DELIMITED", "CSV"};
    d.extensions = {".csv", ".txt"};
    d.open = [](const std::string &path) -> std::unique_ptr<RecordDataset> {
        auto t = std::make_unique<TSdfDataSet>();
        t->SetFileName(path);
        t->SetDelimiter(',');
        t->SetFirstLineAsSchema(true);
        return t;
    };
    d.create = [](const std::string &path, const std::vector<FieldDef> &fields) {
        std::string header;
        for (std::size_t i = 0; i < fields.size(); ++i)
            header += (i ? "," : "") + CsvField(fields[i].name);
        WriteFileAtomically(path, header + "\r\n");
    };
    return d;
}

} // namespace

FileTableDrivers FileTableDrivers::Standard()
{
    FileTableDrivers drivers;
    drivers.Add(DelimitedDriver());
    drivers.Add(DbfFileTableDriver());
    drivers.Add(ParadoxFileTableDriver());
    drivers.Add(AsciiFileTableDriver());
    return drivers;
}

const FileTableDriver *FileTableDrivers::ForPath(std::string_view path) const
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return nullptr;
    const std::string_view ext = path.substr(dot);
    const FileTableDriver *plain = nullptr;
    for (const FileTableDriver &d : m_drivers)
        for (const std::string &e : d.extensions)
            if (EqualsAsciiNoCase(e, ext)) {
                if (!d.accepts) {
                    if (!plain)
                        plain = &d;
                } else if (d.accepts(std::string(path))) {
                    return &d;
                }
            }
    return plain;
}

const FileTableDriver *FileTableDrivers::ByName(std::string_view name) const
{
    for (const FileTableDriver &d : m_drivers)
        for (const std::string &n : d.names)
            if (EqualsAsciiNoCase(n, name))
                return &d;
    return nullptr;
}

std::vector<std::string> FileTableDrivers::Extensions() const
{
    std::vector<std::string> out;
    for (const FileTableDriver &d : m_drivers)
        out.insert(out.end(), d.extensions.begin(), d.extensions.end());
    return out;
}

} // namespace vellum::engine
