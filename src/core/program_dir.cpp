// Program folder selection, seeding from the installed resources, and the stored folder form.
#include "core/program_dir.h"

#include "core/error.h"
#include "engine/unicode.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vellum::core {

namespace {

// Guards g_programDir, which ProgramDir fills on first use and SetProgramDir replaces; each holds
// the lock for its whole read or write.
std::mutex g_mutex;
std::string g_programDir;

// Adds "/" only when the text does not already end in one, so an empty folder becomes "/".
std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string UserDataFolder()
{
    // An empty variable counts as unset. The order is VELLUM_HOME as given, then XDG_DATA_HOME
    // plus "/vellum", then HOME (or "." when HOME is unset or empty) plus "/.local/share/vellum".
    if (const char *home = std::getenv("VELLUM_HOME"); home && *home)
        return home;
    if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/vellum";
    const char *home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/vellum";
}

void Seed(const fs::path &target, const fs::path &resources)
{
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec)
        throw Error("Cannot create the program folder \"" + target.string() +
                    "\": " + ec.message());
    // Without a resources folder the target is only created. With one, skip_existing keeps any
    // file already in the target and copies only the missing ones.
    if (resources.empty() || !fs::is_directory(resources))
        return;
    fs::copy(resources, target, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
    if (ec)
        throw Error("Cannot fill the program folder \"" + target.string() + "\" from \"" +
                    resources.string() + "\": " + ec.message());
}

} // namespace

std::string ProgramDir()
{
    std::lock_guard lock(g_mutex);
    if (g_programDir.empty()) {
        std::error_code ec;
        // The error-code form does not throw; on failure the path is empty and the folder becomes
        // "/".
        g_programDir = WithSlash(fs::current_path(ec).string());
    }
    return g_programDir;
}

void SetProgramDir(const std::string &folder)
{
    std::lock_guard lock(g_mutex);
    g_programDir = WithSlash(folder);
}

std::string InitProgramDir(const std::string &executableDir, const std::string &resourcesDir)
{
    const std::string portableIni = WithSlash(executableDir) + "System.ini";
    std::string folder;
    // Portable use needs System.ini to exist and be writable by this process; a read-only copy
    // falls through to the user data folder.
    if (fs::is_regular_file(portableIni) && ::access(portableIni.c_str(), W_OK) == 0) {
        folder = executableDir;
    } else {
        folder = UserDataFolder();
        // Seeding runs only while the folder lacks System.ini, so later starts leave the user's
        // files alone. Seed throws core::Error when the folder cannot be created or filled.
        if (!fs::exists(WithSlash(folder) + "System.ini"))
            Seed(folder, resourcesDir);
    }
    SetProgramDir(folder);
    // Reading back through ProgramDir hands the caller the slash-terminated form.
    return ProgramDir();
}

std::string CollapseProgramDir(const std::string &folder)
{
    const std::string base = ProgramDir();
    // This is a case-sensitive prefix test. Because base ends in "/", base "/a/b/" matches
    // "/a/b/c" but not "/a/bc".
    if (folder.compare(0, base.size(), base) != 0)
        return folder;
    // The result keeps the folder from base's final slash on: base "/home/u/vellum/" and folder
    // "/home/u/vellum/Projects/x" give "<VELLUM>/Projects/x".
    return kProgramDirPlaceholder + folder.substr(base.size() - 1);
}

std::string ExpandProgramDir(const std::string &value)
{
    const std::string placeholder = kProgramDirPlaceholder;
    if (value.size() < placeholder.size() ||
        !engine::EqualsAsciiNoCase(std::string_view(value).substr(0, placeholder.size()),
                                   placeholder))
        return {};
    // Index 9 skips the 8-character placeholder and the character after it. With ProgramDir "/p/",
    // "<VELLUM>/Projects" gives "/p/Projects", and "<VELLUM>" alone gives "/p/".
    return ProgramDir() + (value.size() > 9 ? value.substr(9) : std::string());
}

std::string TempDir()
{
    const std::string dir = ProgramDir() + "Temp/";
    std::error_code ec;
    // A failing create here is not reported and the path is still returned; TempSubDir, by
    // contrast, throws core::Error for its folder.
    fs::create_directories(dir, ec);
    return dir;
}

std::string TempSubDir(const std::string &name)
{
    const std::string dir = TempDir() + name + "/";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        throw Error("Cannot create folder \"" + dir + "\": " + ec.message());
    return dir;
}

} // namespace vellum::core
