// Reading and atomically replacing files.
#include "engine/error.h"
#include "engine/file_io.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace vellum::engine;
namespace fs = std::filesystem;

TEST(FileIo, AtomicWriteReplacesAndKeepsMode)
{
    // mkdtemp replaces the X's in place, so the buffer must be writable.
    char tmpl[] = "/tmp/vellum-io-XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    const std::string f = (dir / "t.dbf").string();
    // The embedded NUL proves the write and read go by byte length, not by C-string end.
    WriteFileAtomically(f, std::string("a\0b", 3));
    EXPECT_EQ(ReadWholeFile(f), std::string("a\0b", 3));
    chmod(f.c_str(), 0640);
    WriteFileAtomically(f, "new");
    EXPECT_EQ(ReadWholeFile(f), "new");
    struct stat st {};
    stat(f.c_str(), &st);
    // A rewrite keeps the permission bits that were set by chmod before it.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Exactly one entry remains, so no temporary file is left behind after the replace.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    try {
        ReadWholeFile((dir / "missing").string());
        FAIL();
    } catch (const Error &e) {
        EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos);
    }
    EXPECT_THROW(ReadWholeFile(dir.string()), Error);
    fs::remove_all(dir);
}

// A FIFO or a device named like a table is refused at once: no reader blocks on it or reads
// without end.
TEST(FileIo, OnlyRegularFilesAreOpened)
{
    // A FIFO and a symlink to /dev/zero, each named like a data file. ReadWholeFile and
    // OpenRegularFile must both refuse them, while a plain file still opens and yields a
    // descriptor.
    const fs::path dir =
        fs::temp_directory_path() / ("vellum-special-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string fifo = (dir / "x.csv").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = (dir / "zero.csv").string();
    fs::create_symlink("/dev/zero", zero);
    for (const std::string &path : {fifo, zero}) {
        try {
            ReadWholeFile(path);
            ADD_FAILURE() << "read " << path;
        } catch (const Error &e) {
            EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos)
                << e.what();
        }
        // close runs only if OpenRegularFile returned, so a refusal never closes a stray
        // descriptor.
        EXPECT_THROW(::close(OpenRegularFile(path, O_RDONLY)), Error);
    }
    const std::string plain = (dir / "plain.csv").string();
    WriteFileAtomically(plain, "a,b\n");
    const int fd = OpenRegularFile(plain, O_RDONLY);
    EXPECT_GE(fd, 0);
    ::close(fd);
    fs::remove_all(dir);
}
