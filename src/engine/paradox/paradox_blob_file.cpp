// ParadoxBlobFile: reading blobs out of a Paradox .mb file.
#include "engine/paradox/paradox_blob_file.h"

#include "engine/error.h"
#include "engine/file_io.h"

namespace vellum::engine {

namespace {

constexpr std::uint32_t kChunk = 4096;
constexpr unsigned char kSingleBlock = 2;
constexpr unsigned char kSubBlock = 3;

std::uint32_t Le16(const std::string &d, std::size_t at)
{
    return static_cast<unsigned char>(d[at]) | (static_cast<unsigned char>(d[at + 1]) << 8);
}

std::uint32_t Le32(const std::string &d, std::size_t at)
{
    return Le16(d, at) | (Le16(d, at + 2) << 16);
}

} // namespace

void ParadoxBlobFile::Open(const std::string &path)
{
    m_path = path;
    m_data = ReadWholeFile(path);
    m_open = true;
}

void ParadoxBlobFile::Fail(const std::string &what) const
{
    throw Error(kErrBadFile, m_path + ": " + what);
}

std::string_view ParadoxBlobFile::Read(std::uint32_t offset, std::uint32_t length) const
{
    const std::uint64_t block = offset & 0xFFFFFF00u;
    const unsigned index = offset & 0xFFu;
    const std::uint64_t size = m_data.size();
    if (block == 0 || block + 12 > size)
        Fail("blob pointer " + std::to_string(offset) + " out of range");
    const auto type = static_cast<unsigned char>(m_data[block]);
    const std::uint64_t chunks = Le16(m_data, block + 1);
    const std::uint64_t blockEnd = block + chunks * kChunk;
    if (chunks == 0 || blockEnd > size)
        Fail("blob block at " + std::to_string(block) + " runs past the end of the file");
    if (type == kSingleBlock) {
        if (index != 0xFF)
            Fail("blob pointer " + std::to_string(offset) + " names a slot of a single blob");
        const std::uint64_t stored = Le32(m_data, block + 3);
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
        if (length > units * 16ull || data + length > blockEnd)
            Fail("blob slot " + std::to_string(index) + " at " + std::to_string(block) +
                 " runs past its block");
        return std::string_view(m_data).substr(data, length);
    }
    Fail("blob pointer " + std::to_string(offset) + " leads to a block of type " +
         std::to_string(type));
}

} // namespace vellum::engine
