// Table types as the short names of registry drivers.
#include "core/tables/table_drivers.h"

#include "core/error.h"
#include "core/tables/table_reference.h"

#include <utility>

namespace vellum::core {

const engine::FileTableDrivers &TableDrivers()
{
    // Built once on first use and shared by every lookup.
    static const engine::FileTableDrivers drivers = engine::FileTableDrivers::Standard();
    return drivers;
}

const engine::FileTableDriver *DriverOfTable(const std::string &path, const std::string &type)
{
    // Without a type the file's extension decides, and an unknown extension yields nullptr rather
    // than an error.
    if (type.empty())
        return TableDrivers().ForPath(path);
    static const std::pair<const char *, const char *> kDriverOfType[] = {
        {"csv", "DELIMITED"}, {"tab", "TAB"},    {"fixed", "FIXED"},
        {"dbf", "DBASE"},     {"db", "PARADOX"}, {"ascii", "ASCII"}};
    // A short name maps to its driver name first, e.g. "csv" to "DELIMITED"; otherwise the type is
    // tried as a driver name, and only when both fail does it throw, listing kTableTypes.
    for (const auto &[shortName, driverName] : kDriverOfType)
        if (type == shortName)
            return TableDrivers().ByName(driverName);
    if (const engine::FileTableDriver *driver = TableDrivers().ByName(type))
        return driver;
    std::string known;
    for (const char *t : kTableTypes)
        known += (known.empty() ? "" : ", ") + std::string(t);
    throw Error("Unknown table type \"" + type + "\" (" + known + ")");
}

} // namespace vellum::core
