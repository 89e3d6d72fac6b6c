// A private program folder for a GUI test: $VELLUM_HOME points at a fresh temporary folder with
// default settings, and the program folder is set to it.
#pragma once

#include "core/program_dir.h"
#include "core/scripted_interaction.h"
#include "core/shell/project_type.h"
#include "core/string_holder.h"
#include "core/system_ini_settings.h"
#include "gui/mdi_child_form.h"
#include "gui/project_windows.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>

namespace vellum::gui::test {

class ProgramFolder {
public:
    ProgramFolder()
    {
        qputenv("VELLUM_HOME", m_dir.path().toUtf8());
        core::SetProgramDir(m_dir.path().toStdString());
        settings.Load();
    }
    std::string Path(const QString &name = {}) const
    {
        return (name.isEmpty() ? m_dir.path() + QLatin1Char('/') : m_dir.filePath(name))
            .toStdString();
    }
    // Writes one option into "System.ini" and reloads the settings.
    void SetOption(const std::string &key, const std::string &value)
    {
        core::TStringHolder h;
        h.LoadFromFile(core::SystemIniSettings::FileName(), false);
        h.WriteString("Options", key, value);
        h.SaveToFile(core::SystemIniSettings::FileName(), false);
        settings.Load();
    }
    // The delivered language, scheme and icon files in the program folder, as a first start
    // seeds them.
    void CopyResources()
    {
        std::filesystem::copy(VELLUM_SOURCE_RESOURCES, m_dir.path().toStdString(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::skip_existing);
        settings.Load();
    }
    // A project file of the type (encrypted), with extra lines.
    std::string WriteProject(const QString &name, const std::vector<std::string> &lines)
    {
        core::TStringHolder h;
        h.Strings() = lines;
        const std::string path = Path(name);
        QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
        h.SaveToFile(path, true);
        return path;
    }

    core::SystemIniSettings settings;

private:
    QTemporaryDir m_dir;
};

// Plain project windows (the lifecycle of the base and a label with the type's caption) for
// tests of the shell, which need no data sources.
inline void RegisterPlainProjectWindows()
{
    for (const core::ProjectTypeInfo &info : core::kProjectTypes) {
        RegisterProjectWindow(info.pt, [info](TFAlt_MainForm &mainForm) {
            auto *window = new TFInh_MDIChildForm(mainForm, QString::fromUtf8(info.windowCaption));
            window->setObjectName(QString::fromLatin1(info.windowClass));
            auto *label = new QLabel(QString::fromUtf8(info.windowCaption), window);
            label->setObjectName(QStringLiteral("LabProjectType"));
            (new QVBoxLayout(window))->addWidget(label);
            return window;
        });
    }
}

} // namespace vellum::gui::test
