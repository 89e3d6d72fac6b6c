// Rewrites build the new table in memory (bounded by the old file's size), write it beside the
// old files and commit the renames through the rewrite journal.
#include "engine/dbf/dbf_maintenance.h"

#include "engine/codepage.h"
#include "engine/dbf/dbf_bytes.h"
#include "engine/dbf/dbf_index.h"
#include "engine/dbf/dbf_index_key.h"
#include "engine/dbf/dbf_index_writer.h"
#include "engine/dbf/dbf_key_expression.h"
#include "engine/dbf/dbf_rewrite.h"
#include "engine/dbf/dbf_table.h"
#include "engine/error.h"
#include "engine/file_io.h"
#include "engine/unicode.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <numeric>
#include <optional>

namespace vellum::engine {

namespace {

// Options for a writable, exclusive open; every maintenance operation below opens its table this
// way before touching any file.
DbfOpenOptions Exclusive()
{
    DbfOpenOptions o;
    o.readOnly = false;
    o.exclusive = true;
    return o;
}

bool IsMemoField(const DbfTable &table, const DbfFieldDescriptor &f)
{
    // Types M, G, P and W always hold memo pointers; 'B' counts as a memo field only when the
    // table's flavor is not Visual FoxPro.
    return std::strchr("MGPW", f.type) != nullptr ||
           (f.type == 'B' && table.header().flavor != DbfFlavor::VisualFoxPro);
}

// The header bytes of the table with a new record count, today's date and the production
// index flag cleared (the index no longer matches the records).
std::string NewHeaderBytes(const DbfTable &table, std::uint32_t count, std::string_view old)
{
    // Starts from the header bytes as read from the file, so field descriptors and bytes the
    // parsed header does not model are kept; old must hold at least headerLength bytes, which
    // HeaderBytesOf guarantees.
    std::string head(old.substr(0, static_cast<std::size_t>(table.header().headerLength)));
    DbfHeader h = table.header();
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets below; the date is the local
    // one.
    localtime_r(&now, &tm);
    h.year = tm.tm_year + 1900;
    h.month = tm.tm_mon + 1;
    h.day = tm.tm_mday;
    h.recordCount = count;
    // Only the date and count in h are meant to change here; the flags byte is written separately
    // just below.
    PutDbfHeaderCount(head, h);
    // Clears the production index bit alone, taken from the parsed flags, and leaves the other
    // flag bits as they were.
    head[kDbfTableFlagsOffset] =
        static_cast<char>(h.tableFlags & static_cast<std::uint8_t>(~kDbfProductionIndex));
    return head;
}

std::string HeaderBytesOf(const DbfTable &table)
{
    // The header as it is in the file (so that unknown bytes survive the rewrite).
    std::string head;
    // Reads the file itself rather than rebuilding from the parsed header; a file shorter than
    // headerLength fails below as a short read.
    FILE *f = std::fopen(table.path().c_str(), "rb");
    if (!f)
        throw Error("Cannot read table \"" + table.path() + "\": " + std::strerror(errno));
    head.resize(static_cast<std::size_t>(table.header().headerLength));
    const std::size_t n = std::fread(head.data(), 1, head.size(), f);
    std::fclose(f);
    if (n != head.size())
        throw Error("Cannot read table \"" + table.path() + "\"");
    return head;
}

// Writes the new table beside the old one and commits it, with the memo file when the rewrite
// has one, over the old files. The table stays open, and so locked, until the renames are
// done. The indexes that no longer match are left as they are: the header no longer marks
// them attached.
void Commit(DbfTable &table, const std::string &tableBytes, DbfRewrite &rewrite)
{
    const std::string path = table.path();
    try {
        // The temporary file sits beside the table so the later rename stays within one folder; it
        // is put first in moves, ahead of the memo move that Rewrite already queued, and the
        // checkpoint is recorded before any byte is written.
        const std::string tableTemp = CreateSiblingTempFile(path);
        rewrite.moves.insert(rewrite.moves.begin(), {tableTemp, path});
        RewriteCheckpoint(RewriteStep::WriteTemporary, tableTemp);
        WriteFileAtomically(tableTemp, tableBytes);
        // Any failure while writing or committing discards the journaled temporaries and rethrows,
        // so the old files stay in place; the table is closed only after the renames, so its lock
        // covers them.
        DbfCommitRewrite(path, rewrite);
    } catch (...) {
        DbfDiscardRewrite(path, rewrite);
        throw;
    }
    table.Close();
}

// A 4-byte field stores the block number in binary little-endian; a wider one stores it
// right-aligned in decimal, e.g. length 10 and block 37 give eight spaces then "37", and block 0
// gives all spaces.
void PutMemoPointer(std::string &record, const DbfFieldDescriptor &f, std::uint32_t block)
{
    if (f.length == 4) {
        PutLE32(record, static_cast<std::size_t>(f.offset), block);
        return;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%*u", f.length, block);
    if (block == 0)
        std::memset(buf, ' ', static_cast<std::size_t>(f.length));
    record.replace(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.length), buf,
                   static_cast<std::size_t>(f.length));
}

// Rewrites the table with the given records (by number, in order), copying their memos into
// a fresh memo file.
void Rewrite(DbfTable &table, const std::vector<std::uint32_t> &records, bool copyMemos)
{
    const DbfHeader &h = table.header();
    // Copying the memos would drop the damaged ones for good: say so before anything starts.
    if (copyMemos && !records.empty() && !table.memoDamage().empty()) {
        std::string list;
        for (const std::string &d : table.memoDamage())
            list += "\n" + d;
        throw Error(kErrBadFile, "Table \"" + table.path() +
                                     "\" has memo pointers past the end of its memo file; "
                                     "repair or remove them before rewriting the memos:" +
                                     list);
    }
    // The record count in the new header is the number of records kept, e.g. 0 for a zap.
    std::string out =
        NewHeaderBytes(table, static_cast<std::uint32_t>(records.size()), HeaderBytesOf(table));
    // The extra byte is for the 0x1A end-of-file marker appended after the records.
    out.reserve(out.size() + records.size() * static_cast<std::size_t>(h.recordLength) + 1);
    std::vector<int> memoFields;
    for (int i = 0; i < static_cast<int>(h.fields.size()); ++i)
        if (IsMemoField(table, h.fields[static_cast<std::size_t>(i)]))
            memoFields.push_back(i);
    DbfRewrite rewrite;
    std::unique_ptr<DbfMemoFile> memo;
    const DbfMemoFile *oldMemo = table.memoFile();
    try {
        // A fresh memo file is made only when the table has one, has memo fields and memos are
        // copied; otherwise each record keeps its old pointers. A zap therefore still replaces the
        // memo file with an empty one.
        if (oldMemo && !memoFields.empty() && copyMemos) {
            const std::string memoTemp = CreateSiblingTempFile(oldMemo->path());
            rewrite.moves.emplace_back(memoTemp, oldMemo->path());
            RewriteCheckpoint(RewriteStep::WriteTemporary, memoTemp);
            DbfMemoFile::Create(memoTemp, oldMemo->kind(), oldMemo->blockSize());
            memo = std::make_unique<DbfMemoFile>();
            memo->Open(memoTemp, oldMemo->kind(), true);
        }
        std::string record;
        for (const std::uint32_t index : records) {
            record.assign(table.RecordBytes(index));
            if (memo) {
                for (const int field : memoFields) {
                    const DbfFieldDescriptor &f = h.fields[static_cast<std::size_t>(field)];
                    // Block 0 means the field has no memo, so the pointer is left as copied.
                    const std::uint32_t block = table.MemoBlock(record, field);
                    if (block == 0)
                        continue;
                    bool isText = true;
                    const std::string data = oldMemo->Read(block, &isText);
                    // Memo data that reads back empty gets pointer 0 instead of an empty block;
                    // otherwise the pointer becomes the block the data was appended at in the
                    // fresh file.
                    PutMemoPointer(record, f, data.empty() ? 0 : memo->Append(data, isText));
                }
            }
            out += record;
        }
        out += '\x1A';
        // The new memo object is destroyed before the renames that replace the old memo file.
        memo.reset();
    } catch (...) {
        // Destroyed before the discard, which removes the temporary files listed in the journal.
        memo.reset();
        DbfDiscardRewrite(table.path(), rewrite);
        throw;
    }
    Commit(table, out, rewrite);
}

// A bare name goes into the folder of folderOf, e.g. "/data/a.dbf" and "b" give "/data/b.dbf";
// "b.txt" is kept as it is; "/x.y/b" gets ".dbf" because its only dot lies before the last slash.
// When folderOf has no slash, npos + 1 is 0 and the name stays relative.
std::string WithDbfExtension(const std::string &folderOf, const std::string &name)
{
    std::string path = name.find('/') == std::string::npos
                           ? folderOf.substr(0, folderOf.find_last_of('/') + 1) + name
                           : name;
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        path += ".dbf";
    return path;
}

// Keeps the companion's extension on the new base, e.g. "/d/a.fpt" with "/d/b.dbf" gives
// "/d/b.fpt"; newTable always has a dot because it comes from WithDbfExtension.
std::string ReplaceBase(const std::string &companion, const std::string &newTable)
{
    const std::string ext = companion.substr(companion.find_last_of('.'));
    return newTable.substr(0, newTable.find_last_of('.')) + ext;
}

} // namespace

void PackDbfTable(const std::string &path)
{
    DbfTable table;
    table.Open(path, Exclusive());
    std::vector<std::uint32_t> kept;
    kept.reserve(table.RecordCount());
    // Record numbers count from 0; kept records stay in their old order.
    for (std::uint32_t i = 0; i < table.RecordCount(); ++i)
        if (!table.IsDeleted(i))
            kept.push_back(i);
    // Copying memos means a memo used only by deleted records is not carried into the new memo
    // file.
    Rewrite(table, kept, true);
}

void ZapDbfTable(const std::string &path)
{
    DbfTable table;
    table.Open(path, Exclusive());
    Rewrite(table, {}, true);
}

std::uint32_t SortDbfTable(const std::string &path, const std::vector<DbfSortField> &fields,
                           bool removeDuplicates)
{
    // Between 1 and kDbfMaxSortFields (5) fields are accepted, checked before the table is opened.
    if (fields.empty() || fields.size() > kDbfMaxSortFields)
        throw Error(kErrGeneral,
                    "A table is sorted by 1 to " + std::to_string(kDbfMaxSortFields) + " fields");
    DbfTable table;
    table.Open(path, Exclusive());
    std::vector<int> columns;
    for (const DbfSortField &s : fields) {
        const int column = table.FindField(s.name);
        if (column < 0)
            throw Error(kErrFieldNotFound, "Table \"" + path + "\" has no field named " + s.name);
        columns.push_back(column);
    }
    const std::uint32_t count = table.RecordCount();
    const std::size_t width = columns.size();
    // One key per record and field, decoded once; case-insensitive texts are folded once.
    std::vector<DbfValue> keys(static_cast<std::size_t>(count) * width);
    std::vector<std::uint32_t> live, deleted;
    live.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string_view record = table.RecordBytes(i);
        // A '*' in the first byte marks a deleted record; such records are neither decoded nor
        // sorted.
        if (record[0] == '*') {
            deleted.push_back(i);
            continue;
        }
        live.push_back(i);
        for (std::size_t k = 0; k < width; ++k) {
            DbfValue &v = keys[static_cast<std::size_t>(i) * width + k];
            table.DecodeValue(record, columns[k], v);
            // Texts are folded to upper case once here, so the comparison below can stay
            // byte-wise.
            if (fields[k].caseInsensitive && v.kind == DbfValue::Kind::Text)
                v.s = Utf8Upper(v.s);
        }
    }
    // The first field that differs decides, negated for a descending field, so fields may mix
    // directions.
    auto compare = [&](std::uint32_t a, std::uint32_t b) {
        for (std::size_t k = 0; k < width; ++k) {
            const int c = CompareDbfKeys(keys[static_cast<std::size_t>(a) * width + k],
                                         keys[static_cast<std::size_t>(b) * width + k]);
            if (c != 0)
                return fields[k].descending ? -c : c;
        }
        return 0;
    };
    // A stable sort keeps equal keys in record order, which is why removing duplicates keeps the
    // earliest record.
    std::stable_sort(live.begin(), live.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return compare(a, b) < 0; });
    std::uint32_t dropped = 0;
    if (removeDuplicates && !live.empty()) {
        std::vector<std::uint32_t> unique{live.front()};
        for (std::size_t i = 1; i < live.size(); ++i) {
            // After sorting, equal keys are adjacent, so comparing with the last kept record is
            // enough; e.g. three equal records keep one and add 2 to dropped.
            if (compare(unique.back(), live[i]) == 0)
                ++dropped;
            else
                unique.push_back(live[i]);
        }
        live.swap(unique);
    }
    // Deleted records follow the live ones in their old order and are never counted as duplicates.
    live.insert(live.end(), deleted.begin(), deleted.end());
    // Memo blocks stay where they are: the records keep their pointers.
    Rewrite(table, live, false);
    return dropped;
}

std::string RenameDbfTable(const std::string &path, const std::string &newName)
{
    const std::string target = WithDbfExtension(path, newName);
    // Checked before opening so an existing target fails without taking the lock.
    if (FileExists(target))
        throw Error(kErrGeneral,
                    "Cannot rename table \"" + path + "\": \"" + target + "\" exists already");
    DbfTable check;
    check.Open(path, Exclusive()); // in use elsewhere: refuse; held until the renames are done
    DbfRewrite rewrite;
    rewrite.alsoJournalFor.push_back(path); // an open by the old name finishes the rename too
    for (const std::string &companion : DbfCompanionFiles(path)) {
        const std::string to = ReplaceBase(companion, target);
        // Each companion's new name must be free too; the companions are queued before the table's
        // own move.
        if (FileExists(to))
            throw Error(kErrGeneral,
                        "Cannot rename table \"" + path + "\": \"" + to + "\" exists already");
        rewrite.moves.emplace_back(companion, to);
    }
    rewrite.moves.emplace_back(path, target);
    // The journal is kept under the target name, and alsoJournalFor lets an open of the old name
    // find it.
    DbfCommitRewrite(target, rewrite);
    return target;
}

void DeleteDbfTable(const std::string &path)
{
    DbfTable check;
    check.Open(path, Exclusive()); // held until the files are gone
    DbfRewrite rewrite;
    // The table file is queued first, then each companion.
    rewrite.removals.push_back(path);
    for (std::string &companion : DbfCompanionFiles(path))
        rewrite.removals.push_back(std::move(companion));
    DbfCommitRewrite(path, rewrite);
}

void RemoveDbfIndexFlag(const std::string &path)
{
    DbfTable table;
    table.Open(path, Exclusive());
    table.DetachProductionIndex();
}

void RegenerateDbfIndexes(const std::string &path)
{
    DbfTable table;
    table.Open(path, Exclusive());
    RebuildDbfProductionIndex(table);
}

namespace {

// The keys of one tag over the table, in the order its file keeps them.
DbfIndexTagKeys TagKeys(const DbfTable &table, const DbfIndexTag &old, DbfIndexFormat format)
{
    DbfIndexTagKeys out;
    DbfIndexTag &tag = out.tag;
    tag = old;
    // The key and FOR expressions are parsed again against the current fields, so an unknown field
    // or function throws here.
    const DbfKeyExpression key(tag.expression, table);
    std::optional<DbfKeyExpression> filter;
    if (!tag.forExpression.empty())
        filter.emplace(tag.forExpression, table);
    const char type = DbfIndexKeyType(key);
    const CodePage &cp = CodePage::Get(table.codePage());
    const bool cdx = format == DbfIndexFormat::Cdx;
    tag.keyType = type;
    // Numbers and dates have the length of their encoding; texts keep the old key length
    // (the width of the expression when there was none).
    const int marker = cdx && tag.nullableKey ? 1 : 0;
    // Logicals take 1 byte and dates 8; a .cdx number takes 8 unless its old length without marker
    // was 4, which is kept; an .mdx number takes 12; texts keep their old length.
    if (type == 'L')
        tag.keyLength = 1 + marker;
    else if (type == 'D' || (type == 'N' && cdx && tag.keyLength - marker != 4))
        tag.keyLength = 8 + marker;
    else if (type == 'N' && !cdx)
        tag.keyLength = 12;
    else if (tag.keyLength <= marker) {
        // With no usable old length, the expression is evaluated on a record of spaces and its
        // width measured, e.g. UPPER of a 20-byte field gives 20 (21 with a marker), clamped to
        // 1..240.
        const std::string blank(static_cast<std::size_t>(table.header().recordLength), ' ');
        const DbfValue v = key.Evaluate(blank);
        const std::size_t width =
            v.kind == DbfValue::Kind::Text ? cp.FromUtf8(v.s).size() : v.s.size();
        tag.keyLength = static_cast<int>(std::clamp<std::size_t>(width, 1, 240)) + marker;
    }
    std::vector<DbfSortableKey> keys;
    keys.reserve(table.RecordCount());
    for (std::uint32_t i = 0; i < table.RecordCount(); ++i) {
        const std::string_view record = table.RecordBytes(i);
        // Only the FOR clause excludes records; deleted records are indexed like the others.
        if (filter && !filter->IsTrueFor(record))
            continue;
        keys.push_back(EncodeDbfIndexKey(format, key.Evaluate(record), type, tag.keyLength,
                                         tag.nullableKey, cp));
        // Index files number records from 1, unlike the 0-based loop counter.
        keys.back().record = i + 1;
    }
    auto less = [&](const DbfSortableKey &a, const DbfSortableKey &b) {
        return DbfIndexKeyLess(format, type, a, b);
    };
    auto equal = [&](const DbfSortableKey &a, const DbfSortableKey &b) {
        return DbfIndexKeyEqual(format, type, a, b);
    };
    std::sort(keys.begin(), keys.end(), less);
    if (tag.unique) // the first record of each key stays
        keys.erase(std::unique(keys.begin(), keys.end(), equal), keys.end());
    // A descending .mdx tag keeps its keys from the greatest down (equal keys by record); a
    // descending .cdx tag keeps them ascending and is read from the end.
    if (tag.descending && !cdx)
        std::stable_sort(keys.begin(), keys.end(),
                         [&](const DbfSortableKey &a, const DbfSortableKey &b) {
                             // Puts greater keys first; equal keys are less in neither direction,
                             // so the stable sort keeps their ascending order.
                             return !equal(a, b) && less(b, a);
                         });
    out.keys.reserve(keys.size());
    for (DbfSortableKey &k : keys)
        out.keys.push_back({std::move(k.bytes), k.record});
    return out;
}

} // namespace

void RebuildDbfProductionIndex(DbfTable &table)
{
    // A .cdx is preferred; the .mdx is looked for only when there is none, and with neither the
    // table is left untouched.
    const std::string cdx = DbfSiblingFile(table.path(), ".cdx");
    const std::string mdx = cdx.empty() ? DbfSiblingFile(table.path(), ".mdx") : std::string();
    if (cdx.empty() && mdx.empty())
        return;
    const DbfIndexFormat format = cdx.empty() ? DbfIndexFormat::Mdx : DbfIndexFormat::Cdx;
    const std::string &file = cdx.empty() ? mdx : cdx;
    const std::vector<DbfIndexTag> tags = cdx.empty() ? ReadMdxTags(mdx) : ReadCdxTags(cdx);
    // Called before any record is read for keys.
    table.FlushAppends();
    std::vector<DbfIndexTagKeys> built;
    built.reserve(tags.size());
    try {
        for (const DbfIndexTag &tag : tags)
            built.push_back(TagKeys(table, tag, format));
    } catch (const Error &e) {
        // The error keeps its code and gains the index file's name; nothing has been written yet
        // at this point.
        throw Error(e.code(), "Cannot regenerate \"" + file + "\": " + e.what());
    }
    // The table's file name without folder and extension, e.g. "/d/orders.dbf" gives "orders",
    // passed to the .mdx builder.
    std::string base = table.path().substr(table.path().find_last_of('/') + 1);
    base = base.substr(0, base.find_last_of('.'));
    WriteFileAtomically(file, format == DbfIndexFormat::Cdx ? BuildCdxFile(built)
                                                            : BuildMdxFile(built, base));
    // The flag is set only after the new file is fully written.
    table.AttachProductionIndex();
}

std::vector<std::uint32_t> DbfOrderByKey(const DbfTable &table, const DbfKeyExpression &key,
                                         bool descending, bool includeDeleted)
{
    return DbfOrderByKey(table, key, nullptr, descending, includeDeleted);
}

std::vector<std::uint32_t> DbfOrderByKey(const DbfTable &table, const DbfKeyExpression &key,
                                         const DbfKeyExpression *filter, bool descending,
                                         bool includeDeleted)
{
    std::vector<std::uint32_t> ids;
    // Keys are indexed by record number, so the comparison needs no lookup; slots of skipped
    // records stay default.
    std::vector<DbfValue> keys(table.RecordCount());
    for (std::uint32_t i = 0; i < table.RecordCount(); ++i) {
        const std::string_view record = table.RecordBytes(i);
        if (!includeDeleted && record[0] == '*')
            continue;
        if (filter && !filter->IsTrueFor(record))
            continue;
        ids.push_back(i);
        keys[i] = key.Evaluate(record);
    }
    // Stable, and descending uses c > 0 rather than reversing, so ties keep ascending record order
    // in both directions.
    std::stable_sort(ids.begin(), ids.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int c = CompareDbfKeys(keys[a], keys[b]);
        return descending ? c > 0 : c < 0;
    });
    return ids;
}

std::vector<std::uint32_t> DbfOrderByTag(const DbfTable &table, const DbfIndexTag &tag,
                                         bool includeDeleted)
{
    // Builds the order in memory from the records; the tag's index file is not read.
    const DbfKeyExpression key(tag.expression, table);
    std::optional<DbfKeyExpression> filter;
    if (!tag.forExpression.empty())
        filter.emplace(tag.forExpression, table);
    return DbfOrderByKey(table, key, filter ? &*filter : nullptr, tag.descending, includeDeleted);
}

} // namespace vellum::engine
