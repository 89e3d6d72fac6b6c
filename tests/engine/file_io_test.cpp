// Reading and atomically replacing files.
#include "engine/error.h"
#include "engine/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace vellum::engine;
namespace fs = std::filesystem;

TEST(FileIo, AtomicWriteReplacesAndKeepsMode)
{
    char tmpl[] = "/tmp/vellum-io-XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    const std::string f = (dir / "t.dbf").string();
    WriteFileAtomically(f, std::string("a\0b", 3));
    EXPECT_EQ(ReadWholeFile(f), std::string("a\0b", 3));
    chmod(f.c_str(), 0640);
    WriteFileAtomically(f, "new");
    EXPECT_EQ(ReadWholeFile(f), "new");
    struct stat st {};
    stat(f.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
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
