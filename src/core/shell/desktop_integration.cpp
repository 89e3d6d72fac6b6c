// Writing and removing the desktop entry, the MIME package and the project default.
#include "core/shell/desktop_integration.h"

#include "core/error.h"
#include "desktop_templates.h"
#include "engine/unicode.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

// The process environment is passed to posix_spawn, so the cache tools inherit it.
extern char **environ;

namespace vellum::core {
namespace {

namespace fs = std::filesystem;

// Section headers of mimeapps.list are compared with a whole trimmed line, case included.
constexpr const char *kDefaultSection = "[Default Applications]";
constexpr const char *kAddedSection = "[Added Associations]";
constexpr const char *kExecPlaceholder = "@VELLUM_EXEC@";

// The variable is used only when it holds an absolute path; a relative or empty value falls back
// to $HOME plus underHome. It throws when $HOME is unset or empty as well.
std::string HomeSubfolder(const char *variable, const char *underHome)
{
    if (const char *value = std::getenv(variable); value && *value == '/')
        return value;
    const char *home = std::getenv("HOME");
    if (!home || !*home)
        throw Error(std::string("neither $") + variable + " nor $HOME is set");
    return (fs::path(home) / underHome).string();
}

std::string SystemMessage(int error)
{
    return std::strerror(error);
}

// One argument of Exec: quoted when it holds a character the desktop entry format reserves,
// with the quoting escapes and then the string escapes of the format applied.
std::string ExecArgument(const std::string &argument)
{
    // A line break would end the Exec line of the desktop entry, so it is refused rather than
    // escaped.
    if (argument.find_first_of("\n\r") != std::string::npos)
        throw Error("the program path cannot hold a line break: " + argument);
    std::string field;
    for (char c : argument) {
        // "%" starts a field code in Exec, so each one is doubled before any quoting.
        if (c == '%')
            field += "%%";
        else
            field += c;
    }
    // With no reserved character, the argument is returned unquoted, with only its "%" doubled.
    if (field.find_first_of(" \t\"'\\><~|&;$*?#()`") == std::string::npos)
        return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    // Every backslash is then doubled for the string escapes of the file format. For example, /a$b
    // becomes "/a\$b" and then "/a\\$b", quotes included.
    std::string escaped;
    for (char c : quoted) {
        if (c == '\\')
            escaped += "\\\\";
        else
            escaped += c;
    }
    return escaped;
}

// Writes the text beside the file first and renames it over the file, so that a reader never
// sees half a file.
// A file kept as a link (dotfiles under version control) is written where the link points, so
// the link stays.
void WriteFileAtomically(const fs::path &link, const std::string &text)
{
    // A link is resolved with canonical, which fails and throws when the link's target does not
    // exist.
    std::error_code ec;
    fs::path file = link;
    if (fs::is_symlink(link, ec)) {
        file = fs::canonical(link, ec);
        if (ec)
            throw Error("cannot write " + link.string() + ": " + ec.message());
    }
    fs::create_directories(file.parent_path(), ec);
    if (ec)
        throw Error("cannot create the folder " + file.parent_path().string() + ": " +
                    ec.message());
    // The temporary file sits in the target's own folder, so the rename stays on one file system.
    // mkstemp replaces the XXXXXX in place.
    std::string temporary = file.string() + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        throw Error("cannot write " + file.string() + ": " + SystemMessage(errno));
    size_t written = 0;
    // mkstemp creates the file readable only by its owner, so the mode is widened to 0644 before
    // anything is written.
    bool ok = ::fchmod(fd, 0644) == 0;
    // A short write continues from where it stopped, and an interrupted write is retried. A write
    // that returns 0 counts as a failure, which ends the loop.
    while (ok && written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            written += static_cast<size_t>(n);
    }
    // errno is saved before close can change it; it is used only when the write or fchmod failed.
    const int writeError = errno;
    if (::close(fd) != 0 && ok)
        ok = false;
    // After a failed write or a failed rename, the temporary file is deleted and the target keeps
    // its old content.
    if (!ok || ::rename(temporary.c_str(), file.c_str()) != 0) {
        const int error = ok ? errno : writeError;
        ::unlink(temporary.c_str());
        throw Error("cannot write " + file.string() + ": " + SystemMessage(error));
    }
}

// The file's text; nothing when it does not exist.
bool ReadFile(const fs::path &file, std::string &text)
{
    // An error while checking existence is treated like a missing file. A file that exists but
    // cannot be opened throws.
    std::error_code ec;
    if (!fs::exists(file, ec))
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw Error("cannot read " + file.string());
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return true;
}

// A file that is already gone is neither reported nor an error; only an actual removal adds a
// report line.
void RemoveFile(const fs::path &file, std::vector<std::string> &report)
{
    std::error_code ec;
    if (fs::remove(file, ec))
        report.push_back("Removed " + file.string());
    else if (ec)
        throw Error("cannot remove " + file.string() + ": " + ec.message());
}

// The program's full path when it is on $PATH; empty otherwise.
std::string FindProgram(const std::string &name)
{
    const char *path = std::getenv("PATH");
    // When $PATH is unset, this fixed list is searched instead.
    std::istringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // Empty entries are skipped rather than taken as the current folder. The first executable
        // entry that is not a folder wins.
        if (dir.empty())
            continue;
        const fs::path candidate = fs::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate))
            return candidate.string();
    }
    return {};
}

// Runs a cache tool on the folder with an argument vector (no shell); a tool that is not
// installed is skipped, one that fails is an error.
void RunCacheTool(const std::string &tool, const fs::path &folder, std::vector<std::string> &report)
{
    const std::string program = FindProgram(tool);
    if (program.empty()) {
        report.push_back(tool + " is not installed; skipped refreshing " + folder.string());
        return;
    }
    // posix_spawn needs mutable char pointers, so the strings are copied into locals that live
    // until the call returns.
    std::string folderArg = folder.string();
    std::string programArg = program;
    char *argv[] = {programArg.data(), folderArg.data(), nullptr};
    pid_t pid = 0;
    const int spawnError = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (spawnError != 0)
        throw Error("cannot run " + program + ": " + SystemMessage(spawnError));
    int status = 0;
    // An interrupted wait is retried. Any other wait error throws, even though the child was
    // started.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw Error("cannot wait for " + program + ": " + SystemMessage(errno));
    }
    // A non-zero exit or an end by a signal throws. The message shows the exit code, or the raw
    // wait status when the tool did not exit normally.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw Error(tool + " failed on " + folder.string() + " (status " +
                    std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : status) + ")");
    report.push_back("Ran " + tool + " " + folder.string());
}

std::string Trimmed(const std::string &text)
{
    // Carriage returns are trimmed too, so lines of files with CRLF endings compare like plain
    // ones.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A final newline does not add an empty last line, and an empty text gives no lines.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Every line gets a newline, so Lines followed by Joined also adds a final newline that the input
// lacked.
std::string Joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + '\n';
    return text;
}

// Any line whose trimmed text starts with "[" counts as a header; a closing "]" is not required.
bool IsSectionHeader(const std::string &line)
{
    const std::string trimmed = Trimmed(line);
    return !trimmed.empty() && trimmed.front() == '[';
}

// The value of `type=...` when the line is that key; false otherwise.
bool KeyValue(const std::string &line, const std::string &type, std::string &value)
{
    // The key must equal the type exactly after trimming, with case counted; the value is trimmed
    // too.
    const auto equals = line.find('=');
    if (equals == std::string::npos || Trimmed(line.substr(0, equals)) != type)
        return false;
    value = Trimmed(line.substr(equals + 1));
    return true;
}

// Calls edit on every line inside the section (every part of it, when it occurs more than
// once); edit returns false to drop the line.
template <class Edit>
std::vector<std::string> EditSectionLines(const std::vector<std::string> &lines,
                                          const std::string &section, Edit edit)
{
    // Header lines and lines before the first header are always kept. Because each line is a copy,
    // edit may rewrite it before it is kept.
    std::vector<std::string> result;
    bool inSection = false;
    for (std::string line : lines) {
        if (IsSectionHeader(line))
            inSection = Trimmed(line) == section;
        else if (inSection && !edit(line))
            continue;
        result.push_back(line);
    }
    return result;
}

// The desktop ids of a list value ("a.desktop;b.desktop;"), without empty ones.
std::vector<std::string> DesktopIds(const std::string &value)
{
    std::vector<std::string> ids;
    std::istringstream in(value);
    std::string id;
    while (std::getline(in, id, ';'))
        if (!Trimmed(id).empty())
            ids.push_back(Trimmed(id));
    return ids;
}

std::string IdList(const std::vector<std::string> &ids)
{
    std::string value;
    for (const std::string &id : ids)
        value += id + ";";
    return value;
}

// The lines with `type=ids` put first into the section, which is added at the end when absent;
// any earlier line of the type in the section is dropped.
std::vector<std::string> WithEntry(const std::vector<std::string> &original,
                                   const std::string &section, const std::string &type,
                                   const std::vector<std::string> &ids)
{
    // Every line of the type is removed from every part of the section, and then the new entry
    // goes right after the first header. For example, "[Default Applications]" followed by
    // "t=old.desktop;", with the id a.desktop, becomes that header followed by "t=a.desktop;".
    std::vector<std::string> lines = EditSectionLines(original, section, [&](std::string &line) {
        std::string value;
        return !KeyValue(line, type, value);
    });
    const std::string entry = type + "=" + IdList(ids);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (Trimmed(lines[i]) == section) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, entry);
            return lines;
        }
    }
    // A blank line separates the appended section from earlier text, unless the text is empty or
    // already ends blank.
    if (!lines.empty() && !Trimmed(lines.back()).empty())
        lines.emplace_back();
    lines.push_back(section);
    lines.push_back(entry);
    return lines;
}

// The ids listed for the type in the section (the first line of the type).
std::vector<std::string> IdsOf(const std::vector<std::string> &lines, const std::string &section,
                               const std::string &type)
{
    std::vector<std::string> ids;
    bool found = false;
    // The callback keeps every line, and the edited copy is discarded; the pass only collects the
    // ids.
    EditSectionLines(lines, section, [&](std::string &line) {
        std::string value;
        if (!found && KeyValue(line, type, value)) {
            ids = DesktopIds(value);
            found = true;
        }
        return true;
    });
    return ids;
}

// The lines without desktopId in the type's lines of the section; a line left without ids is
// dropped. changed tells whether the id was there.
std::vector<std::string> WithoutId(const std::vector<std::string> &lines,
                                   const std::string &section, const std::string &type,
                                   const std::string &desktopId, bool &changed)
{
    // changed is only ever set to true, never reset, so one flag can gather the result of several
    // calls.
    return EditSectionLines(lines, section, [&](std::string &line) {
        std::string value;
        if (!KeyValue(line, type, value))
            return true;
        std::vector<std::string> ids = DesktopIds(value);
        // Every exact copy of the id is erased, and the other ids keep their order.
        // "t=a.desktop;b.desktop;" without a.desktop becomes "t=b.desktop;", and a line with
        // a.desktop as its only id is dropped.
        if (std::erase(ids, desktopId) == 0)
            return true;
        changed = true;
        line = type + "=" + IdList(ids);
        return !ids.empty();
    });
}

fs::path MimeAppsFile(const std::string &configHome)
{
    return fs::path(configHome) / "mimeapps.list";
}

} // namespace

std::string DefaultDataHome()
{
    return HomeSubfolder("XDG_DATA_HOME", ".local/share");
}

std::string DefaultConfigHome()
{
    return HomeSubfolder("XDG_CONFIG_HOME", ".config");
}

// Only the first placeholder is replaced; a template without one is returned as it is.
std::string DesktopEntryText(const std::string &programPath)
{
    std::string text = desktop_templates::kDesktopEntry;
    const auto at = text.find(kExecPlaceholder);
    if (at != std::string::npos)
        text.replace(at, std::strlen(kExecPlaceholder), ExecArgument(programPath));
    return text;
}

std::string MimePackageText()
{
    return desktop_templates::kMimePackage;
}

std::string IconText()
{
    return desktop_templates::kIcon;
}

// The text is always split and joined again, so the result can differ from the input only by line
// endings. Callers compare the two before writing.
std::string WithDefaultApplication(const std::string &mimeApps, const std::string &type,
                                   const std::string &desktopId)
{
    return Joined(WithEntry(Lines(mimeApps), kDefaultSection, type, {desktopId}));
}

// The original text comes back untouched unless the id was found, so an unrelated file is not
// reformatted.
std::string WithoutDefaultApplication(const std::string &mimeApps, const std::string &type,
                                      const std::string &desktopId)
{
    bool changed = false;
    const std::vector<std::string> lines =
        WithoutId(Lines(mimeApps), kDefaultSection, type, desktopId, changed);
    return changed ? Joined(lines) : mimeApps;
}

std::string WithDefaultAndAssociation(const std::string &mimeApps, const std::string &type,
                                      const std::string &desktopId)
{
    // The id is set as the default and then moved to the front of the type's added associations,
    // with the other ids kept behind it. "t=b.desktop;a.desktop;" with the id a.desktop becomes
    // "t=a.desktop;b.desktop;".
    std::vector<std::string> lines = WithEntry(Lines(mimeApps), kDefaultSection, type, {desktopId});
    std::vector<std::string> associated = IdsOf(lines, kAddedSection, type);
    std::erase(associated, desktopId);
    associated.insert(associated.begin(), desktopId);
    return Joined(WithEntry(lines, kAddedSection, type, associated));
}

std::string WithoutDefaultAndAssociation(const std::string &mimeApps, const std::string &type,
                                         const std::string &desktopId)
{
    bool changed = false;
    std::vector<std::string> lines =
        WithoutId(Lines(mimeApps), kDefaultSection, type, desktopId, changed);
    // The same changed flag collects the result of both sections, so the text is rewritten when
    // the id was in either of them.
    lines = WithoutId(lines, kAddedSection, type, desktopId, changed);
    return changed ? Joined(lines) : mimeApps;
}

namespace {

fs::path IconFile(const std::string &dataHome)
{
    return fs::path(dataHome) / "icons/hicolor/scalable/apps" / kIconFileName;
}

} // namespace

std::vector<std::string> InstallDesktopIntegration(const std::string &programPath,
                                                   const std::string &dataHome,
                                                   const std::string &configHome)
{
    std::vector<std::string> report;
    // The path is made absolute and normalised, so the written entry does not depend on the
    // current folder.
    const fs::path program = fs::absolute(programPath).lexically_normal();
    const fs::path applications = fs::path(dataHome) / "applications";
    const fs::path mime = fs::path(dataHome) / "mime";

    // The files are written before the caches are refreshed, so the tools see the new entry and
    // package. Any throw leaves the earlier steps done.
    const fs::path entry = applications / kDesktopEntryName;
    WriteFileAtomically(entry, DesktopEntryText(program.string()));
    report.push_back("Wrote " + entry.string());
    const fs::path package = mime / "packages" / kMimePackageName;
    WriteFileAtomically(package, MimePackageText());
    report.push_back("Wrote " + package.string());
    const fs::path icon = IconFile(dataHome);
    WriteFileAtomically(icon, IconText());
    report.push_back("Wrote " + icon.string());

    RunCacheTool("update-mime-database", mime, report);
    RunCacheTool("update-desktop-database", applications, report);

    const fs::path mimeApps = MimeAppsFile(configHome);
    std::string text;
    // A missing mimeapps.list reads as empty text, and a new one is then written.
    ReadFile(mimeApps, text);
    const std::string updated = WithDefaultApplication(text, kProjectMimeType, kDesktopEntryName);
    if (updated != text)
        WriteFileAtomically(mimeApps, updated);
    // This line is reported even when the file already named the program as the default.
    report.push_back("Made Vellum the default for " + std::string(kProjectMimeType) + " in " +
                     mimeApps.string());
    return report;
}

std::vector<std::string> RemoveDesktopIntegration(const std::string &dataHome,
                                                  const std::string &configHome)
{
    std::vector<std::string> report;
    const fs::path applications = fs::path(dataHome) / "applications";
    const fs::path mime = fs::path(dataHome) / "mime";
    RemoveFile(applications / kDesktopEntryName, report);
    RemoveFile(mime / "packages" / kMimePackageName, report);
    RemoveFile(IconFile(dataHome), report);

    std::error_code ec;
    // A cache tool is run only while its folder still exists.
    if (fs::is_directory(mime / "packages", ec))
        RunCacheTool("update-mime-database", mime, report);
    if (fs::is_directory(applications, ec))
        RunCacheTool("update-desktop-database", applications, report);

    const fs::path mimeApps = MimeAppsFile(configHome);
    std::string text;
    // Without a mimeapps.list there is no default to remove, and nothing is reported for it.
    if (ReadFile(mimeApps, text)) {
        const std::string updated =
            WithoutDefaultApplication(text, kProjectMimeType, kDesktopEntryName);
        if (updated != text) {
            WriteFileAtomically(mimeApps, updated);
            report.push_back("Removed the default for " + std::string(kProjectMimeType) + " from " +
                             mimeApps.string());
        }
    }
    return report;
}

std::vector<std::string> DefaultDataDirs()
{
    std::vector<std::string> dirs;
    const char *value = std::getenv("XDG_DATA_DIRS");
    // An unset or empty variable gives the two standard folders. Relative entries are dropped
    // below.
    std::istringstream in(value && *value ? value : "/usr/local/share:/usr/share");
    std::string dir;
    while (std::getline(in, dir, ':'))
        if (!dir.empty() && dir.front() == '/')
            dirs.push_back(dir);
    return dirs;
}

namespace {

// The extension with its dot (".dbf"); throws for an empty one.
std::string DottedExtension(const std::string &extension)
{
    const std::string trimmed = Trimmed(extension);
    // "dbf" gives ".dbf"; a blank text or a lone "." throws.
    if (trimmed.empty() || trimmed == ".")
        throw Error("no file extension given");
    return trimmed.front() == '.' ? trimmed : "." + trimmed;
}

// Reads one globs2 file ("weight:type:glob[:flags]" lines) and keeps the type of the "*.ext"
// glob with the highest weight found so far.
void ScanGlobs(const fs::path &file, const std::string &glob, int &bestWeight, std::string &type)
{
    std::string text;
    // A missing globs2 file adds nothing.
    if (!ReadFile(file, text))
        return;
    for (const std::string &line : Lines(text)) {
        if (line.empty() || line.front() == '#')
            continue;
        std::vector<std::string> fields;
        std::istringstream in(line);
        std::string field;
        while (std::getline(in, field, ':'))
            fields.push_back(field);
        // Lines with fewer than three fields are skipped. Glob text is taken from the third field
        // only.
        if (fields.size() < 3)
            continue;
        // Flags that contain "cs" demand an exact match; otherwise ASCII letter case is ignored.
        const bool caseSensitive = fields.size() > 3 && fields[3].find("cs") != std::string::npos;
        if (caseSensitive ? fields[2] != glob : !engine::EqualsAsciiNoCase(fields[2], glob))
            continue;
        // A weight that is not a number counts as 0. Only a strictly higher weight replaces the
        // type, so on equal weights the file scanned first wins.
        const int weight = std::atoi(fields[0].c_str());
        if (weight > bestWeight) {
            bestWeight = weight;
            type = fields[1];
        }
    }
}

// The extension's MIME type; throws when the MIME database has none.
std::string RequiredMimeType(const std::string &extension, const std::string &dataHome)
{
    // The throw happens before any file is touched.
    const std::string type = MimeTypeOfExtension(extension, dataHome);
    if (type.empty())
        throw Error("The desktop's MIME database has no file type for *" +
                    DottedExtension(extension) +
                    " files, so no program can be made their default; nothing was changed.");
    return type;
}

} // namespace

std::string MimeTypeOfExtension(const std::string &extension, const std::string &dataHome,
                                const std::vector<std::string> &dataDirs)
{
    const std::string glob = "*" + DottedExtension(extension);
    // With -1 as the starting weight, any matching line wins at first. For example, the line
    // "50:text/x-foo:*.foo" would give text/x-foo for the extension "foo"; with no match at all,
    // the result is empty.
    int bestWeight = -1;
    std::string type;
    // The user's own database first: on equal weights it wins.
    ScanGlobs(fs::path(dataHome) / "mime/globs2", glob, bestWeight, type);
    for (const std::string &dir : dataDirs)
        ScanGlobs(fs::path(dir) / "mime/globs2", glob, bestWeight, type);
    return type;
}

std::vector<std::string> SetDefaultFor(const std::string &extension, const std::string &programPath,
                                       const std::string &dataHome, const std::string &configHome)
{
    std::vector<std::string> report;
    std::error_code ec;
    // A full installation runs only when the desktop entry is missing, and its report lines come
    // first.
    if (!fs::exists(fs::path(dataHome) / "applications" / kDesktopEntryName, ec))
        report = InstallDesktopIntegration(programPath, dataHome, configHome);
    // The lookup comes after any installation and its cache refresh, so it reads the refreshed
    // database.
    const std::string type = RequiredMimeType(extension, dataHome);
    const fs::path mimeApps = MimeAppsFile(configHome);
    std::string text;
    ReadFile(mimeApps, text);
    const std::string updated = WithDefaultAndAssociation(text, type, kDesktopEntryName);
    if (updated != text)
        WriteFileAtomically(mimeApps, updated);
    report.push_back("Made Vellum the default for *" + DottedExtension(extension) + " files (" +
                     type + ") in " + mimeApps.string());
    return report;
}

std::vector<std::string> UnsetDefaultFor(const std::string &extension, const std::string &dataHome,
                                         const std::string &configHome)
{
    // A missing mimeapps.list gives empty text, which stays equal after the edit and so yields the
    // "not the default" message. The desktop entry itself is left in place.
    const std::string type = RequiredMimeType(extension, dataHome);
    const std::string files = "*" + DottedExtension(extension) + " files (" + type + ")";
    const fs::path mimeApps = MimeAppsFile(configHome);
    std::string text;
    ReadFile(mimeApps, text);
    const std::string updated = WithoutDefaultAndAssociation(text, type, kDesktopEntryName);
    if (updated == text)
        return {"Vellum was not the default for " + files + "; nothing was changed"};
    WriteFileAtomically(mimeApps, updated);
    return {"Vellum is no longer the default for " + files + " in " + mimeApps.string()};
}

} // namespace vellum::core
