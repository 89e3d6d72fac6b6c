// File helpers on POSIX calls, so that errors carry errno texts and writes can be synced.
#include "engine/file_io.h"

#include "engine/error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellum::engine {

namespace {

// For example, what "Cannot open file", path "/d/a.db" and ENOENT give: Cannot open file
// "/d/a.db": followed by the system's text for ENOENT.
std::string Describe(const std::string &what, const std::string &path, int err)
{
    return what + " \"" + path + "\": " + std::strerror(err);
}

// Owns a descriptor and closes it on scope exit, so every throw below still closes it; release
// hands ownership out and leaves -1, so nothing is closed twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// The file that replaces original gets original's permissions and, where allowed, its group;
// without an original, the usual 0666 & ~umask (mkstemp makes 0600).
void KeepModeOf(const std::string &original, int fd)
{
    struct stat st {};
    if (::stat(original.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
        // A uid of -1 leaves the owner as it is and changes only the group.
        if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
            // Not a member of the group: the file keeps the user's group.
        }
    } else {
        // umask can only be read by setting it, so it is set to 0 and put straight back; for that
        // moment the whole process has a zero mask.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
}

} // namespace

int OpenRegularFile(const std::string &path, int flags)
{
    // Non-blocking, so that opening a FIFO does not wait for a writer; the type is checked on
    // the descriptor itself, then blocking reads are restored.
    FileDescriptor fd(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        throw Error(Describe("Cannot open file", path, errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw Error(Describe("Cannot read file", path, errno));
    if (S_ISDIR(st.st_mode))
        throw Error(Describe("Cannot read file", path, EISDIR));
    if (!S_ISREG(st.st_mode))
        throw Error("Cannot read file \"" + path + "\": not a regular file");
    const int current = ::fcntl(fd.get(), F_GETFL);
    if (current >= 0)
        ::fcntl(fd.get(), F_SETFL, current & ~O_NONBLOCK);
    // The caller now owns the returned descriptor and must close it.
    return fd.release();
}

std::string ReadWholeFile(const std::string &path)
{
    FileDescriptor fd(OpenRegularFile(path, O_RDONLY));
    struct stat st {};
    ::fstat(fd.get(), &st);
    std::string data;
    // st starts zeroed, so a failed fstat only skips the reserve; the loop reads until end of file
    // whatever size was reported.
    if (st.st_size > 0)
        data.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Error(Describe("Cannot read file", path, errno));
        }
        if (n == 0)
            break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
}

std::string CreateSiblingTempFile(const std::string &target)
{
    // mkstemp replaces the six X in place, so pattern becomes the created file's path. Keeping it
    // beside target keeps it on the same file system, which a later rename needs.
    std::string pattern = target + ".tmp-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw Error(Describe("Cannot create a temporary file beside", target, errno));
    // The empty file stays on disk after the descriptor closes; the caller must rename or remove
    // it.
    KeepModeOf(target, fd);
    ::close(fd);
    return pattern;
}

void ReplaceFile(const std::string &from, const std::string &to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        throw Error(Describe("Cannot replace file", to, errno));
}

void WriteFileAtomically(const std::string &path, std::string_view bytes)
{
    std::string temp = path + ".tmp-XXXXXX";
    FileDescriptor fd(::mkstemp(temp.data()));
    if (fd.get() < 0)
        throw Error(Describe("Cannot create file", path, errno));
    // errno is saved first because close and unlink can change it; the descriptor is released
    // before closing so its destructor does not close it again.
    auto fail = [&](const char *what) {
        const int err = errno;
        ::close(fd.release());
        ::unlink(temp.c_str());
        throw Error(Describe(what, path, err));
    };
    KeepModeOf(path, fd.get()); // the permissions of the file being replaced
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Cannot write file");
        }
        done += static_cast<std::size_t>(n);
    }
    // The data reaches the disk before the rename makes it visible under path. On any failure the
    // temporary file is removed and the old file at path is left as it was.
    if (::fsync(fd.get()) != 0)
        fail("Cannot write file");
    // close can report a delayed write error, so its result is checked as well.
    if (::close(fd.release()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        throw Error(Describe("Cannot write file", path, err));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        throw Error(Describe("Cannot replace file", path, err));
    }
}

void KeepPermissions(const std::string &original, const std::string &replacement)
{
    // If the replacement cannot be opened or the original is missing, nothing is changed and no
    // error is raised.
    FileDescriptor fd(::open(replacement.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() >= 0 && FileExists(original))
        KeepModeOf(original, fd.get());
}

bool FileExists(const std::string &path)
{
    struct stat st {};
    // stat follows links, so a link to a missing file gives false; anything that exists and is not
    // a folder, a FIFO included, gives true.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void SyncFile(const std::string &path)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0)
        throw Error(Describe("Cannot write file", path, errno));
}

void SyncFolderOf(const std::string &path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare name such as "a.db" has no parent, so the current folder is synced.
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Some file systems refuse fsync on a folder; its entries are then as safe as they get.
    if (fd.get() < 0 || (::fsync(fd.get()) != 0 && errno != EINVAL && errno != EROFS))
        throw Error(Describe("Cannot write folder", folder, errno));
}

FileLock::~FileLock()
{
    Unlock();
}

bool FileLock::TryLock(const std::string &path)
{
    // Any lock held before is dropped first, so a failed try leaves this object holding none.
    Unlock();
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    // LOCK_NB makes the call fail at once instead of waiting when another open of the file holds
    // the lock; a missing file also gives false.
    if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    m_fd = fd.release();
    return true;
}

void FileLock::Unlock()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace vellum::engine
