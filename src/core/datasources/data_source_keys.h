// The section and key names of a data source descriptor and its login section, and the
// coded values that the keys hold.
#pragma once

#include <string>

namespace vellum::core {

// The descriptor names that projects use; the chooser's own default is "DBSource".
inline constexpr const char *kDbSource = "DbSource";
inline constexpr const char *kDbDest = "DbDest";

inline constexpr const char *DBS_DBTYPE = "DBS_DBTYPE";
inline constexpr const char *DBS_TCSVFILENAME = "DBS_TCSVFILENAME";
inline constexpr const char *DBS_TCSVSEPCHAR = "DBS_TCSVSEPCHAR";
inline constexpr const char *DBS_TCSVFLDSIZE = "DBS_TCSVFLDSIZE";
inline constexpr const char *DBS_BDETALIAS = "DBS_BDETALIAS";
inline constexpr const char *DBS_BDETNAME = "DBS_BDETNAME";
inline constexpr const char *DBS_BDETNDXNAME = "DBS_BDETNDXNAME";
inline constexpr const char *DBS_BDETTYPE = "DBS_BDETTYPE";
inline constexpr const char *DBS_BDETUPDMODE = "DBS_BDETUPDMODE";
inline constexpr const char *DBS_BDETAUREFRE = "DBS_BDETAUREFRE";
inline constexpr const char *DBS_BDETEXCL = "DBS_BDETEXCL";
inline constexpr const char *DBS_BDETFILTER = "DBS_BDETFILTER";
inline constexpr const char *DBS_BDETFLTMODE1 = "DBS_BDETFLTMODE1";
inline constexpr const char *DBS_BDETFLTMODE2 = "DBS_BDETFLTMODE2";
inline constexpr const char *DBS_BDEQALIAS = "DBS_BDEQALIAS";
inline constexpr const char *DBS_BDEQSQL = "DBS_BDEQSQL";
inline constexpr const char *DBS_BDEQUPDMODE = "DBS_BDEQUPDMODE";
inline constexpr const char *DBS_BDEQAUREFRE = "DBS_BDEQAUREFRE";
inline constexpr const char *DBS_BDEQREQLIVE = "DBS_BDEQREQLIVE";
inline constexpr const char *DBS_BDEQFILTER = "DBS_BDEQFILTER";
inline constexpr const char *DBS_BDEQFLTMODE1 = "DBS_BDEQFLTMODE1";
inline constexpr const char *DBS_BDEQFLTMODE2 = "DBS_BDEQFLTMODE2";

// Login sections and their keys. PASSWORD is only read (projects written before passwords
// went to the secret store); it is never written.
inline constexpr const char *SDBLOGIN = "SDBLOGIN";
inline constexpr const char *DDBLOGIN = "DDBLOGIN";
inline constexpr const char *USER_NAME = "USER_NAME";
inline constexpr const char *PASSWORD = "PASSWORD";

// DBS_DBTYPE.
enum class SourceKind : int { None = -1, Text = 0, Table = 1, Query = 2 };

// DBS_BDETTYPE.
enum class TableType : int { Ascii = 0, DBase = 1, Default = 2, FoxPro = 3, Paradox = 4 };

// SDBLOGIN for the descriptor named "dbsource" (any case), DDBLOGIN for every other.
std::string LoginSectionName(const std::string &descriptor);

} // namespace vellum::core
