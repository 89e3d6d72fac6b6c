// The preferences that the workbench's modules read (section Options of "System.ini") and the
// language paths; the preferences dialog edits them, the shell and the tools only read them.
#pragma once

#include "core/script/script_limits.h"

#include <string>

namespace vellum::core {

// The files of the chosen language (folder = input folder + short name + "/").
struct LanguagePaths {
    std::string shortName;
    std::string folder;
    std::string resFile;
    std::string tipFile;
    std::string helpFile;
    std::string componentFile; // "Components.ini"
    std::string uiTextFile;    // "System.lxh"
};

class Settings {
public:
    virtual ~Settings() = default;

    virtual bool ShowHints() const = 0;              // OPT_BoxHint, "Show hints"
    virtual bool AutoSaveProjectOnClose() const = 0; // OPT_AutoSaveProj
    virtual bool UseLocalEngine() const = 0;         // OPT_UseBDE, "Use local BDE"
    virtual bool DontAskOnExit() const = 0;          // OPT_AskOnExit (on = no exit question)
    virtual bool AutoDropTools() const = 0;          // OPT_AutodropTools
    virtual int LanguageIndex() const = 0;           // OPT_Lang

    // Folders with a trailing "/": the input folder (languages, schemes, icons) and the
    // output folder (tool window places, the character change table). Either is the program
    // folder while its setting is empty.
    virtual std::string InputDir() const = 0;
    virtual std::string OutputDir() const = 0;

    // Chooses the language: the section at index of "Lang.ini" in the input folder, or the
    // stored language when index is -1. Throws core::Error when "System.ini" cannot be read;
    // the program ends with that message at start-up.
    virtual void LoadLanguage(int index) = 0;
    virtual const LanguagePaths &Language() const = 0;

    // What one run of a Pascal or formula script may use (the defaults unless set).
    virtual script::RunLimits ScriptLimits() const { return {}; }
};

} // namespace vellum::core
