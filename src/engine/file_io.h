// Whole-file reading and crash-safe replacement of files (temporary file beside it + rename).
#pragma once

#include <string>
#include <string_view>

namespace vellum::engine {

// Reads the whole file; throws engine::Error naming the file when it cannot be read.
std::string ReadWholeFile(const std::string &path);

// open(2) for a table or data file: only a regular file is opened (a FIFO would block the
// reader forever and a device such as /dev/zero never ends); anything else, or a failed open,
// throws engine::Error naming the file. The descriptor is the caller's to close.
int OpenRegularFile(const std::string &path, int flags);

// Writes the bytes to a temporary file in the same folder, flushes it to disk and renames it
// over path. On any failure the temporary file is removed, the old file stays as it was, and
// engine::Error names the file and the cause.
void WriteFileAtomically(const std::string &path, std::string_view bytes);

// A temporary path beside target (same folder, so that a rename replaces it atomically);
// the file is created empty and exclusively. The caller writes it and renames it over target.
std::string CreateSiblingTempFile(const std::string &target);

// Gives replacement (a new file about to be renamed over original) the permissions and group
// of original; nothing when either is missing.
void KeepPermissions(const std::string &original, const std::string &replacement);

// Renames from over to; throws engine::Error naming both on failure.
void ReplaceFile(const std::string &from, const std::string &to);

bool FileExists(const std::string &path);

// Flushes a file's data, or a folder's entries (the renames made in it), to disk; throws
// engine::Error naming the path on failure.
void SyncFile(const std::string &path);
void SyncFolderOf(const std::string &path);

// An exclusive advisory lock (flock) on a file, held while the object lives and released by
// the system when the process ends.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Takes the lock without waiting; false when the file cannot be opened or another open
    // of it (in this process or another) holds a lock.
    bool TryLock(const std::string &path);
    void Unlock();

private:
    int m_fd = -1;
};

} // namespace vellum::engine
