// Installing and removing the desktop entry, MIME package and project default in a temporary
// data and config home; the real cache tools and gio where they are installed.
#include "core/shell/desktop_integration.h"

#include "core/error.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace vellum::core {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string.
std::string ReadAll(const fs::path &file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Parent folders are created so that files can be written deep inside the fresh homes.
void WriteAll(const fs::path &file, const std::string &text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

size_t CountOf(const std::string &text, const std::string &piece)
{
    size_t count = 0;
    // The search resumes one character after each hit, so overlapping hits count: "aa" occurs
    // twice in "aaa".
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

std::string LineStartingWith(const std::string &text, const std::string &start)
{
    std::istringstream in(text);
    std::string line;
    // rfind with position 0 only tests for a prefix; the first matching line is returned, or an
    // empty string if none matches.
    while (std::getline(in, line))
        if (line.rfind(start, 0) == 0)
            return line;
    return {};
}

bool HaveProgram(const std::string &name)
{
    // The shell's "command -v" exits with 0 only when it finds the program.
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Sets an environment variable for the test's lifetime.
class ScopedEnv {
public:
    // The previous value, if any, is kept, so the destructor can restore it or unset a variable
    // that was not set before.
    ScopedEnv(const char *name, const std::string &value) : m_name(name)
    {
        if (const char *old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    // Copying is deleted, so that one saved value is not restored twice.
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    // The name pointer is stored as given; the callers pass string literals, which outlive the
    // object.
    const char *m_name;
    std::optional<std::string> m_old;
};

class DesktopIntegration : public ::testing::Test {
protected:
    // Data and config homes are subfolders of the temporary folder, passed in place of the user's
    // own.
    std::string DataHome() const { return m_dir.Path("data"); }
    std::string ConfigHome() const { return m_dir.Path("config"); }
    fs::path Entry() const { return fs::path(DataHome()) / "applications/vellum.desktop"; }
    fs::path Package() const { return fs::path(DataHome()) / "mime/packages/vellum-mime.xml"; }
    fs::path MimeApps() const { return fs::path(ConfigHome()) / "mimeapps.list"; }
    fs::path Icon() const
    {
        return fs::path(DataHome()) / "icons/hicolor/scalable/apps/vellum.svg";
    }
    // An existing program: the desktop only offers entries whose Exec can be run.
    std::string Program() const { return fs::read_symlink("/proc/self/exe").string(); }

    // The running test binary is the program, so the Exec line names a file that exists.
    void Install() { InstallDesktopIntegration(Program(), DataHome(), ConfigHome()); }

    test::TempFolder m_dir;
};

// The line that install writes into [Default Applications] for the project type.
const std::string kProjectDefault = "application/x-vellum-project=vellum.desktop;";

TEST_F(DesktopIntegration, WritesEntryWithProgramPathAndTypes)
{
    Install();
    const std::string entry = ReadAll(Entry());
    EXPECT_EQ(LineStartingWith(entry, "Exec="), "Exec=" + Program() + " %F");
    EXPECT_EQ(LineStartingWith(entry, "MimeType="),
              "MimeType=application/x-vellum-project;application/x-dbf;text/csv;");
    EXPECT_EQ(LineStartingWith(entry, "Type="), "Type=Application");
    EXPECT_EQ(LineStartingWith(entry, "Icon="), "Icon=vellum");
    // Every template placeholder is replaced.
    EXPECT_EQ(entry.find("@VELLUM_EXEC@"), std::string::npos);

    const std::string package = ReadAll(Package());
    EXPECT_NE(package.find("<mime-type type=\"application/x-vellum-project\">"), std::string::npos);
    EXPECT_NE(package.find("<glob pattern=\"*.vpj\"/>"), std::string::npos);
    // The package declares only the program's own types, with no glob for plain text.
    EXPECT_EQ(package.find("*.txt"), std::string::npos);
    // The icon the entry names, where the desktop looks for it.
    EXPECT_NE(ReadAll(Icon()).find("<svg "), std::string::npos);
    // No temporary file is left beside the written ones.
    for (const auto &file : fs::directory_iterator(Entry().parent_path()))
        EXPECT_TRUE(file.path().filename() == "vellum.desktop" ||
                    file.path().filename() == "mimeinfo.cache")
            << file.path();
    for (const auto &file : fs::directory_iterator(Package().parent_path()))
        EXPECT_EQ(file.path().filename(), "vellum-mime.xml");
}

TEST(DesktopEntryText, QuotesProgramPathsWithReservedCharacters)
{
    // A path with a space is quoted in Exec.
    EXPECT_EQ(LineStartingWith(DesktopEntryText("/opt/My Apps/vellum"), "Exec="),
              "Exec=\"/opt/My Apps/vellum\" %F");
    // Inside quotes $ takes a backslash, which the string escaping of the format doubles.
    EXPECT_EQ(LineStartingWith(DesktopEntryText("/opt/a$b/vellum"), "Exec="),
              "Exec=\"/opt/a\\\\$b/vellum\" %F");
    // A "%" is doubled so it is not read as a field code, and the path needs no quotes.
    EXPECT_EQ(LineStartingWith(DesktopEntryText("/opt/100%/vellum"), "Exec="),
              "Exec=/opt/100%%/vellum %F");
    // A newline cannot appear in an entry line, so it throws.
    EXPECT_THROW(DesktopEntryText("/opt/a\nb"), Error);
}

TEST_F(DesktopIntegration, DefaultAddedOnceAndOtherLinesKept)
{
    const std::string original = "[Default Applications]\n"
                                 "text/plain=org.example.Editor.desktop;\n"
                                 "\n"
                                 "[Added Associations]\n"
                                 "image/png=org.example.Viewer.desktop;\n";
    WriteAll(MimeApps(), original);
    Install();
    // A second install must not add a second default line.
    Install();
    const std::string text = ReadAll(MimeApps());
    EXPECT_EQ(CountOf(text, kProjectDefault), 1u);
    // The type occurs once in the whole file, so it is not also added to the associations.
    EXPECT_EQ(CountOf(text, "application/x-vellum-project"), 1u);
    EXPECT_NE(text.find("text/plain=org.example.Editor.desktop;\n"), std::string::npos);
    EXPECT_NE(text.find("image/png=org.example.Viewer.desktop;\n"), std::string::npos);
    // The default sits in [Default Applications], not under the associations.
    EXPECT_LT(text.find("[Default Applications]"), text.find(kProjectDefault));
    EXPECT_LT(text.find(kProjectDefault), text.find("[Added Associations]"));
    EXPECT_EQ(CountOf(text, "[Default Applications]"), 1u);
}

TEST_F(DesktopIntegration, DefaultReplacesAnOlderOneAndSectionIsAddedWhenAbsent)
{
    WriteAll(MimeApps(), "[Added Associations]\nimage/png=org.example.Viewer.desktop;\n");
    Install();
    // With no [Default Applications] section, one is appended after a blank line, below the
    // existing text.
    EXPECT_EQ(ReadAll(MimeApps()), "[Added Associations]\n"
                                   "image/png=org.example.Viewer.desktop;\n"
                                   "\n"
                                   "[Default Applications]\n" +
                                       kProjectDefault + "\n");
    // An older default for the type is replaced outright, not kept behind the new one.
    EXPECT_EQ(WithDefaultApplication("[Default Applications]\n"
                                     "application/x-vellum-project=old.desktop;\n",
                                     "application/x-vellum-project", "vellum.desktop"),
              "[Default Applications]\n" + kProjectDefault + "\n");
}

TEST_F(DesktopIntegration, MimeAppsCreatedWhenAbsent)
{
    Install();
    EXPECT_EQ(ReadAll(MimeApps()), "[Default Applications]\n" + kProjectDefault + "\n");
}

TEST_F(DesktopIntegration, MimeAppsKeptAsLinkIsWrittenThroughTheLink)
{
    const fs::path target = m_dir.Path("dotfiles/mimeapps.list");
    WriteAll(target, "[Default Applications]\ntext/plain=org.example.Editor.desktop;\n");
    fs::create_directories(ConfigHome());
    // mimeapps.list is a symbolic link to a file elsewhere.
    fs::create_symlink(target, MimeApps());
    Install();
    // The link survives the install, and the default lands in the file it points to.
    EXPECT_TRUE(fs::is_symlink(MimeApps()));
    EXPECT_EQ(CountOf(ReadAll(target), kProjectDefault), 1u);
}

TEST_F(DesktopIntegration, RemoveDeletesWhatInstallWroteAndKeepsTheRest)
{
    WriteAll(MimeApps(), "[Default Applications]\ntext/plain=org.example.Editor.desktop;\n");
    Install();
    RemoveDesktopIntegration(DataHome(), ConfigHome());
    EXPECT_FALSE(fs::exists(Entry()));
    EXPECT_FALSE(fs::exists(Package()));
    EXPECT_FALSE(fs::exists(Icon()));
    // Only the line install added is removed; the line already there stays byte for byte.
    EXPECT_EQ(ReadAll(MimeApps()),
              "[Default Applications]\ntext/plain=org.example.Editor.desktop;\n");
    // Removing again finds nothing to do.
    EXPECT_NO_THROW(RemoveDesktopIntegration(DataHome(), ConfigHome()));
}

TEST_F(DesktopIntegration, RemoveLeavesAnotherProgramsDefault)
{
    const std::string other = "[Default Applications]\n"
                              "application/x-vellum-project=org.example.Other.desktop;\n";
    WriteAll(MimeApps(), other);
    RemoveDesktopIntegration(DataHome(), ConfigHome());
    // A default that names another program is left alone.
    EXPECT_EQ(ReadAll(MimeApps()), other);
    // From a list of several programs, only vellum.desktop is taken out, and the rest of the list
    // remains.
    EXPECT_EQ(WithoutDefaultApplication("[Default Applications]\n"
                                        "application/x-vellum-project=vellum.desktop;b.desktop;\n",
                                        "application/x-vellum-project", "vellum.desktop"),
              "[Default Applications]\napplication/x-vellum-project=b.desktop;\n");
}

TEST_F(DesktopIntegration, ErrorNamesTheFile)
{
    // A plain file stands where the applications folder must be created.
    WriteAll(fs::path(DataHome()) / "applications", "a file where the folder belongs");
    try {
        Install();
        FAIL() << "installing over a file did not fail";
    } catch (const Error &e) {
        // The error message includes the path that could not be written.
        EXPECT_NE(std::string(e.what()).find(DataHome() + "/applications"), std::string::npos)
            << e.what();
    }
}

TEST_F(DesktopIntegration, MimeDatabaseMapsProjectGlob)
{
    if (!HaveProgram("update-mime-database"))
        GTEST_SKIP() << "update-mime-database is not installed (package shared-mime-info)";
    Install();
    // The cache tool builds globs2 in the data home's mime folder from the installed package.
    const fs::path globs = fs::path(DataHome()) / "mime/globs2";
    EXPECT_NE(ReadAll(globs).find(":application/x-vellum-project:*.vpj\n"), std::string::npos)
        << ReadAll(globs);
    RemoveDesktopIntegration(DataHome(), ConfigHome());
    // After removal, the rebuilt database no longer maps the project type.
    EXPECT_EQ(ReadAll(globs).find("application/x-vellum-project"), std::string::npos);
}

// gio's answer to "which program opens projects", with the temporary homes as the user's.
std::string GioDefaultFor(const std::string &type)
{
    // stderr is merged into the pipe, so a gio failure shows up in the output that is returned.
    FILE *pipe = ::popen(("gio mime " + type + " 2>&1").c_str(), "r");
    if (!pipe)
        return "gio could not be started";
    std::string output;
    std::array<char, 512> buffer{};
    // The output is read in blocks until fread returns 0.
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), n);
    ::pclose(pipe);
    const std::string line = LineStartingWith(output, "Default application");
    // With no "Default application" line, the whole output is returned, so a failed check shows
    // what gio printed.
    return line.empty() ? output : line;
}

TEST_F(DesktopIntegration, GioNamesVellumAsProjectDefault)
{
    if (!HaveProgram("gio"))
        GTEST_SKIP() << "gio is not installed (package libglib2.0-bin)";
    // gio reads the temporary homes through these variables, and LC_ALL=C keeps its output in the
    // English wording that the checks search for.
    ScopedEnv data("XDG_DATA_HOME", DataHome());
    ScopedEnv config("XDG_CONFIG_HOME", ConfigHome());
    ScopedEnv locale("LC_ALL", "C");
    // Another program that opens projects and is the user's default so far: only the default
    // written by the install can make gio answer Vellum.
    WriteAll(fs::path(DataHome()) / "applications/aaa-other.desktop",
             "[Desktop Entry]\nType=Application\nName=Other\nExec=" + Program() +
                 " %F\nMimeType=application/x-vellum-project;\n");
    WriteAll(MimeApps(),
             "[Default Applications]\napplication/x-vellum-project=aaa-other.desktop;\n");
    // Before the install, gio must name the other program, so the later answer shows that the
    // install's default took over.
    ASSERT_NE(GioDefaultFor("application/x-vellum-project").find("aaa-other.desktop"),
              std::string::npos);
    Install();
    const std::string answer = GioDefaultFor("application/x-vellum-project");
    // The ": vellum.desktop" text is searched in gio's default line.
    EXPECT_NE(answer.find(": vellum.desktop"), std::string::npos) << answer;
}

// A shared MIME database of the test's own: a system folder and the user's data home.
class ExtensionDefaults : public DesktopIntegration {
protected:
    // System globs2 in the "weight:type:glob" form: *.dbf maps to two types of different weights,
    // and *.C carries the case-sensitive flag.
    void SetUp() override
    {
        WriteAll(SystemDir() + "/mime/globs2", "# glob patterns\n"
                                               "50:text/plain:*.txt\n"
                                               "50:application/x-dbf:*.dbf\n"
                                               "50:text/csv:*.csv\n"
                                               "50:text/x-csrc:*.C:cs\n"
                                               "40:text/x-other:*.dbf\n");
    }
    std::string SystemDir() const { return m_dir.Path("system"); }
    // XDG_DATA_DIRS points at the system folder only for the length of the call.
    std::vector<std::string> Set(const std::string &extension)
    {
        ScopedEnv dirs("XDG_DATA_DIRS", SystemDir());
        return SetDefaultFor(extension, Program(), DataHome(), ConfigHome());
    }
    std::vector<std::string> Unset(const std::string &extension)
    {
        ScopedEnv dirs("XDG_DATA_DIRS", SystemDir());
        return UnsetDefaultFor(extension, DataHome(), ConfigHome());
    }
};

TEST_F(ExtensionDefaults, TypeOfExtensionFromTheGlobsOfHighestWeight)
{
    // The user's globs: text/x-mine ties *.csv at weight 50, and text/x-heavy claims *.TXT at the
    // heavier 60.
    WriteAll(DataHome() + "/mime/globs2", "50:text/x-mine:*.csv\n60:text/x-heavy:*.TXT\n");
    const struct {
        const char *extension;
        const char *type;
    } cases[] = {
        {".dbf", "application/x-dbf"}, // weight 50 beats 40
        {"DBF", "application/x-dbf"},  // without the dot, other case
        {".csv", "text/x-mine"},       // the user's own type wins on equal weight
        {".txt", "text/x-heavy"},      // a heavier user glob, other case
        {".C", "text/x-csrc"},         // case-sensitive glob
        {".c", ""},
        {".db", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MimeTypeOfExtension(c.extension, DataHome(), {SystemDir(), m_dir.Path("none")}),
                  c.type)
            << c.extension;
    // An empty extension throws.
    EXPECT_THROW(MimeTypeOfExtension("", DataHome(), {SystemDir()}), Error);
}

TEST_F(ExtensionDefaults, SetInstallsTheEntryFirstAndUnsetKeepsOtherPrograms)
{
    // Another program is already the default for application/x-dbf and is listed among its
    // associations.
    WriteAll(MimeApps(), "[Default Applications]\n"
                         "application/x-dbf=org.example.Sheet.desktop;\n"
                         "[Added Associations]\n"
                         "application/x-dbf=org.example.Sheet.desktop;\n"
                         "image/png=org.example.Viewer.desktop;\n");
    const std::vector<std::string> report = Set(".dbf");
    EXPECT_TRUE(fs::exists(Entry())); // installed first
    EXPECT_EQ(report.back(), "Made Vellum the default for *.dbf files (application/x-dbf) in " +
                                 MimeApps().string());
    // The dbf default now names Vellum, the project default from the install follows it, and
    // Vellum is put in front of the other program in [Added Associations].
    EXPECT_EQ(ReadAll(MimeApps()), "[Default Applications]\n"
                                   "application/x-dbf=vellum.desktop;\n" +
                                       kProjectDefault +
                                       "\n"
                                       "[Added Associations]\n"
                                       "application/x-dbf=vellum.desktop;"
                                       "org.example.Sheet.desktop;\n"
                                       "image/png=org.example.Viewer.desktop;\n");
    Set(".dbf");
    // A second Set changes nothing: the three hits are the dbf default, the project default and
    // the added association.
    EXPECT_EQ(CountOf(ReadAll(MimeApps()), "vellum.desktop;"), 3u);

    // The report uses the extension as given (".DBF"), while the type is found ignoring case.
    EXPECT_EQ(Unset(".DBF"),
              std::vector<std::string>{"Vellum is no longer the default for *.DBF files "
                                       "(application/x-dbf) in " +
                                       MimeApps().string()});
    // Vellum is removed from both sections; the other program stays in the associations but is not
    // made the default again.
    EXPECT_EQ(ReadAll(MimeApps()), "[Default Applications]\n" + kProjectDefault +
                                       "\n"
                                       "[Added Associations]\n"
                                       "application/x-dbf=org.example.Sheet.desktop;\n"
                                       "image/png=org.example.Viewer.desktop;\n");
    // With Vellum no longer the default, Unset reports that nothing was changed.
    EXPECT_EQ(Unset(".dbf"), std::vector<std::string>{"Vellum was not the default for *.dbf "
                                                      "files (application/x-dbf); nothing was "
                                                      "changed"});
}

TEST_F(ExtensionDefaults, ExtensionWithoutTypeChangesNothing)
{
    // A file is installed first, so that the check below compares real contents.
    Install();
    const std::string before = ReadAll(MimeApps());
    try {
        Set(".db");
        FAIL() << "no error for an extension without a type";
    } catch (const Error &e) {
        EXPECT_EQ(std::string(e.what()),
                  "The desktop's MIME database has no file type for *.db files, so no program "
                  "can be made their default; nothing was changed.");
    }
    EXPECT_THROW(Unset(".db"), Error);
    // Neither failed call touched mimeapps.list.
    EXPECT_EQ(ReadAll(MimeApps()), before);
}

TEST_F(ExtensionDefaults, GioNamesVellumForATypeTheEntryDoesNotList)
{
    if (!HaveProgram("gio"))
        GTEST_SKIP() << "gio is not installed (package libglib2.0-bin)";
    ScopedEnv data("XDG_DATA_HOME", DataHome());
    ScopedEnv config("XDG_CONFIG_HOME", ConfigHome());
    ScopedEnv locale("LC_ALL", "C");
    // Set sets XDG_DATA_DIRS only during its own call; the line below sets it again so that gio
    // sees the same system globs that map *.txt to text/plain.
    Set(".txt");
    ScopedEnv dirs("XDG_DATA_DIRS", SystemDir());
    const std::string answer = GioDefaultFor("text/plain");
    // text/plain is not in the entry's MimeType line, yet the default written by Set is enough for
    // gio to name Vellum.
    EXPECT_NE(answer.find(": vellum.desktop"), std::string::npos) << answer;
}

} // namespace
} // namespace vellum::core
