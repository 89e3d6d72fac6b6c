// ParadoxBlobFile: reading blobs out of a Paradox .mb file and adding new ones.
#include "engine/paradox/paradox_blob_file.h"

#include "engine/error.h"
#include "engine/file_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vellum::engine {

namespace {

constexpr std::uint32_t kChunk = 4096;
constexpr unsigned char kSingleBlock = 2;
constexpr unsigned char kSubBlock = 3;
constexpr std::uint32_t kSubThreshold = 2048; // larger blobs get blocks of their own
// Each shared block has a table of 64 slot entries of 5 bytes from byte 12: start unit, unit
// count, a 16-bit field set to 1, and the bytes used in the last unit.
constexpr std::uint32_t kSubSlots = 64;
// The slot table ends at byte 12 + 64 * 5 = 332, so data starts at unit 21, byte 336.
constexpr std::uint32_t kSubDataStart = 21; // in 16-byte units, after the slot table

void Put16(std::string &d, std::size_t at, std::uint32_t v)
{
    d[at] = static_cast<char>(v & 0xFF);
    d[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string &d, std::size_t at, std::uint32_t v)
{
    Put16(d, at, v & 0xFFFF);
    Put16(d, at + 2, v >> 16);
}

std::uint32_t Le16(const std::string &d, std::size_t at)
{
    return static_cast<unsigned char>(d[at]) | (static_cast<unsigned char>(d[at + 1]) << 8);
}

std::uint32_t Le32(const std::string &d, std::size_t at)
{
    return Le16(d, at) | (Le16(d, at + 2) << 16);
}

} // namespace

// Nothing touches the disk here. Add writes the header block into the empty m_data, and the first
// Flush creates the file.
void ParadoxBlobFile::Create(const std::string &path)
{
    m_path = path;
    m_data.clear();
    m_flushed = 0;
    m_sharedBlock = 0;
    m_open = true;
}

void ParadoxBlobFile::Open(const std::string &path)
{
    m_path = path;
    m_data = ReadWholeFile(path);
    // Everything read is already on disk, so Flush writes only what is added later.
    m_flushed = m_data.size();
    // A shared block from the loaded file is never reused; the first small blob after Open starts
    // a new one at the end.
    m_sharedBlock = 0;
    m_open = true;
}

std::string ParadoxBlobFile::EmptyFile()
{
    // The header block: its type and size, a modification count and the allocation
    // parameters (4 KiB blocks, 16-byte units, 64 slots per shared block).
    std::string d(kChunk, '\0');
    static const unsigned char kHead[] = {0x00, 0x01, 0x00, 0x01, 0x00, 0x82, 0x73, 0x02,
                                          0x00, 0x29, 0x00, 0x00, 0x00, 0x10, 0x00, 0x10,
                                          0x10, 0x40, 0x00, 0x00, 0x08, 0x00};
    std::memcpy(d.data(), kHead, sizeof kHead);
    return d;
}

std::uint32_t ParadoxBlobFile::Add(std::string_view bytes)
{
    const auto length = static_cast<std::uint32_t>(bytes.size());
    if (m_data.empty()) {
        m_data = EmptyFile();
        m_flushed = 0;
    }
    if (m_data.size() % kChunk != 0) // a file cut inside a block: new blocks start after it
        m_data.resize((m_data.size() + kChunk - 1) / kChunk * kChunk, '\0');
    if (length <= kSubThreshold) {
        // The length is rounded up to 16-byte units: 20 bytes take 2 units, 16 bytes take 1.
        const std::uint32_t units = (length + 15) / 16;
        // Find a free slot and room after the last used unit of the shared block.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (m_sharedBlock == 0) {
                // A new shared block goes at the end of the data, typed as a sub-block with a
                // chunk count of 1.
                m_sharedBlock = m_data.size();
                m_data.resize(m_data.size() + kChunk, '\0');
                m_data[m_sharedBlock] = static_cast<char>(kSubBlock);
                Put16(m_data, m_sharedBlock + 1, 1);
            }
            const std::size_t block = m_sharedBlock;
            // used ends as the end of the highest occupied unit range, so new data goes after
            // every existing blob. freeSlot becomes the first slot whose start byte is 0.
            std::uint32_t used = kSubDataStart, freeSlot = kSubSlots;
            for (std::uint32_t i = 0; i < kSubSlots; ++i) {
                const std::size_t entry = block + 12 + i * 5;
                const auto start = static_cast<unsigned char>(m_data[entry]);
                const auto size = static_cast<unsigned char>(m_data[entry + 1]);
                if (start == 0) {
                    if (freeSlot == kSubSlots)
                        freeSlot = i;
                } else {
                    used = std::max<std::uint32_t>(used, start + size);
                }
            }
            // A block holds kChunk / 16 = 256 units. This check also keeps the start unit within
            // the one byte of its slot entry.
            if (freeSlot == kSubSlots || used + units > kChunk / 16) {
                m_sharedBlock = 0; // full: start another one
                continue;
            }
            const std::size_t entry = block + 12 + freeSlot * 5;
            m_data[entry] = static_cast<char>(used);
            m_data[entry + 1] = static_cast<char>(units);
            Put16(m_data, entry + 2, 1);
            // This is the number of bytes in the last unit. For 20 bytes with 2 units it is 20 -
            // 16 = 4; for 32 bytes it is 16.
            m_data[entry + 4] = static_cast<char>(length - (units - 1) * 16);
            std::memcpy(m_data.data() + block + used * 16, bytes.data(), length);
            // The shared block may already be on disk. Lowering m_flushed makes the next Flush
            // write again from that block, so the new slot and data reach the file.
            m_flushed = std::min(m_flushed, block);
            // Blocks start at multiples of 4096, so the low byte of the offset is free to hold the
            // slot index.
            return static_cast<std::uint32_t>(block) | freeSlot;
        }
    }
    const std::size_t block = m_data.size();
    // A single-blob block has a 9-byte header (type, chunk count, length, a 16-bit 1). For
    // example, 5000 bytes need (9 + 5000 + 4095) / 4096 = 2 chunks.
    const std::size_t chunks = (9 + bytes.size() + kChunk - 1) / kChunk;
    if (block + chunks * kChunk > 0xFFFFFF00u)
        Fail("the blob file is full");
    m_data.resize(block + chunks * kChunk, '\0');
    m_data[block] = static_cast<char>(kSingleBlock);
    Put16(m_data, block + 1, static_cast<std::uint32_t>(chunks));
    Put32(m_data, block + 3, length);
    Put16(m_data, block + 7, 1);
    std::memcpy(m_data.data() + block + 9, bytes.data(), bytes.size());
    // Low byte 0xFF marks a single blob; Read rejects any other index for such a block.
    return static_cast<std::uint32_t>(block) | 0xFF;
}

void ParadoxBlobFile::Flush()
{
    // With nothing added since the last flush, the file is not even opened.
    if (m_flushed >= m_data.size())
        return;
    // There is no O_TRUNC. pwrite writes at absolute offsets from m_flushed, so bytes already on
    // disk before that point are left as they are.
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        Fail(std::string("cannot open for writing: ") + std::strerror(errno));
    std::size_t at = m_flushed;
    // pwrite may write less than asked, so the loop continues from where it stopped.
    while (at < m_data.size()) {
        const ssize_t n =
            ::pwrite(fd, m_data.data() + at, m_data.size() - at, static_cast<off_t>(at));
        if (n <= 0) {
            const int err = errno;
            ::close(fd);
            Fail(std::string("cannot write: ") + std::strerror(err));
        }
        at += static_cast<std::size_t>(n);
    }
    const bool synced = ::fdatasync(fd) == 0;
    ::close(fd);
    if (!synced)
        Fail(std::string("cannot write: ") + std::strerror(errno));
    // m_flushed moves only after a successful sync; after any failure the next Flush writes the
    // same range again.
    m_flushed = m_data.size();
}

void ParadoxBlobFile::Fail(const std::string &what) const
{
    throw Error(kErrBadFile, m_path + ": " + what);
}

std::string_view ParadoxBlobFile::Read(std::uint32_t offset, std::uint32_t length) const
{
    // The pointer splits into block offset and slot. For example, 0x3002 gives block 0x3000 and
    // slot 2. Offset 0 is the header block and is refused.
    const std::uint64_t block = offset & 0xFFFFFF00u;
    const unsigned index = offset & 0xFFu;
    const std::uint64_t size = m_data.size();
    if (block == 0 || block + 12 > size)
        Fail("blob pointer " + std::to_string(offset) + " out of range");
    const auto type = static_cast<unsigned char>(m_data[block]);
    // Bytes 1-2 of every block hold its size in 4 KiB chunks. The whole block must lie inside the
    // data before any slot or length is trusted.
    const std::uint64_t chunks = Le16(m_data, block + 1);
    const std::uint64_t blockEnd = block + chunks * kChunk;
    if (chunks == 0 || blockEnd > size)
        Fail("blob block at " + std::to_string(block) + " runs past the end of the file");
    if (type == kSingleBlock) {
        if (index != 0xFF)
            Fail("blob pointer " + std::to_string(offset) + " names a slot of a single blob");
        const std::uint64_t stored = Le32(m_data, block + 3);
        // The length stored in the block must be at least the length the record's pointer asks
        // for, and the bytes must fit in the block.
        if (stored < length || block + 9 + length > blockEnd)
            Fail("blob at " + std::to_string(block) + " is shorter than its pointer says");
        return std::string_view(m_data).substr(block + 9, length);
    }
    if (type == kSubBlock) {
        if (index >= 64)
            Fail("blob slot " + std::to_string(index) + " out of range");
        const std::uint64_t entry = block + 12 + index * 5ull;
        const auto start = static_cast<unsigned char>(m_data[entry]);
        const auto units = static_cast<unsigned char>(m_data[entry + 1]);
        if (start == 0 || units == 0)
            Fail("blob slot " + std::to_string(index) + " at " + std::to_string(block) +
                 " is empty");
        const std::uint64_t data = block + start * 16ull;
        // The requested length may not exceed the slot's units * 16 bytes, nor run past the end of
        // its block.
        if (length > units * 16ull || data + length > blockEnd)
            Fail("blob slot " + std::to_string(index) + " at " + std::to_string(block) +
                 " runs past its block");
        return std::string_view(m_data).substr(data, length);
    }
    Fail("blob pointer " + std::to_string(offset) + " leads to a block of type " +
         std::to_string(type));
}

} // namespace vellum::engine
