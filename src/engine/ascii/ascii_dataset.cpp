// The ASCII table dataset: records as lines of the data file, changes appended or rewritten.
#include "engine/ascii/ascii_dataset.h"

#include "engine/error.h"
#include "engine/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vellum::engine {

AsciiDataset::AsciiDataset() = default;

AsciiDataset::~AsciiDataset()
{
    try {
        Close();
    } catch (...) {
        // A destructor cannot report a failed write; Close before destroying to see it.
    }
}

void AsciiDataset::SetFileName(std::string fileName)
{
    // Flush writes to m_fileName, so changing the name while open would send pending changes to a
    // different file than the one loaded.
    if (Active())
        Fail(kErrState, "Cannot change this property of an open dataset");
    m_fileName = std::move(fileName);
}

void AsciiDataset::OpenTable(std::vector<FieldDef> &defs)
{
    if (m_fileName.empty())
        throw Error(kErrGeneral, "No file name given for the ASCII table");
    // An empty path means no schema file was found; the open fails before the data file is read.
    m_schemaFile = AsciiSchemaPathFor(m_fileName);
    if (m_schemaFile.empty())
        throw Error(kErrBadFile, "ASCII table \"" + m_fileName +
                                     "\": no schema file (.sch) of the same name beside it");
    AsciiSchema schema = LoadAsciiSchema(m_schemaFile);
    // Quoting applies only to separated records with a DELIMITER; for fixed records or a '\0'
    // delimiter the file is read unquoted, and '"' only fills the argument.
    const bool quoted = !schema.fixed && schema.delimiter != '\0';
    m_file.Load(m_fileName, schema.codePage, quoted, schema.separator,
                quoted ? schema.delimiter : '"');
    defs.clear();
    for (const AsciiFieldSpec &f : schema.fields)
        defs.push_back(AsciiFieldDef(f));
    // The format takes the schema only after its fields were copied into defs, because the move
    // leaves schema empty.
    m_format = std::make_unique<AsciiRecordFormat>(std::move(schema));

    // The edit layer is sized to the file's record count, so it starts with no changes over the
    // loaded lines.
    m_edits.Reset(m_file.RecordCount());
    m_pendingAppends.clear();
    m_rewrite = false;
}

void AsciiDataset::CloseTable()
{
    // Every change not yet flushed is dropped here along with the loaded file.
    m_file.Reset(0);
    m_edits.Reset(0);
    m_pendingAppends.clear();
    m_rewrite = false;
}

std::string_view AsciiDataset::Line(RecordId id) const
{
    // Edited and appended records come from the edit layer; other lines are decoded into
    // m_decodeScratch, so the view stays valid only until the next call that reads from the file.
    if (const std::string *changed = m_edits.Text(id))
        return *changed;
    return m_file.Record(id, m_decodeScratch);
}

void AsciiDataset::ReadRecord(RecordId id, RecordBuffer &buf) const
{
    AsciiRecordFormat::Failure failure;
    if (!m_format->Decode(Line(id), buf.values, buf.raw, failure)) {
        // Only lines still as loaded have a file line number; an edited record's message leaves it
        // out.
        const std::string where = m_edits.Text(id) == nullptr
                                      ? ", line " + std::to_string(m_file.LineNumber(id))
                                      : std::string();
        const AsciiFieldSpec &f = Schema().fields[static_cast<std::size_t>(failure.field)];
        throw Error(kErrConversion, "ASCII table \"" + m_fileName + "\"" + where + ", field " +
                                        f.name + ": '" + failure.text + "' is not a valid " +
                                        std::string(AsciiFieldTypeName(f.type)) + " value");
    }
    buf.MarkAllDecoded();
}

std::string AsciiDataset::EncodeRecord(const RecordBuffer &buf) const
{
    std::string line;
    try {
        m_format->Encode(buf.values, line);
    } catch (const Error &e) {
        // The error keeps its code; only the table's file name is put in front of the message.
        throw Error(e.code(), "ASCII table \"" + m_fileName + "\": " + e.what());
    }
    return line;
}

void AsciiDataset::WriteRecord(RecordId id, const RecordBuffer &buf)
{
    // Changing an existing line needs the whole file rewritten, whereas AppendRecord only queues
    // the id, so a batch of appends alone stays cheap.
    m_edits.Change(id, EncodeRecord(buf));
    m_rewrite = true;
}

RecordId AsciiDataset::AppendRecord(const RecordBuffer &buf)
{
    const RecordId id = m_edits.Append(EncodeRecord(buf));
    m_pendingAppends.push_back(id);
    return id;
}

RecordId AsciiDataset::InsertRecord(const RecordBuffer &buf, RecordId before)
{
    const RecordId id = m_edits.Insert(EncodeRecord(buf), before);
    m_rewrite = true;
    return id;
}

void AsciiDataset::DeleteRecord(RecordId id)
{
    m_edits.Delete(id);
    m_rewrite = true;
}

void AsciiDataset::Flush()
{
    // A rewrite also writes appended records, since they live in the edit layer, so pending
    // appends are dropped in either branch. If the write throws, the flags stay set and the next
    // Flush tries again.
    if (m_rewrite)
        WriteWholeFile();
    else if (!m_pendingAppends.empty())
        AppendToFile();
    m_rewrite = false;
    m_pendingAppends.clear();
}

// Records left as they were are written byte for byte, the others in the file's encoding.
// The mapping keeps the old file readable after the rename, so records read on from it.
void AsciiDataset::WriteWholeFile()
{
    std::string out = m_file.Encode({}, true);
    out.reserve(m_file.TextBytes() + 1024);
    // The line end is encoded once and added after every record, the last one included.
    const std::string lineEnd = m_file.Encode(m_file.LineEnd(), false);
    m_edits.ForEachInOrder([&](RecordId id) {
        if (const std::string *changed = m_edits.Text(id))
            out += m_file.Encode(*changed, false);
        else
            m_file.AppendFileRecord(out, id);
        out += lineEnd;
    });
    WriteFileAtomically(m_fileName, out);
}

void AsciiDataset::AppendToFile()
{
    // Lines are gathered as UTF-8 and encoded into the file's code page in one go below.
    std::string text;
    for (const RecordId id : m_pendingAppends) {
        text.append(Line(id));
        text += m_file.LineEnd();
    }
    const auto fail = [this](const std::string &what) {
        throw Error(kErrGeneral, "Cannot append to \"" + m_fileName + "\": " + what);
    };
    int fd = -1;
    try {
        fd = OpenRegularFile(m_fileName, O_RDWR);
    } catch (const Error &e) {
        fail(e.what());
    }
    // size is where the file ended before this write; a failed write truncates back to it.
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size < 0) {
        ::close(fd);
        fail(std::strerror(errno));
    }
    std::string bytes;
    // An empty file, or a last byte that cannot be read, is taken as ending in a line end, so no
    // extra line end is written.
    char last = '\n';
    if (size > 0 && ::pread(fd, &last, 1, size - 1) != 1)
        last = '\n';
    if (last != '\n')
        bytes = m_file.LineEnd(); // the last line had no line end
    bytes += m_file.Encode(text, false);
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop runs until all are written; EINTR
    // retries, and a zero return is reported as no space.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const std::string why = std::strerror(n < 0 ? errno : ENOSPC);
            // Leave the file as it was rather than with half a record at its end.
            [[maybe_unused]] const int truncated = ::ftruncate(fd, size);
            ::close(fd);
            fail(why);
        }
        done += static_cast<std::size_t>(n);
    }
    const bool synced = ::fdatasync(fd) == 0;
    // errno is saved before close can overwrite it; a failed sync is reported with its own error,
    // otherwise close's.
    const int syncError = errno;
    if (::close(fd) != 0 || !synced)
        fail(std::strerror(synced ? errno : syncError));
}

void AsciiDataset::RewriteFile()
{
    if (!Active())
        Fail(kErrState, "The ASCII table is not open");
    // Flushing first puts every pending change in the file. Each record is then decoded and
    // encoded again into a copy of the edit layer, so unchanged lines are rewritten in normalized
    // form. A record that cannot be decoded throws before m_edits is touched.
    Flush();
    RecordBuffer buf;
    buf.Reset(Schema().fields.size());
    TextEditLayer rewritten = m_edits;
    m_edits.ForEachInOrder([&](RecordId id) {
        // ReadRecord reads through m_edits, not the copy, so each record is read from its current
        // text.
        ReadRecord(id, buf);
        rewritten.Change(id, EncodeRecord(buf));
    });
    std::swap(rewritten, m_edits);
    try {
        WriteWholeFile();
    } catch (...) {
        // After a successful write, m_edits keeps the re-encoded texts; only a failure swaps the
        // old edits back.
        std::swap(rewritten, m_edits); // the edits as they were
        throw;
    }
}

} // namespace vellum::engine
