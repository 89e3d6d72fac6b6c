// Section Options of "System.ini", its defaults, and the language chosen in "Lang.ini".
#include "core/system_ini_settings.h"

#include "core/error.h"
#include "core/program_dir.h"
#include "core/string_helpers.h"
#include "engine/unicode.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

namespace vellum::core {

namespace {

constexpr const char *kOptions = "Options";

// The keys of section Options in their stored order, with their defaults.
const std::pair<const char *, const char *> kDefaults[] = {
    {"OPT_Felhnev", ""},        {"OPT_Felhcim", ""},
    {"OPT_EMail", ""},          {"OPT_Dir_Input", ""},
    {"OPT_Dir_Output", ""},     {"OPT_Dir_Wpaper", ""},
    {"OPT_BoxHint", "1"},       {"OPT_AutoSaveProj", "0"},
    {"OPT_UseBDE", "0"},        {"OPT_AskOnExit", "0"},
    {"OPT_AutodropTools", "0"}, {"OPT_Lang", "0"},
    {"OPT_Shema", "0"},         {"OPT_GRSTARTCOLOR", "$00FFFFFF"},
    {"OPT_BMP", "1"},
};

// Accepts only text that, after Trim, is a whole decimal int: " 12 " gives 12, while "", "12x",
// "+12" (from_chars takes no plus sign) or a value outside int's range give the fallback.
int ToInt(const std::string &text, int fallback)
{
    int value = fallback;
    const std::string_view t = Trim(text);
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    return ec == std::errc() && end == t.data() + t.size() ? value : fallback;
}

} // namespace

script::RunLimits SystemIniSettings::ScriptLimits() const
{
    constexpr const char *kLimits = "ScriptLimits";
    script::RunLimits limits;
    // Takes value generically so each RunLimits field is filled in its own integer type. A key
    // that is missing, empty, negative or not wholly a number returns early and keeps that field's
    // default.
    auto read = [&](const char *key, auto &value, std::uint64_t unit) {
        std::uint64_t number = 0;
        const std::string text = m_holder.ReadString(kLimits, key, "");
        const std::string_view t = Trim(text);
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), number);
        if (t.empty() || ec != std::errc() || end != t.data() + t.size())
            return;
        using Value = std::remove_reference_t<decltype(value)>;
        // Compares against max / unit before multiplying, so number * unit cannot wrap; a count
        // above that bound stores the type's maximum. For MaxMemoryMB=3 the unit is 1048576 and
        // the field gets 3145728.
        const auto max = static_cast<std::uint64_t>(std::numeric_limits<Value>::max());
        value = static_cast<Value>(number > max / unit ? max : number * unit);
    };
    read("MaxStatements", limits.maxStatements, 1);
    read("MaxMemoryMB", limits.maxMemoryBytes, std::uint64_t{1} << 20);
    read("MaxStringMB", limits.maxStringBytes, std::uint64_t{1} << 20);
    read("MacroLoopRounds", limits.maxLoopRounds, 1);
    return limits;
}

// A fresh object holds every key of kDefaults in section Options, in table order.
SystemIniSettings::SystemIniSettings()
{
    m_holder.ClearSection(kOptions);
    for (const auto &[key, value] : kDefaults)
        m_holder.WriteString(kOptions, key, value);
}

std::string SystemIniSettings::FileName()
{
    return ProgramDir() + "System.ini";
}

// Reads into a local holder so m_holder is replaced only after a successful read, dropping unsaved
// SetOption changes. When the file is missing, a new default object's holder, not this one's, is
// written and read back.
void SystemIniSettings::Load()
{
    const std::string file = FileName();
    TStringHolder loaded;
    if (!loaded.LoadFromFile(file, false)) {
        // First start: the defaults become the file, beside anything else written later.
        SystemIniSettings defaults;
        defaults.m_holder.SaveToFile(file, false);
        if (!loaded.LoadFromFile(file, false))
            throw Error("Cannot create \"" + file + "\"");
    }
    m_holder = std::move(loaded);
}

// Built once from kDefaults on the first call; a function-local static is initialized only once,
// even with concurrent callers.
const std::vector<std::string> &SystemIniSettings::OptionKeys()
{
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> list;
        for (const auto &entry : kDefaults)
            list.emplace_back(entry.first);
        return list;
    }();
    return keys;
}

// Matches the key without ASCII case, so "opt_boxhint" gives "1"; a key not in kDefaults gives an
// empty string.
std::string SystemIniSettings::DefaultOption(const std::string &key)
{
    for (const auto &[name, value] : kDefaults)
        if (engine::EqualsAsciiNoCase(name, key))
            return value;
    return {};
}

// The reset branch runs only when LoadFromFile returns false; an error it throws propagates and
// nothing is written. Save throws if writing fails, so the message is returned only once a file
// exists again.
std::string SystemIniSettings::LoadOrReset()
{
    const std::string file = FileName();
    TStringHolder loaded;
    if (loaded.LoadFromFile(file, false)) {
        m_holder = std::move(loaded);
        return {};
    }
    // The current state (the defaults on a first start) becomes the new file.
    Save();
    return file + " file bad position!";
}

void SystemIniSettings::Save() const
{
    const std::string file = FileName();
    // Only section Options is ours: the other sections are taken from the file as it is now,
    // since other parts of the program (reopen list, aliases) write them directly.
    TStringHolder out;
    // A file that exists but cannot be read makes LoadFromFile throw its own error here, outside
    // the try below.
    if (!out.LoadFromFile(file, false))
        out = m_holder;
    // Options is rebuilt from kDefaults alone, so a key set through SetOption that is not in
    // kDefaults is not written.
    out.ClearSection(kOptions);
    for (const auto &[key, value] : kDefaults)
        out.WriteString(kOptions, key, Option(key, value));
    // A thrown std::exception and a false result (no file afterwards) end in the same message.
    bool saved = false;
    try {
        saved = out.SaveToFile(file, false);
    } catch (const std::exception &) {
        saved = false;
    }
    if (!saved)
        throw Error(file + " file saving is unsuccessful!");
}

void SystemIniSettings::SetOption(const std::string &key, const std::string &value)
{
    m_holder.WriteString(kOptions, key, value);
}

// An empty folder stays empty, so Folder later falls back to the program folder; otherwise
// "/data/in" becomes "/data/in/" before CollapseProgramDir.
void SystemIniSettings::SetFolder(const std::string &key, const std::string &folder)
{
    std::string value = folder;
    if (!value.empty() && value.back() != '/')
        value += '/';
    SetOption(key, CollapseProgramDir(value));
}

int SystemIniSettings::SchemeIndex() const
{
    return ToInt(Option("OPT_Shema", "0"), 0);
}

std::vector<std::string> SystemIniSettings::LanguageNames() const
{
    TStringHolder langs;
    TStringHolder::Lines sections;
    if (langs.LoadFromFile(InputDir() + "Lang.ini", false))
        langs.GetSections(sections);
    return sections;
}

std::vector<std::string> SystemIniSettings::SchemeNames() const
{
    TStringHolder schemes;
    TStringHolder::Lines sections;
    if (!schemes.LoadFromFile(SchemeFileName(), false))
        return {"Normal windows", "Black matic"};
    schemes.GetSections(sections);
    return sections;
}

std::string SystemIniSettings::Option(const std::string &key, const std::string &defaultValue) const
{
    return m_holder.ReadString(kOptions, key, defaultValue);
}

// Only the exact text "1" is true; "yes" or "true" count as false.
bool SystemIniSettings::Flag(const std::string &key, const char *defaultValue) const
{
    return Option(key, defaultValue) == "1";
}

int SystemIniSettings::LanguageIndex() const
{
    return ToInt(Option("OPT_Lang", "0"), 0);
}

// An empty stored value means the program folder; a trailing '/' is ensured so callers can append
// file names.
std::string SystemIniSettings::Folder(const std::string &key) const
{
    std::string folder = ExpandProgramDir(Option(key, ""));
    if (folder.empty())
        return ProgramDir();
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

// System.ini is read again first, replacing in-memory options, so InputDir and OPT_Lang come from
// the file. Without Lang.ini, m_language returns to default paths while m_languageIcons keeps its
// previous contents.
void SystemIniSettings::LoadLanguage(int index)
{
    TStringHolder system;
    if (!system.LoadFromFile(FileName(), false))
        throw Error("Cannot open file \"" + FileName() + "\"");
    m_holder = std::move(system);

    m_language = LanguagePaths();
    const std::string langIni = InputDir() + "Lang.ini";
    TStringHolder langs;
    if (!langs.LoadFromFile(langIni, false))
        return; // no language data: the built-in texts stay
    TStringHolder::Lines sections;
    langs.GetSections(sections);
    // A negative index selects OPT_Lang; an index still out of range throws after m_holder and
    // m_language were already replaced.
    if (index < 0)
        index = LanguageIndex();
    if (index < 0 || index >= static_cast<int>(sections.size()))
        throw Error("Language " + std::to_string(index) + " is not in \"" + langIni + "\"");
    const std::string &section = sections[static_cast<std::size_t>(index)];
    m_language.shortName = langs.ReadString(section, "LangShort", "");
    // Example: LangShort "en" gives the folder InputDir() + "en/", and each file name read below
    // is joined to it.
    m_language.folder = InputDir() + m_language.shortName + "/";
    m_language.resFile = m_language.folder + langs.ReadString(section, "ResFile", "");
    m_language.tipFile = m_language.folder + langs.ReadString(section, "TipFile", "");
    m_language.helpFile = m_language.folder + langs.ReadString(section, "HelpFile", "");
    m_language.componentFile = m_language.folder + "Components.ini";
    m_language.uiTextFile = m_language.folder + "System.lxh";
    // Always 101 entries reset to -1; only the first min(section count, 101) take their IconNdx,
    // -1 on bad text.
    m_languageIcons.assign(101, -1);
    for (std::size_t i = 0; i < sections.size() && i < m_languageIcons.size(); ++i)
        m_languageIcons[i] = ToInt(langs.ReadString(sections[i], "IconNdx", "-1"), -1);
}

} // namespace vellum::core
