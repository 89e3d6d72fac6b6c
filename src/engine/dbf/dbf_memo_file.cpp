// Reads memo blocks with pread (memos are read one at a time) and appends new blocks.
#include "engine/dbf/dbf_memo_file.h"

#include "engine/dbf/dbf_bytes.h"
#include "engine/error.h"
#include "engine/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellum::engine {

namespace {

// Every kind keeps its header in the first 512 bytes. Read and IsPastEnd treat a block that starts
// inside it as no memo, and Append never places a memo there.
constexpr int kHeaderSize = 512;
// Read applies this cap to a length claimed in a block header and also to the 0x1A scan of the
// dBASE III form.
constexpr std::uint64_t kMaxMemo = 1u << 30; // a single memo larger than this is damage

// Only a dot after the last slash counts as an extension, so a dot in a folder name is kept. For
// example "data/v1.2/orders" gives "data/v1.2/orders.dbt" and "orders.DBF" gives "orders.dbt".
std::string WithExtension(const std::string &tablePath, const char *ext)
{
    const auto slash = tablePath.find_last_of('/');
    const auto dot = tablePath.find_last_of('.');
    const std::string base =
        (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            ? tablePath.substr(0, dot)
            : tablePath;
    return base + ext;
}

} // namespace

DbfMemoFile::~DbfMemoFile()
{
    Close();
}

std::string DbfMemoFile::DefaultPathFor(const std::string &tablePath, DbfMemoKind kind)
{
    return WithExtension(tablePath, kind == DbfMemoKind::FoxPro ? ".fpt" : ".dbt");
}

// The lower-case extension is tried before the upper-case one, and the first that exists wins. If
// neither exists, the result is an empty string.
std::string DbfMemoFile::FindFor(const std::string &tablePath, DbfMemoKind kind)
{
    const char *lower = kind == DbfMemoKind::FoxPro ? ".fpt" : ".dbt";
    const char *upper = kind == DbfMemoKind::FoxPro ? ".FPT" : ".DBT";
    for (const char *ext : {lower, upper}) {
        std::string candidate = WithExtension(tablePath, ext);
        if (FileExists(candidate))
            return candidate;
    }
    return {};
}

// The first-free pointer at offset 0 is the first whole block after the header. With dBASE IV and
// 512-byte blocks that is (512+511)/512 = 1, and with FoxPro and 64-byte blocks it is (512+63)/64
// = 8. dBASE III always uses 512-byte blocks, so it stores 1.
void DbfMemoFile::Create(const std::string &path, DbfMemoKind kind, int blockSize)
{
    std::string header(kHeaderSize, '\0');
    switch (kind) {
    case DbfMemoKind::DBase3:
        PutLE32(header, 0, 1);
        header[16] = 0x03;
        break;
    case DbfMemoKind::DBase4:
        blockSize = blockSize > 0 ? blockSize : 512;
        PutLE32(header, 0, static_cast<std::uint32_t>((kHeaderSize + blockSize - 1) / blockSize));
        // dBASE IV stores the block size little-endian at bytes 20-21, while FoxPro stores it
        // big-endian at bytes 6-7.
        PutLE16(header, 20, static_cast<std::uint16_t>(blockSize));
        break;
    case DbfMemoKind::FoxPro:
        blockSize = blockSize > 0 ? blockSize : 64;
        PutBE32(header, 0, static_cast<std::uint32_t>((kHeaderSize + blockSize - 1) / blockSize));
        header[6] = static_cast<char>(blockSize >> 8);
        header[7] = static_cast<char>(blockSize & 0xFF);
        break;
    }
    WriteFileAtomically(path, header);
}

void DbfMemoFile::Fail(const std::string &what) const
{
    throw Error(kErrBadFile, "Memo file \"" + m_path + "\" is damaged: " + what);
}

void DbfMemoFile::Open(const std::string &path, DbfMemoKind kind, bool writable)
{
    // Any descriptor from an earlier Open is closed first, so one object can be opened again.
    Close();
    m_path = path;
    m_kind = kind;
    m_writable = writable;
    // Non-blocking, so that a FIFO does not wait for a writer; only a regular file is read.
    m_fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        throw Error("Cannot open memo file \"" + path + "\": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        throw Error("Cannot open memo file \"" + path + "\": not a regular file");
    }
    m_fileSize = static_cast<std::uint64_t>(st.st_size);
    // The buffer starts zeroed because a file of 8 to 511 bytes fills only its own length. Header
    // fields beyond that length then read as 0, so for dBASE IV the block size falls back to 512.
    char h[kHeaderSize] = {};
    if (m_fileSize < 8)
        Fail("the file is shorter than a memo header");
    ReadAt(0, h, static_cast<std::size_t>(std::min<std::uint64_t>(m_fileSize, kHeaderSize)));
    const std::string_view hv(h, sizeof h);
    switch (kind) {
    case DbfMemoKind::DBase3:
        m_blockSize = 512;
        m_nextFree = GetLE32(hv, 0);
        break;
    case DbfMemoKind::DBase4: {
        const std::uint32_t size = GetLE16(hv, 20);
        // A dBASE IV block size below 64, including 0, is replaced by 512.
        m_blockSize = size >= 64 ? static_cast<int>(size) : 512;
        m_nextFree = GetLE32(hv, 0);
        break;
    }
    case DbfMemoKind::FoxPro:
        m_blockSize = static_cast<int>(GetBE16(hv, 6));
        m_nextFree = GetBE32(hv, 0);
        // FoxPro has no fallback here, and a block size of 0 would put every block at offset 0.
        if (m_blockSize == 0)
            Fail("the block size is 0");
        break;
    }
}

void DbfMemoFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Resetting the descriptor to -1 makes a second Close, or the destructor after Close, do
    // nothing.
    m_fd = -1;
}

// pread may return fewer bytes than asked, so the loop continues from where it stopped and retries
// on EINTR. Reaching end of file before size bytes are read counts as a damaged file.
void DbfMemoFile::ReadAt(std::uint64_t offset, char *out, std::size_t size) const
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(m_fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Error("Cannot read memo file \"" + m_path + "\": " + std::strerror(errno));
        if (n == 0)
            Fail("unexpected end of file");
        done += static_cast<std::size_t>(n);
    }
}

// pwrite may write only part of the bytes, so the loop continues after a partial write and retries
// on EINTR.
void DbfMemoFile::WriteAt(std::uint64_t offset, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(m_fd, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Error("Cannot write memo file \"" + m_path + "\": " + std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
}

// The offset is computed the same way as in Read, so true here means Read would fail with "past
// the end". Example: with 64-byte blocks and a 1000-byte file, block 15 starts at 960 and is in
// range, block 16 starts at 1024 and is past the end, and block 5 starts at 320, inside the
// header, so it means no memo.
bool DbfMemoFile::IsPastEnd(std::uint32_t block) const
{
    const std::uint64_t offset = static_cast<std::uint64_t>(block) * m_blockSize;
    return block != 0 && offset >= kHeaderSize && offset >= m_fileSize;
}

std::string DbfMemoFile::Read(std::uint32_t block, bool *isText) const
{
    // Only the FoxPro branch changes this flag, so dBASE memos always report text.
    if (isText)
        *isText = true;
    const std::uint64_t offset = static_cast<std::uint64_t>(block) * m_blockSize;
    if (block == 0 || offset < kHeaderSize)
        return {};
    if (offset >= m_fileSize)
        Fail("memo block " + std::to_string(block) + " lies past the end of the file");
    // Once offset is below m_fileSize, room is at least 1, which is the number of bytes from the
    // block start to the end of the file.
    const std::uint64_t room = m_fileSize - offset;
    if (m_kind == DbfMemoKind::FoxPro) {
        if (room < 8)
            Fail("memo block " + std::to_string(block) + " is cut short");
        char h[8];
        ReadAt(offset, h, 8);
        const std::string_view hv(h, 8);
        if (isText)
            *isText = GetBE32(hv, 0) == 1;
        const std::uint64_t length = GetBE32(hv, 4);
        // The FoxPro length excludes the 8-byte header. Because room < 8 is rejected first, room -
        // 8 cannot wrap.
        if (length > room - 8 || length > kMaxMemo)
            Fail("memo block " + std::to_string(block) + " claims " + std::to_string(length) +
                 " bytes, more than the file holds");
        std::string data(static_cast<std::size_t>(length), '\0');
        ReadAt(offset + 8, data.data(), data.size());
        return data;
    }
    if (room >= 8) {
        char h[8];
        ReadAt(offset, h, 8);
        const std::string_view hv(h, 8);
        // A dBASE IV block starts with the bytes FF FF 08 00 and then a little-endian length that
        // includes the 8 header bytes. For example, a stored 108 returns 100 bytes. A block
        // without this mark, or with fewer than 8 bytes left, is read as dBASE III text.
        if (m_kind == DbfMemoKind::DBase4 && static_cast<unsigned char>(h[0]) == 0xFF &&
            static_cast<unsigned char>(h[1]) == 0xFF && h[2] == 0x08 && h[3] == 0x00) {
            const std::uint64_t length = GetLE32(hv, 4);
            // Checking length < 8 first keeps length - 8 from wrapping.
            if (length < 8 || length - 8 > room - 8 || length > kMaxMemo)
                Fail("memo block " + std::to_string(block) + " claims " + std::to_string(length) +
                     " bytes, more than the file holds");
            std::string data(static_cast<std::size_t>(length - 8), '\0');
            ReadAt(offset + 8, data.data(), data.size());
            return data;
        }
    }
    // dBASE III form: the text runs to the first 0x1A (or the end of the file).
    std::string data;
    char chunk[512];
    std::uint64_t at = offset;
    // The file is read in 512-byte chunks until the first 0x1A. Reaching end of file or gathering
    // kMaxMemo bytes ends the memo with whatever was read.
    while (at < m_fileSize && data.size() < kMaxMemo) {
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, m_fileSize - at));
        ReadAt(at, chunk, n);
        const void *end = std::memchr(chunk, 0x1A, n);
        if (end) {
            data.append(chunk, static_cast<std::size_t>(static_cast<const char *>(end) - chunk));
            return data;
        }
        data.append(chunk, n);
        at += n;
    }
    return data;
}

std::uint32_t DbfMemoFile::Append(std::string_view data, bool isText)
{
    if (!m_writable)
        throw Error(kErrReadOnly, "Memo file \"" + m_path + "\" is opened read-only");
    const std::uint64_t bs = static_cast<std::uint64_t>(m_blockSize);
    // Never trust a next-free pointer that would overwrite blocks already in the file.
    const std::uint64_t firstFree = std::max<std::uint64_t>(
        {m_nextFree, (m_fileSize + bs - 1) / bs, (kHeaderSize + bs - 1) / bs});
    if (firstFree > 0xFFFFFFF0u)
        throw Error("Memo file \"" + m_path + "\" is full");
    std::string block;
    switch (m_kind) {
    case DbfMemoKind::DBase3:
        block.assign(data);
        // Read ends this form at the first 0x1A, so these bytes close the memo.
        block += "\x1A\x1A";
        break;
    case DbfMemoKind::DBase4:
        block.assign("\xFF\xFF\x08\x00", 4);
        block.resize(8);
        // For dBASE IV the stored length counts the 8-byte header, while for FoxPro below it
        // counts only the data, which matches how Read decodes each kind.
        PutLE32(block, 4, static_cast<std::uint32_t>(data.size() + 8));
        block.append(data);
        break;
    case DbfMemoKind::FoxPro:
        block.resize(8);
        PutBE32(block, 0, isText ? 1 : 0);
        PutBE32(block, 4, static_cast<std::uint32_t>(data.size()));
        block.append(data);
        break;
    }
    // The memo is padded to whole blocks. For example, 100 bytes of FoxPro data plus its 8-byte
    // header makes 108 bytes, which becomes 2 blocks of 64, or 128 bytes.
    const std::uint64_t blocks = (block.size() + bs - 1) / bs;
    block.resize(static_cast<std::size_t>(blocks * bs), '\0');
    const std::uint64_t offset = firstFree * bs;
    WriteAt(offset, block);
    // Keeping m_fileSize current lets later Read and Append calls see the new blocks without
    // another fstat.
    m_fileSize = std::max(m_fileSize, offset + block.size());
    m_nextFree = static_cast<std::uint32_t>(firstFree + blocks);
    // The next-free pointer is written to offset 0 after the memo itself, in the byte order of the
    // kind: big-endian for FoxPro and little-endian otherwise.
    std::string next(4, '\0');
    if (m_kind == DbfMemoKind::FoxPro)
        PutBE32(next, 0, m_nextFree);
    else
        PutLE32(next, 0, m_nextFree);
    WriteAt(0, next);
    return static_cast<std::uint32_t>(firstFree);
}

} // namespace vellum::engine
