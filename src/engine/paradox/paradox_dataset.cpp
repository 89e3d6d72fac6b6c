// ParadoxDataset: Paradox tables as RecordDataset records.
#include "engine/paradox/paradox_dataset.h"

#include "engine/error.h"
#include "engine/paradox/paradox_primary_index.h"
#include "engine/unicode.h"

#include <cctype>
#include <filesystem>
#include <unistd.h>

namespace vellum::engine {

// Blob types keep their size without the 10 bytes of the blob pointer stored in the record. Bcd
// always gets size 32 with the field's decimals as precision. Types not given a size here keep
// FieldDef's default.
FieldDef ParadoxFieldDef(const ParadoxField &f)
{
    FieldDef d;
    d.name = f.name;
    switch (f.type) {
    case ParadoxType::Alpha:
        d.type = FieldType::ftString;
        d.size = f.size;
        break;
    case ParadoxType::Date:
        d.type = FieldType::ftDate;
        break;
    case ParadoxType::Short:
        d.type = FieldType::ftSmallint;
        break;
    case ParadoxType::Long:
        d.type = FieldType::ftInteger;
        break;
    case ParadoxType::Money:
        d.type = FieldType::ftCurrency;
        break;
    case ParadoxType::Number:
        d.type = FieldType::ftFloat;
        break;
    case ParadoxType::Logical:
        d.type = FieldType::ftBoolean;
        break;
    case ParadoxType::Memo:
        d.type = FieldType::ftMemo;
        d.size = f.size - 10;
        break;
    case ParadoxType::Binary:
        d.type = FieldType::ftBlob;
        d.size = f.size - 10;
        break;
    case ParadoxType::FmtMemo:
        d.type = FieldType::ftFmtMemo;
        d.size = f.size - 10;
        break;
    case ParadoxType::Ole:
        d.type = FieldType::ftParadoxOle;
        d.size = f.size - 10;
        break;
    case ParadoxType::Graphic:
        d.type = FieldType::ftGraphic;
        d.size = f.size - 10;
        break;
    case ParadoxType::Time:
        d.type = FieldType::ftTime;
        break;
    case ParadoxType::TimeStamp:
        d.type = FieldType::ftDateTime;
        break;
    case ParadoxType::AutoInc:
        d.type = FieldType::ftAutoInc;
        d.readOnly = true;
        break;
    case ParadoxType::Bcd:
        d.type = FieldType::ftBCD;
        d.size = 32;
        d.precision = f.decimals;
        break;
    case ParadoxType::Bytes:
        d.type = FieldType::ftBytes;
        d.size = f.size;
        break;
    }
    return d;
}

ParadoxDataset::ParadoxDataset() = default;

ParadoxDataset::~ParadoxDataset()
{
    Close();
}

void ParadoxDataset::SetFileName(std::string fileName)
{
    // Both setters refuse changes while open, because OpenTable reads these values only once.
    if (Active())
        throw Error(kErrState, "ParadoxDataset: cannot change the file name while open");
    m_fileName = std::move(fileName);
}

void ParadoxDataset::SetDefaultCodePage(int codePage)
{
    if (Active())
        throw Error(kErrState, "ParadoxDataset: cannot change the code page while open");
    m_defaultCodePage = codePage;
}

void ParadoxDataset::OpenTable(std::vector<FieldDef> &defs)
{
    // The table opens writable only when the dataset is not read-only and the OS grants write
    // access to the file; otherwise m_table is opened read-only.
    const bool writable = !ReadOnly() && ::access(m_fileName.c_str(), W_OK) == 0;
    m_table.Open(m_fileName, m_defaultCodePage, writable);
    // Warnings are rebuilt at each open, each prefixed with the table's file name.
    m_warnings.clear();
    for (const std::string &w : m_table.warnings())
        m_warnings.push_back(m_fileName + ": " + w);
    // For a keyed table, a missing .px or a failed check becomes a warning instead of stopping the
    // open. Only engine::Error is caught; other exceptions still end the open.
    if (m_table.IsKeyed()) {
        const std::string px = ParadoxSiblingFile(m_fileName, ".px");
        try {
            if (px.empty())
                m_warnings.push_back(m_fileName + ": the primary index (.px) is missing");
            else
                CheckParadoxPrimaryIndex(m_table, px);
        } catch (const Error &e) {
            m_warnings.push_back(e.what());
        }
    }
    const auto &fields = m_table.fields();
    for (const auto &f : fields) {
        FieldDef d = ParadoxFieldDef(f);
        // For example, field Name of "/data/Cust.db" gets the origin "Cust.Name".
        d.origin = std::filesystem::path(m_fileName).stem().string() + "." + f.name;
        defs.push_back(std::move(d));
    }
    m_indexes.clear();
    const auto &h = m_table.header();
    // The primary index is made of the first keyFields fields, in order.
    if (h.fileType == 0 && h.keyFields > 0) {
        IndexDef primary;
        primary.name = "PRIMARY";
        primary.primary = true;
        primary.unique = true;
        for (int i = 0; i < h.keyFields; ++i)
            primary.fields.push_back(OrderField{fields[static_cast<std::size_t>(i)].name, false});
        m_indexes.push_back(std::move(primary));
    }
    // Single-field secondary indexes are named .Xnn with the field number in hex.
    namespace fs = std::filesystem;
    const fs::path table(m_fileName);
    // With the error code, a directory that cannot be read just yields no entries instead of
    // throwing.
    std::error_code ec;
    const fs::path dir = table.has_parent_path() ? table.parent_path() : fs::path(".");
    for (const auto &entry : fs::directory_iterator(dir, ec)) {
        const fs::path p = entry.path();
        const std::string ext = p.extension().string();
        // Only extensions of the form ".Xnn" (the dot plus three characters, the first X in either
        // case) are taken as candidate secondary indexes.
        if (ext.size() != 4 || std::toupper(static_cast<unsigned char>(ext[1])) != 'X')
            continue;
        // Stems are compared case-insensitively, so "CUST.X02" belongs to "cust.db".
        std::string stem = p.stem().string(), tableStem = table.stem().string();
        if (stem.size() != tableStem.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < stem.size(); ++i)
            same = same && std::toupper(static_cast<unsigned char>(stem[i])) ==
                               std::toupper(static_cast<unsigned char>(tableStem[i]));
        if (!same)
            continue;
        IndexDef def;
        // For example, ".x0a" becomes the index name "X0A".
        def.name = ext.substr(1);
        for (auto &c : def.name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const int hi = HexDigit(ext[2]), lo = HexDigit(ext[3]);
        // The digits give a 1-based field number. For example, ".X0A" is field 10. A non-hex digit
        // (HexDigit returns a negative value) or an out-of-range number leaves the index with no
        // fields, but it is still listed.
        const int number = hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
        if (number >= 1 && number <= static_cast<int>(fields.size()))
            def.fields.push_back(
                OrderField{fields[static_cast<std::size_t>(number - 1)].name, false});
        m_indexes.push_back(std::move(def));
    }
}

void ParadoxDataset::CloseTable()
{
    m_table.Close();
    // The indexes are cleared with the table; m_warnings keeps the last open's warnings until the
    // next OpenTable.
    m_indexes.clear();
}

void ParadoxDataset::ReadRecord(RecordId id, RecordBuffer &buf) const
{
    const std::string_view bytes = m_table.RecordBytes(id);
    // Only the raw record bytes are copied here; each value is decoded later and on demand by
    // DecodeField.
    buf.raw.assign(bytes.data(), bytes.size());
}

void ParadoxDataset::DecodeField(RecordBuffer &buf, int index) const
{
    m_table.DecodeValue(buf.raw, index, buf.values[static_cast<std::size_t>(index)]);
}

void ParadoxDataset::NaturalOrder(std::vector<RecordId> &ids) const
{
    m_table.ChainOrder(ids);
}

void ParadoxDataset::WriteRecord(RecordId id, const RecordBuffer &buf)
{
    m_table.Update(id, m_table.EncodeRecord(buf.values, id));
}

RecordId ParadoxDataset::AppendRecord(const RecordBuffer &buf)
{
    return m_table.Add(m_table.EncodeRecord(buf.values));
}

void ParadoxDataset::DeleteRecord(RecordId id)
{
    m_table.Remove(id);
}

void ParadoxDataset::Flush()
{
    m_table.Flush();
}

std::vector<IndexDef> ParadoxDataset::TableIndexDefs() const
{
    return m_indexes;
}

bool ParadoxDataset::ReadIndexOrder(const IndexDef &def, std::vector<RecordId> &ids) const
{
    // Only the primary index has an order to give here. For any other index, false is returned and
    // ids is left untouched.
    if (!def.primary)
        return false;
    // The block chain of a keyed table is in key order.
    m_table.ChainOrder(ids);
    return true;
}

} // namespace vellum::engine
