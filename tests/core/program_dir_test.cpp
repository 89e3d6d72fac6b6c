// The program folder: choice between portable and user folders, and the "<VELLUM>" form.
#include "core/program_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace vellum::core;

namespace {
// mkdtemp creates a unique folder from the XXXXXX template, and the destructor removes it with its
// contents.
struct ScratchDir {
    fs::path path;
    ScratchDir()
    {
        char tmpl[] = "/tmp/vellum-pdir-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~ScratchDir() { fs::remove_all(path); }
};
} // namespace

TEST(ProgramDir, CollapseAndExpand)
{
    // The program folder gets a trailing slash. Collapse swaps a leading program folder for
    // "<VELLUM>" and leaves other paths alone.
    SetProgramDir("/opt/app");
    EXPECT_EQ(ProgramDir(), "/opt/app/");
    EXPECT_EQ(CollapseProgramDir("/opt/app/Lang/"), "<VELLUM>/Lang/");
    EXPECT_EQ(CollapseProgramDir("/opt/app/"), "<VELLUM>/");
    EXPECT_EQ(CollapseProgramDir("/elsewhere/x/"), "/elsewhere/x/");
    EXPECT_EQ(ExpandProgramDir("<VELLUM>/Lang/"), "/opt/app/Lang/");
    // Expansion accepts the token in any case, and a bare token gives the folder with its slash.
    EXPECT_EQ(ExpandProgramDir("<vellum>/Lang/"), "/opt/app/Lang/");
    EXPECT_EQ(ExpandProgramDir("<VELLUM>"), "/opt/app/");
    // A path without the token expands to an empty string, as does an empty string.
    EXPECT_EQ(ExpandProgramDir("/opt/app/Lang/"), "");
    EXPECT_EQ(ExpandProgramDir(""), "");
    EXPECT_EQ(ExpandProgramDir(CollapseProgramDir("/opt/app/a/b/")), "/opt/app/a/b/");
}

TEST(ProgramDir, PortableFolderWinsWhenItHasSystemIni)
{
    ScratchDir exe, home, res;
    // A user folder is offered, but a System.ini in the program folder makes it the one chosen.
    setenv("VELLUM_HOME", home.path.c_str(), 1);
    std::ofstream(exe.path / "System.ini") << "[Options]\r\n";
    EXPECT_EQ(InitProgramDir(exe.path.string(), res.path.string()), exe.path.string() + "/");
    // The variable is cleared after the checks, so later tests do not inherit it.
    unsetenv("VELLUM_HOME");
}

TEST(ProgramDir, UserFolderIsSeededFromResourcesWithoutOverwriting)
{
    ScratchDir exe, home, res;
    // The user folder sits inside the scratch home and already holds a Lang.ini of its own.
    const fs::path user = home.path / "vellum";
    setenv("VELLUM_HOME", user.c_str(), 1);
    fs::create_directories(res.path / "Lang");
    std::ofstream(res.path / "Lang.ini") << "delivered";
    std::ofstream(res.path / "Lang" / "x.lxh") << "x";
    fs::create_directories(user);
    std::ofstream(user / "Lang.ini") << "user's own";
    // With no System.ini beside the program, the folder named by VELLUM_HOME is chosen and seeded
    // from the resources.
    EXPECT_EQ(InitProgramDir(exe.path.string(), res.path.string()), user.string() + "/");
    EXPECT_TRUE(fs::exists(user / "Lang" / "x.lxh"));
    std::ifstream in(user / "Lang.ini");
    std::string content;
    std::getline(in, content);
    // Seeding adds the missing Lang/x.lxh but keeps the existing Lang.ini content.
    EXPECT_EQ(content, "user's own");
    unsetenv("VELLUM_HOME");
}
