// Settings read from section Options of "System.ini" in the program folder.
#pragma once

#include "core/settings.h"
#include "core/string_holder.h"

#include <string>

namespace vellum::core {

class SystemIniSettings : public Settings {
public:
    SystemIniSettings();

    // "System.ini" in the program folder.
    static std::string FileName();

    // Reads the file; when it does not exist, writes one with the defaults first. Throws
    // core::Error naming the file when it cannot be read or written.
    void Load();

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
};

} // namespace vellum::core
