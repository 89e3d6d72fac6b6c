// Settings read from section Options of "System.ini" in the program folder.
#pragma once

#include "core/settings.h"
#include "core/string_holder.h"

#include <string>
#include <vector>

namespace vellum::core {

class SystemIniSettings : public Settings {
public:
    SystemIniSettings();

    // "System.ini" in the program folder.
    static std::string FileName();

    // The keys of section Options in their stored order, and the default of one of them.
    static const std::vector<std::string> &OptionKeys();
    static std::string DefaultOption(const std::string &key);

    // Reads the file; when it does not exist, writes one with the defaults first. Throws
    // core::Error naming the file when it cannot be read or written.
    void Load();
    // Reads the file and returns the message to show: empty when it was read, "<file> file bad
    // position!" when it could not be and a new file with the defaults took its place.
    std::string LoadOrReset();
    // Writes section Options in the order of OptionKeys (other sections are kept). Throws
    // core::Error "<file> file saving is unsuccessful!" when the file cannot be written.
    void Save() const;

    // Changes a key of section Options in memory; Save writes it.
    void SetOption(const std::string &key, const std::string &value);
    void SetFlag(const std::string &key, bool on) { SetOption(key, on ? "1" : "0"); }
    // Stores a folder in its "<VELLUM>" form (see CollapseProgramDir).
    void SetFolder(const std::string &key, const std::string &folder);

    // Section ScriptLimits: MaxStatements, MaxMemoryMB, MaxStringMB and MacroLoopRounds (0: no
    // limit); a key that is missing or not a number keeps its default.
    script::RunLimits ScriptLimits() const override;

    int SchemeIndex() const;
    // The section names of "Lang.ini" in the input folder (empty when it is missing).
    std::vector<std::string> LanguageNames() const;
    // The flag icon index of each language (IconNdx, -1 when missing); 101 entries, the ones
    // beyond the language count are -1.
    const std::vector<int> &LanguageIcons() const { return m_languageIcons; }
    // "schemes.shf" in the input folder, and its section names ("Normal windows" and
    // "Black matic" when the file is missing).
    std::string SchemeFileName() const { return InputDir() + "schemes.shf"; }
    std::vector<std::string> SchemeNames() const;

    bool ShowHints() const override { return Flag("OPT_BoxHint", "1"); }
    bool AutoSaveProjectOnClose() const override { return Flag("OPT_AutoSaveProj", "0"); }
    bool UseLocalEngine() const override { return Flag("OPT_UseBDE", "0"); }
    bool DontAskOnExit() const override { return Flag("OPT_AskOnExit", "0"); }
    bool AutoDropTools() const override { return Flag("OPT_AutodropTools", "0"); }
    int LanguageIndex() const override;
    std::string InputDir() const override { return Folder("OPT_Dir_Input"); }
    std::string OutputDir() const override { return Folder("OPT_Dir_Output"); }

    void LoadLanguage(int index) override;
    const LanguagePaths &Language() const override { return m_language; }

    // The value of a key of section Options, or the default.
    std::string Option(const std::string &key, const std::string &defaultValue) const;

private:
    bool Flag(const std::string &key, const char *defaultValue) const;
    std::string Folder(const std::string &key) const;

    TStringHolder m_holder;
    LanguagePaths m_language;
    std::vector<int> m_languageIcons = std::vector<int>(101, -1);
};

} // namespace vellum::core
