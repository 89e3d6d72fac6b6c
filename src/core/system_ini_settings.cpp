// Section Options of "System.ini", its defaults, and the language chosen in "Lang.ini".
#include "core/system_ini_settings.h"

#include "core/error.h"
#include "core/program_dir.h"
#include "core/string_helpers.h"

#include <charconv>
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

int ToInt(const std::string &text, int fallback)
{
    int value = fallback;
    const std::string_view t = Trim(text);
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    return ec == std::errc() && end == t.data() + t.size() ? value : fallback;
}

} // namespace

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

std::string SystemIniSettings::Option(const std::string &key, const std::string &defaultValue) const
{
    return m_holder.ReadString(kOptions, key, defaultValue);
}

bool SystemIniSettings::Flag(const std::string &key, const char *defaultValue) const
{
    return Option(key, defaultValue) == "1";
}

int SystemIniSettings::LanguageIndex() const
{
    return ToInt(Option("OPT_Lang", "0"), 0);
}

std::string SystemIniSettings::Folder(const std::string &key) const
{
    std::string folder = ExpandProgramDir(Option(key, ""));
    if (folder.empty())
        return ProgramDir();
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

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
    if (index < 0)
        index = LanguageIndex();
    if (index < 0 || index >= static_cast<int>(sections.size()))
        throw Error("Language " + std::to_string(index) + " is not in \"" + langIni + "\"");
    const std::string &section = sections[static_cast<std::size_t>(index)];
    m_language.shortName = langs.ReadString(section, "LangShort", "");
    m_language.folder = InputDir() + m_language.shortName + "/";
    m_language.resFile = m_language.folder + langs.ReadString(section, "ResFile", "");
    m_language.tipFile = m_language.folder + langs.ReadString(section, "TipFile", "");
    m_language.helpFile = m_language.folder + langs.ReadString(section, "HelpFile", "");
    m_language.componentFile = m_language.folder + "Components.ini";
    m_language.uiTextFile = m_language.folder + "System.lxh";
}

} // namespace vellum::core
