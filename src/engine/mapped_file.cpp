// Read-only mappings of whole files.
#include "engine/mapped_file.h"

#include "engine/error.h"
#include "engine/file_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellum::engine {

namespace {

[[noreturn]] void Fail(const char *what, const std::string &path, int err)
{
    throw Error(std::string(what) + " \"" + path + "\": " + std::strerror(err));
}

} // namespace

MappedFile::~MappedFile()
{
    Close();
}

void MappedFile::Close()
{
    if (m_mapped)
        ::munmap(const_cast<char *>(m_data), m_size);
    m_mapped = false;
    m_data = nullptr;
    m_size = 0;
    m_copy.clear();
    m_copy.shrink_to_fit();
}

void MappedFile::Open(const std::string &path)
{
    Close();
    const int fd = OpenRegularFile(path, O_RDONLY); // a FIFO or a device is refused
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        Fail("Cannot read file", path, err);
    }
    if (st.st_size <= 0) { // nothing to map (mmap refuses a length of 0)
        ::close(fd);
        return;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    void *p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    const int err = errno;
    ::close(fd); // the mapping keeps the file
    if (p == MAP_FAILED)
        Fail("Cannot map file", path, err);
    ::madvise(p, size, MADV_SEQUENTIAL);
    m_data = static_cast<const char *>(p);
    m_size = size;
    m_mapped = true;
}

} // namespace vellum::engine
