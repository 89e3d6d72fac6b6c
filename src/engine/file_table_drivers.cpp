// The built-in table file drivers: delimited text files (.csv, .txt with field names on the
// first line; .tab, .tsv separated by TAB), fixed-width text (by name), dBASE and FoxPro
// (.dbf), Paradox (.db), ASCII tables (.txt with a .sch schema).
#include "engine/file_table_drivers.h"

#include "engine/ascii/ascii_table_driver.h"
#include "engine/dbf/dbf_file_table_driver.h"
#include "engine/error.h"
#include "engine/file_io.h"
#include "engine/paradox/paradox_file_table_driver.h"
#include "engine/text/delimited_text_dataset.h"
#include "engine/text/fixed_width_text_dataset.h"
#include "engine/text/text_fields.h"
#include "engine/unicode.h"

namespace vellum::engine {

namespace {

// Delimited text with the field names on the first line.
FileTableDriver DelimitedDriver(std::vector<std::string> names, std::vector<std::string> extensions,
                                char separator)
{
    FileTableDriver d;
    d.names = std::move(names);
    d.extensions = std::move(extensions);
    d.open = [separator](const std::string &path) -> std::unique_ptr<RecordDataset> {
        auto t = std::make_unique<TSdfDataSet>();
        t->SetFileName(path);
        t->SetDelimiter(separator);
        t->SetFirstLineAsSchema(true);
        return t;
    };
    d.create = [separator](const std::string &path, const std::vector<FieldDef> &fields) {
        std::string header;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                header += separator;
            AppendDelimitedField(header, fields[i].name, separator);
        }
        WriteFileAtomically(path, header + "\r\n");
    };
    return d;
}

// Fixed-width text: no extension of its own (a .txt file is delimited text or an ASCII table),
// so it is chosen by name only; its field widths come from a "name=width" schema.
FileTableDriver FixedWidthDriver()
{
    FileTableDriver d;
    d.names = {"FIXED"};
    d.open = [](const std::string &path) -> std::unique_ptr<RecordDataset> {
        auto t = std::make_unique<TFixedFormatDataSet>();
        t->SetFileName(path);
        return t;
    };
    return d;
}

} // namespace

FileTableDrivers FileTableDrivers::Standard()
{
    FileTableDrivers drivers;
    drivers.Add(DelimitedDriver({"DELIMITED", "CSV"}, {".csv", ".txt"}, ','));
    drivers.Add(DelimitedDriver({"TAB"}, {".tab", ".tsv"}, '\t'));
    drivers.Add(FixedWidthDriver());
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
