// Registers the program with the desktop of the current user: a desktop entry, the MIME types
// of its files, and the program as the default opener of its projects and, one by one, of
// other file types. Nothing here runs by itself; the user asks for it with
// `vellum --install-desktop`, `vellum-cli desktop install` or the preferences dialog.
#pragma once

#include <string>
#include <vector>

namespace vellum::core {

inline constexpr const char *kDesktopEntryName = "vellum.desktop";
inline constexpr const char *kMimePackageName = "vellum-mime.xml";
inline constexpr const char *kProjectMimeType = "application/x-vellum-project";
inline constexpr const char *kIconFileName = "vellum.svg"; // the entry's Icon=vellum

// $XDG_DATA_HOME, else ~/.local/share.
std::string DefaultDataHome();
// $XDG_CONFIG_HOME, else ~/.config.
std::string DefaultConfigHome();
// The folders of $XDG_DATA_DIRS, else /usr/local/share and /usr/share.
std::vector<std::string> DefaultDataDirs();

// The desktop entry's text with Exec naming the program (quoted where the path needs it).
std::string DesktopEntryText(const std::string &programPath);
// The shared-mime-info package with the program's own types.
std::string MimePackageText();
// The program's icon (SVG), installed under icons/hicolor/scalable/apps.
std::string IconText();

// Writes <dataHome>/applications/vellum.desktop, <dataHome>/mime/packages/vellum-mime.xml and
// the icon <dataHome>/icons/hicolor/scalable/apps/vellum.svg,
// refreshes the MIME and desktop caches with update-mime-database and
// update-desktop-database where they are installed, and makes the program the default for
// projects in <configHome>/mimeapps.list, keeping every other line of that file.
// Returns one line per step done; throws core::Error naming the file that failed.
std::vector<std::string>
InstallDesktopIntegration(const std::string &programPath,
                          const std::string &dataHome = DefaultDataHome(),
                          const std::string &configHome = DefaultConfigHome());

// Removes what InstallDesktopIntegration wrote: the three files and the project default (only
// when it still names this program), then refreshes the caches.
std::vector<std::string>
RemoveDesktopIntegration(const std::string &dataHome = DefaultDataHome(),
                         const std::string &configHome = DefaultConfigHome());

// The MIME type that the shared MIME database gives to names ending in the extension (".dbf"
// or "dbf"): the "*.ext" glob of highest weight in the globs2 files of <dataHome>/mime and of
// each data folder (the user's own on equal weights); empty when none names it.
std::string MimeTypeOfExtension(const std::string &extension,
                                const std::string &dataHome = DefaultDataHome(),
                                const std::vector<std::string> &dataDirs = DefaultDataDirs());

// Makes the program the user's default for the MIME type of the extension's files in
// <configHome>/mimeapps.list ([Default Applications], and first under [Added Associations] so
// that desktops which only offer associated programs accept it), keeping every other line.
// Installs the desktop integration first when its desktop entry is missing. Returns one line
// per step done; throws core::Error when the MIME database has no type for the extension or
// a file cannot be written.
std::vector<std::string> SetDefaultFor(const std::string &extension, const std::string &programPath,
                                       const std::string &dataHome = DefaultDataHome(),
                                       const std::string &configHome = DefaultConfigHome());
// Takes the program out of the default and the associations of the extension's MIME type;
// the lines of other programs stay.
std::vector<std::string> UnsetDefaultFor(const std::string &extension,
                                         const std::string &dataHome = DefaultDataHome(),
                                         const std::string &configHome = DefaultConfigHome());

// mimeapps.list's text with `type=desktopId;` as the only default for the type under
// [Default Applications] (the section is added when absent); all other lines stay as they are.
std::string WithDefaultApplication(const std::string &mimeApps, const std::string &type,
                                   const std::string &desktopId);
// mimeapps.list's text without desktopId in the default for the type (a default naming no
// other program goes).
std::string WithoutDefaultApplication(const std::string &mimeApps, const std::string &type,
                                      const std::string &desktopId);
// As WithDefaultApplication, and desktopId first in the type's [Added Associations] line.
std::string WithDefaultAndAssociation(const std::string &mimeApps, const std::string &type,
                                      const std::string &desktopId);
// desktopId taken out of both the default and the associations of the type.
std::string WithoutDefaultAndAssociation(const std::string &mimeApps, const std::string &type,
                                         const std::string &desktopId);

} // namespace vellum::core
