// Creating, packing and deleting Paradox tables.
#include "engine/paradox/paradox_maintenance.h"

#include "engine/dbf/dbf_rewrite.h"
#include "engine/error.h"
#include "engine/file_io.h"
#include "engine/paradox/paradox_blob_file.h"
#include "engine/paradox/paradox_bytes.h"
#include "engine/paradox/paradox_primary_index.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace vellum::engine {

using namespace paradox_bytes;

namespace fs = std::filesystem;

namespace {

// Lowers each byte in the C locale; it is used to compare file names and extensions without regard
// to case.
std::string Lower(std::string s)
{
    for (auto &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A companion of the table: the same base name and the extension, in the table's case.
std::string Companion(const std::string &path, const std::string &ext)
{
    // Only the last character of the table's extension decides the case. "T.DB" with ".mb" gives
    // "T.MB", while "t.db" or "t.Db" keeps ".mb".
    fs::path p(path);
    const std::string tableExt = p.extension().string();
    std::string e = ext;
    if (!tableExt.empty() && std::isupper(static_cast<unsigned char>(tableExt.back())))
        for (auto &c : e)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    p.replace_extension(e);
    return p.string();
}

// The header of a table without records.
std::string TableHeader(const std::string &path, std::vector<ParadoxField> fields,
                        const ParadoxCreateOptions &o)
{
    const int n = static_cast<int>(fields.size());
    if (n == 0 || n > 255)
        throw Error(path + ": a table has 1 to 255 fields");
    if (o.keyFields < 0 || o.keyFields > n)
        throw Error(path + ": more key fields than fields");
    if (o.version < 3 || o.version > 12)
        throw Error(path + ": unknown Paradox version " + std::to_string(o.version));
    const int maxBlock = o.version >= 12 ? 32 : 4;
    const int kib = o.blockSize / 1024;
    // A size of 1 to 4 KiB is allowed for any version. Anything above 4 KiB must be a power of two
    // and needs version 12: 3072 passes, 8192 passes only in version 12, and 12288 always fails.
    if (o.blockSize % 1024 != 0 || kib < 1 || kib > maxBlock || (kib > 4 && (kib & (kib - 1))))
        throw Error(path + ": block size " + std::to_string(o.blockSize) +
                    " is not one this version allows");
    int recordSize = 0;
    std::size_t namesSize = 0;
    for (int i = 0; i < n; ++i) {
        // The fields were taken by value, so the fixed sizes written below never reach the
        // caller's vector.
        ParadoxField &f = fields[static_cast<std::size_t>(i)];
        const std::string where = path + ": field " + std::to_string(i + 1) + " (" + f.name + ")";
        if (f.name.empty() || f.name.size() > 25)
            throw Error(where + ": a name has 1 to 25 characters");
        // A fixed size replaces whatever the caller gave. Blob sizes must be 10 to 250 and other
        // variable sizes 1 to 255.
        const int fixed = ParadoxFixedSize(f.type);
        if (fixed != 0)
            f.size = fixed;
        else if (IsBlob(f.type) ? (f.size < 10 || f.size > 250) : (f.size < 1 || f.size > 255))
            throw Error(where + ": bad size " + std::to_string(f.size));
        if (f.type == ParadoxType::Bcd && (f.decimals < 0 || f.decimals > 32))
            throw Error(where + ": a BCD field has 0 to 32 decimals");
        // The key is formed by the first keyFields fields, so a blob is rejected in any of those
        // positions.
        if (i < o.keyFields && IsBlob(f.type))
            throw Error(where + ": a blob cannot be a key field");
        recordSize += f.size;
        namesSize += f.name.size() + 1;
    }
    // At least one record must fit in a block beside 6 bytes of block overhead.
    if (recordSize + 6 > o.blockSize)
        throw Error(path + ": the record (" + std::to_string(recordSize) +
                    " bytes) does not fit a block");
    const bool extended = o.version >= 5;
    const std::size_t tableNameSize = o.version >= 12 ? 261 : 79;
    const std::size_t base = extended ? 0x78 : 0x58;
    const std::string sortName = "ascii";
    // The header needs the fixed part, a 2-byte descriptor per field, 4 bytes, 4 bytes per field,
    // the table-name area, the NUL-ended names, a 2-byte number per field and the NUL-ended sort
    // name. For version 12 with fields "A", "BB" and "CCC": 120+6+4+12+261+9+6+6 = 424, which
    // rounds up to 2048.
    const std::size_t needed =
        base + n * 2u + 4 + n * 4u + tableNameSize + namesSize + n * 2u + sortName.size() + 1;
    const std::size_t headerSize = (needed + 0x7FF) / 0x800 * 0x800;
    // The buffer is zero-filled, which supplies each name's NUL and leaves the skipped 4+4n bytes
    // zero.
    std::string d(headerSize, '\0');
    char *h = d.data();
    Put16(h + 0x00, static_cast<std::uint32_t>(recordSize));
    Put16(h + 0x02, static_cast<std::uint32_t>(headerSize));
    h[0x04] = static_cast<char>(o.keyFields > 0 ? 0 : 2);
    h[0x05] = static_cast<char>(kib);
    Put16(h + 0x21, static_cast<std::uint32_t>(n));
    Put16(h + 0x23, static_cast<std::uint32_t>(o.keyFields));
    h[0x2D] = 2; // change counters
    h[0x2E] = 1;
    h[0x39] = static_cast<char>(o.version);
    h[0x3E] = 0x1F;
    h[0x3F] = 0x0F;
    h[0x56] = 0x20;
    // Only versions 5 and later get the extended part, so only those store the code page, the
    // creation time and the version words.
    if (extended) {
        Put32(h + 0x25, 0xFF00FF00u); // the password fields are in the extended header
        Put16(h + 0x58, 0x0100u | static_cast<std::uint32_t>(o.version));
        Put16(h + 0x5A, 0x0100u | static_cast<std::uint32_t>(o.version));
        Put32(h + 0x60, static_cast<std::uint32_t>(std::time(nullptr)));
        Put16(h + 0x64, static_cast<std::uint32_t>(n + 1));
        Put16(h + 0x6A, static_cast<std::uint32_t>(o.codePage));
        h[0x6C] = 1;
        h[0x6D] = 1;
    }
    // The descriptors start right after the fixed header, one type byte and one size-or-decimals
    // byte per field.
    std::size_t pos = base;
    for (const ParadoxField &f : fields) {
        h[pos] = static_cast<char>(f.type);
        h[pos + 1] = static_cast<char>(f.type == ParadoxType::Bcd ? f.decimals : f.size);
        pos += 2;
    }
    pos += 4 + n * 4u;
    const std::string tableName = fs::path(path).stem().string();
    // The name is truncated to one byte less than its area, so a zero byte always follows it; a
    // 100-character stem stores 78 bytes in version 5.
    std::memcpy(h + pos, tableName.data(), std::min(tableName.size(), tableNameSize - 1));
    pos += tableNameSize;
    for (const ParadoxField &f : fields) {
        std::memcpy(h + pos, f.name.data(), f.name.size());
        pos += f.name.size() + 1;
    }
    // The field numbers are written as 1 to n in field order.
    for (int i = 0; i < n; ++i, pos += 2)
        Put16(h + pos, static_cast<std::uint32_t>(i + 1));
    // The sort name comes last; the size computed above guarantees that it fits.
    std::memcpy(h + pos, sortName.data(), sortName.size());
    return d;
}

bool HasBlob(const std::vector<ParadoxField> &fields)
{
    for (const ParadoxField &f : fields)
        if (IsBlob(f.type))
            return true;
    return false;
}

// The files that the new table leaves behind: old companions it does not write again.
std::vector<std::string> StaleCompanions(const std::string &path,
                                         const std::vector<std::string> &written)
{
    std::vector<std::string> out;
    // Names are compared without case because Companion may write ".MB" where an old ".mb" exists.
    // The .db itself is skipped because its move replaces it. Anything else not rewritten, such as
    // .xnn, .val or an .mb when the new fields have no blob, is returned for removal.
    for (const std::string &f : ParadoxTableFiles(path)) {
        if (f == path)
            continue;
        bool kept = false;
        for (const std::string &w : written)
            kept = kept || Lower(w) == Lower(f);
        if (!kept)
            out.push_back(f);
    }
    return out;
}

} // namespace

std::vector<std::string> ParadoxTableFiles(const std::string &path)
{
    std::vector<std::string> out;
    // The table is listed only if it exists; companions are listed even without it.
    if (FileExists(path))
        out.push_back(path);
    const fs::path table(path);
    // A companion has the table's stem, compared without case, and one of the listed extensions. A
    // 4-character extension of "x" or "y" followed by two hex digits, such as ".X0A", counts as an
    // index.
    const std::string stem = Lower(table.stem().string());
    std::error_code ec;
    // A bare file name is looked up in the current directory.
    const fs::path dir = table.has_parent_path() ? table.parent_path() : fs::path(".");
    // With the error_code form, a directory that cannot be read simply yields no entries.
    for (const auto &entry : fs::directory_iterator(dir, ec)) {
        const fs::path p = entry.path();
        if (Lower(p.stem().string()) != stem || p == table)
            continue;
        const std::string ext = Lower(p.extension().string());
        const bool indexFile = ext.size() == 4 && (ext[1] == 'x' || ext[1] == 'y') &&
                               std::isxdigit(static_cast<unsigned char>(ext[2])) &&
                               std::isxdigit(static_cast<unsigned char>(ext[3]));
        if (indexFile || ext == ".px" || ext == ".mb" || ext == ".val" || ext == ".tv" ||
            ext == ".fam")
            out.push_back(p.string());
    }
    return out;
}

void CreateParadoxTable(const std::string &path, const std::vector<ParadoxField> &fields,
                        const ParadoxCreateOptions &options)
{
    // Built first, so bad fields or options throw before any lock is taken or any file is written.
    const std::string header = TableHeader(path, fields, options);
    FileLock replacing; // an old table of that name: keeps opens of it off the new files
    replacing.TryLock(path);
    DbfRewrite rewrite;
    try {
        const std::string db = CreateSiblingTempFile(path);
        // Each temporary file is recorded in the moves as soon as it exists, so the catch block
        // hands every created file to DbfDiscardRewrite.
        rewrite.moves.emplace_back(db, path);
        WriteFileAtomically(db, header);
        std::vector<std::string> written = {path};
        if (HasBlob(fields)) {
            const std::string mb = Companion(path, ".mb");
            const std::string temp = CreateSiblingTempFile(mb);
            rewrite.moves.emplace_back(temp, mb);
            WriteFileAtomically(temp, ParadoxBlobFile::EmptyFile());
            written.push_back(mb);
        }
        // The index is built from the temporary .db, which has no blocks. The .px is therefore the
        // 0x800-byte header alone, with zero blocks and one level.
        if (options.keyFields > 0) {
            ParadoxTable t;
            t.Open(db);
            const std::string px = Companion(path, ".px");
            const std::string temp = CreateSiblingTempFile(px);
            rewrite.moves.emplace_back(temp, px);
            WriteFileAtomically(temp, BuildParadoxPrimaryIndex(t));
            written.push_back(px);
        }
        // The removals are computed only after the whole list of written names is known.
        rewrite.removals = StaleCompanions(path, written);
        DbfCommitRewrite(path, rewrite);
    } catch (...) {
        DbfDiscardRewrite(path, rewrite);
        throw;
    }
}

void PackParadoxTable(const std::string &path)
{
    ParadoxTable old;
    old.Open(path, 437, true); // exclusive of other writers of this process; finishes a rewrite
    FileLock lock;             // until the renames are done: keeps the new files from cleanup
    if (!lock.TryLock(path))
        throw Error(kErrGeneral, "Table \"" + path + "\" is being rewritten elsewhere");
    std::vector<ParadoxField> fields = old.fields();
    // The new table starts as a copy of the old header with no blocks.
    std::string header = ReadWholeFile(path).substr(0, old.header().headerSize);
    char *h = header.data();
    Put32(h + 0x06, 0);
    for (const std::size_t at : {0x0A, 0x0C, 0x0E, 0x10, 0x3A})
        Put16(h + at, 0);
    const fs::path table(path);
    const std::string ext = table.extension().string();
    fs::path temp = table;
    // The temporary name is fixed: "orders.DB" becomes "orders_vellum_pack.DB", and its companions
    // follow that case, as in "orders_vellum_pack.MB".
    temp.replace_filename(table.stem().string() + "_vellum_pack" + ext);
    const std::string newDb = temp.string();
    const std::string newMb = Companion(newDb, ".mb"), newPx = Companion(newDb, ".px");
    DbfRewrite rewrite;
    // The .db move is registered before anything is written, so a failure at any later step
    // discards it.
    rewrite.moves.emplace_back(newDb, path);
    try {
        RewriteCheckpoint(RewriteStep::WriteTemporary, newDb);
        WriteFileAtomically(newDb, header);
        if (HasBlob(fields)) {
            RewriteCheckpoint(RewriteStep::WriteTemporary, newMb);
            WriteFileAtomically(newMb, ParadoxBlobFile::EmptyFile());
            // The .mb move is registered only after its temporary file has been written.
            rewrite.moves.emplace_back(newMb, Companion(path, ".mb"));
        }
        RewriteCheckpoint(RewriteStep::WriteTemporary, newDb);
        {
            ParadoxTable packed;
            packed.Open(newDb, old.codePage(), true);
            std::vector<std::uint32_t> ids;
            // Records are copied in the old table's chain order; deleted records are not copied,
            // which is what shrinks the file.
            old.ChainOrder(ids);
            for (const std::uint32_t id : ids)
                packed.Add(packed.AdoptRecord(old, id));
            packed.Flush();
        }
        // A .px is moved only if writing the packed table produced one.
        if (FileExists(newPx))
            rewrite.moves.emplace_back(newPx, Companion(path, ".px"));
        // The old table is closed before the commit so its files can be replaced.
        old.Close();
        DbfCommitRewrite(path, rewrite);
    } catch (...) {
        // If a journal exists, the commit got far enough to have its renames finished at the next
        // open. The new .px must then stay, so it is removed only when there is no journal.
        if (!FileExists(DbfRewriteJournalPath(path)))
            std::remove(newPx.c_str());
        DbfDiscardRewrite(path, rewrite);
        throw;
    }
}

void DeleteParadoxTable(const std::string &path)
{
    for (const std::string &f : ParadoxTableFiles(path))
        if (std::remove(f.c_str()) != 0 && errno != ENOENT)
            throw Error("Cannot delete file \"" + f + "\": " + std::strerror(errno));
}

std::string RenameParadoxTable(const std::string &path, const std::string &newName)
{
    // A new name with a directory is used as given; otherwise it goes beside the old table. So
    // "orders2" becomes "<dir>/orders2.db".
    fs::path target = fs::path(newName).has_parent_path() ? fs::path(newName)
                                                          : fs::path(path).parent_path() / newName;
    if (!target.has_extension())
        target += ".db";
    const std::string targetStem = (target.parent_path() / target.stem()).string();
    FileLock lock; // until the renames are done
    // The lock is taken only when the .db exists; a table made only of companions is renamed
    // without one.
    if (FileExists(path) && !lock.TryLock(path))
        throw Error(kErrGeneral, "Table \"" + path + "\" is being rewritten elsewhere");
    DbfRewrite rewrite;
    rewrite.alsoJournalFor.push_back(path); // an open by the old name finishes the rename too
    for (const std::string &f : ParadoxTableFiles(path)) {
        // Companions keep their own extension under the new stem, so "orders.PX" becomes
        // "orders2.PX", while the .db goes to the exact target.
        const std::string to =
            f == path ? target.string() : targetStem + fs::path(f).extension().string();
        // Every target is checked before the commit, so an existing file aborts the rename before
        // anything moves.
        if (FileExists(to))
            throw Error(kErrGeneral,
                        "Cannot rename table \"" + path + "\": \"" + to + "\" exists already");
        rewrite.moves.emplace_back(f, to);
    }
    if (rewrite.moves.empty())
        throw Error(kErrGeneral, "Cannot rename table \"" + path + "\": the file does not exist");
    // The commit is made under the new name; the journal noted for the old path lets an open by
    // either name finish it.
    DbfCommitRewrite(target.string(), rewrite);
    return target.string();
}

} // namespace vellum::engine
