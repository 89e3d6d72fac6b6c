# The Debian package of the two programs, their delivered data, the desktop entry, the file types
# and the icon: `cpack -G DEB` in the build folder. The dependencies are the Debian packages of
# the shared libraries the programs link (found by dpkg-shlibdeps), plus the Qt platform
# plug-ins that the desktop program loads at run time.
set(CPACK_PACKAGE_NAME vellum)
set(CPACK_PACKAGE_VENDOR "Vellum developers")
set(CPACK_PACKAGE_CONTACT "Vellum developers <vellum@vellum.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop database workbench for dBASE, Paradox, text and SQL tables")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Vellum browses, edits, copies, compares and prints the data of small desktop database\n"
  "applications: dBASE, FoxPro and Paradox tables, delimited and fixed-width text files and\n"
  "SQLite and PostgreSQL databases. It has a Qt desktop program (vellum) and a command-line\n"
  "tool for batch work (vellum-cli).")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://vellum.example.org/")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-keyring")

include(CPack)
