// The desktop program: start-up sequence, hand-over to a running instance, message loop.
#include "core/error.h"
#include "core/holding_interaction.h"
#include "core/program_dir.h"
#include "core/shell/desktop_integration.h"
#include "core/system_ini_settings.h"
#include "gui/app_icon.h"
#include "gui/application.h"
#include "gui/data_module.h"
#include "gui/dialog_interaction.h"
#include "gui/intro_form.h"
#include "gui/main_form.h"
#include "gui/message_translator.h"
#include "gui/options_form.h"
#include "gui/project_windows.h"
#include "gui/projects/open_database_file.h"
#include "gui/projects/project_classes.h"
#include "gui/projects/torzs_form.h"
#include "gui/reports/grid_report_form.h"
#include "gui/request_channel.h"
#include "gui/save_form.h"
#include "gui/shell/association_commands.h"
#include "gui/shell/file_selector_form.h"
#include "gui/shell_links.h"
#include "gui/tools/barcode_sel_form.h"
#include "gui/tools/db_alias_drop_form.h"
#include "gui/tools/db_info_form.h"
#include "gui/tools/prop_editor_form.h"
#include "gui/tools/sql_manager_form.h"
#include "gui/tools/wnd_browser_form.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char *kUsage =
    "Usage: vellum [options] [files...]\n"
    "\n"
    "Vellum, a desktop database workbench. Opens the given project files (.vpj) and table\n"
    "files; when Vellum is already running, hands them to the running program and ends.\n"
    "\n"
    "Options:\n"
    "  -h, --help         show this help and end\n"
    "  -v, --version      show the version and end\n"
    "  --install-desktop  make Vellum the desktop's opener of its files for this user: a\n"
    "                     desktop entry, the file types, and Vellum as the default for\n"
    "                     projects (.vpj); then end\n"
    "  --remove-desktop   take that back again; then end\n"
    "\n"
    "Qt's own options (for example -platform offscreen) are accepted as well.\n"
    "Settings live in the program folder: $VELLUM_HOME, else $XDG_DATA_HOME/vellum.\n";

std::filesystem::path ExecutablePath(const char *argv0)
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        exe = std::filesystem::absolute(argv0, ec);
    return exe;
}

std::string ExecutableDir(const char *argv0)
{
    return ExecutablePath(argv0).parent_path().string();
}

// --install-desktop and --remove-desktop: prints each step; no window opens.
int ChangeDesktopIntegration(bool install, const char *argv0)
{
    try {
        const std::vector<std::string> report =
            install ? vellum::core::InstallDesktopIntegration(ExecutablePath(argv0).string())
                    : vellum::core::RemoveDesktopIntegration();
        for (const std::string &line : report)
            std::printf("%s\n", line.c_str());
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vellum: %s\n", e.what());
        return 1;
    }
}

// The delivered data: beside an installed program, else the source tree's resources.
std::string ResourcesDir(const std::string &exeDir)
{
    const std::filesystem::path installed = std::filesystem::path(exeDir) / "../share/vellum";
    if (std::filesystem::is_directory(installed))
        return installed.lexically_normal().string();
    if (std::filesystem::is_directory(VELLUM_INSTALLED_RESOURCES))
        return VELLUM_INSTALLED_RESOURCES;
    return VELLUM_SOURCE_RESOURCES;
}

} // namespace

int main(int argc, char **argv)
{
    using namespace vellum;
    // Answered before any display is needed.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--version") || !std::strcmp(argv[i], "-v")) {
            std::printf("vellum %s\n", VELLUM_VERSION);
            return 0;
        }
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!std::strcmp(argv[i], "--install-desktop") || !std::strcmp(argv[i], "--remove-desktop"))
            return ChangeDesktopIntegration(argv[i][2] == 'i', argv[0]);
    }

    gui::Application app(argc, argv); // takes Qt's own options out of argv
    QApplication::setWindowIcon(gui::AppIcon());
    QStringList files;
    for (int i = 1; i < argc; ++i)
        files << QString::fromLocal8Bit(argv[i]);

    const std::string exeDir = ExecutableDir(argv[0]);
    const std::string resourcesDir = ResourcesDir(exeDir);
    // The help pages are read where they were delivered, so that a new version's pages show;
    // without them (portable use), from the program folder.
    if (const QString help = QString::fromStdString(resourcesDir + "/help");
        QFileInfo(help).isDir())
        gui::SetHelpRoot(help);
    gui::DialogInteraction dialogs;
    // Messages of the start-up wait until the splash window has gone.
    core::HoldingInteraction interaction(dialogs);
    try {
        core::InitProgramDir(exeDir, resourcesDir);
    } catch (const std::exception &e) {
        interaction.ShowError(e.what());
        return 1;
    }

    // A running program takes the files over.
    if (gui::RequestChannel::Send(gui::RequestChannel::OpenRequestLines(files)))
        return 0;

    app.SetInteraction(&interaction);
    core::SystemIniSettings settings;
    // The data module outlives the main window, whose project windows use its connections.
    std::unique_ptr<gui::TFDM_Compo> dataModule;
    try {
        dataModule =
            std::make_unique<gui::TFDM_Compo>(interaction, settings, core::MakeSecretStore());
        gui::RegisterProjectWindows(*dataModule);
        gui::CheckProjectWindows();
    } catch (const std::exception &e) {
        interaction.ShowError(e.what());
        return 1;
    }
    gui::TFAlt_MainForm mainForm(interaction, settings);
    dialogs.SetParent(&mainForm);
    try {
        settings.Load();
        settings.LoadLanguage(-1);
    } catch (const std::exception &e) {
        interaction.ShowError(e.what()); // the program cannot run without its settings
        return 1;
    }
    mainForm.DatabaseFileOpener = [&](const std::string &path) {
        return gui::OpenDatabaseFile(mainForm, *dataModule, path);
    };

    gui::InstallWindowTexts(settings);

    // The preferences dialog owns the settings at run time: it loads them, applies the look to
    // every window and loads the language's texts into every window, once before showing.
    gui::TFPar_Options options(settings, interaction);
    gui::MessageTranslator messages(&app);
    options.LanguageChanged = [&messages](const core::LanguagePaths &language) {
        gui::SetHelpLanguage(QString::fromStdString(language.shortName));
        try {
            messages.Switch(gui::MessageFileOf(language));
        } catch (const std::exception &) {
            messages.Switch({}); // an unreadable message file leaves Qt's own texts
        }
    };
    mainForm.SetPreferencesDialog([&options] { options.Exec(); });
    gui::TFInh_SaveForm::SetLookApplier([&options](QWidget &window) { options.ApplyTo(window); });
    options.Prepare();
    gui::InstallAssociationCommands(options, interaction, ExecutablePath(argv[0]).string());

    // The tool windows made once, hidden until their command shows them.
    gui::TFToolFileSelect fileSelector(settings, interaction);
    fileSelector.OpenDatabaseFile = [&](const std::string &path) {
        return mainForm.OpenFileGuarded(path);
    };
    fileSelector.UpdateActions();
    mainForm.SetToolWindow(gui::TFAlt_MainForm::FileSelector, &fileSelector);
    // Database info shows the data sources of the project window worked in last.
    gui::TFToolDBInfo dbInfo(settings, interaction);
    mainForm.SetToolWindow(gui::TFAlt_MainForm::DbInfo, &dbInfo);
    QObject::connect(mainForm.Action(QStringLiteral("Act_ToolDBInfo")), &QAction::triggered,
                     &dbInfo, [&] {
                         auto *project = dynamic_cast<gui::TFInh_Torzs *>(mainForm.ActiveProject());
                         if (!project) {
                             dbInfo.Clear();
                             return;
                         }
                         dbInfo.ShowDataSources(
                             {{"DbSource", project->SourceDataset(), &project->Source()},
                              {"DbDest", project->DestinationDataset(), &project->Destination()}});
                     });
    QObject::connect(&mainForm, &gui::TFAlt_MainForm::ProjectShown, &dbInfo,
                     [&](gui::TFInh_MDIChildForm *window) {
                         if (auto *project = qobject_cast<gui::TFInh_Torzs *>(window))
                             QObject::connect(project, &gui::TFInh_Torzs::DataSetsClosing, &dbInfo,
                                              [&] { dbInfo.Clear(); });
                     });

    // The SQL manager works on the aliases of the data module; field choose and database
    // following reach the windows of the recent window list.
    gui::TFToolSQLManager sqlManager(*dataModule);
    sqlManager.SetTracker(&mainForm.Tracker());
    mainForm.SetToolWindow(gui::TFAlt_MainForm::SqlManager, &sqlManager);
    mainForm.OnAllClosed = [&] {
        sqlManager.Clear(); // its query runs over a shared connection
        dataModule->CloseConnections();
    };
    // The fast report builder prints the grid of the window worked in last.
    gui::TFToolGridReport reportBuilder(settings, interaction);
    gui::InstallReportBuilder(mainForm, reportBuilder);
    // Alias replacement copies data sources between the open projects.
    gui::TFToolDbAliasdrop aliasDrop(mainForm);
    mainForm.SetToolWindow(gui::TFAlt_MainForm::AliasReplace, &aliasDrop);
    // The developer's tools: the window browser picks the window that the property editor
    // edits (their commands are hidden under EncryptedFiles).
    gui::TFToolWndbrowser wndBrowser(settings);
    mainForm.SetToolWindow(gui::TFAlt_MainForm::WindowHandle, &wndBrowser);
    gui::TFToolPropEditor propEditor(settings, interaction, wndBrowser);
    mainForm.SetToolWindow(gui::TFAlt_MainForm::PropertyEditor, &propEditor);
    // The barcode selector works on the data sources of the project window worked in last.
    gui::TFToolBarcodeSel barcodeSelector(settings, interaction);
    gui::InstallBarcodeSelector(mainForm, barcodeSelector);

    gui::TFAlt_Intro splash;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    splash.SetStartUp(true);
    interaction.Hold();
    splash.show();
    QApplication::processEvents();
    auto endSplash = [&] {
        splash.SetStartUp(false);
        splash.close();
        QApplication::restoreOverrideCursor();
    };
    std::vector<std::string> startupFiles;
    for (const QString &file : files)
        startupFiles.push_back(QFileInfo(file).absoluteFilePath().toStdString());
    mainForm.SetStartupFiles(std::move(startupFiles));
    gui::RequestChannel channel;
    std::exception_ptr failure;
    try {
        mainForm.show();
        channel.Listen();
    } catch (...) {
        failure = std::current_exception();
    }
    endSplash(); // the splash is gone before any error is shown
    interaction.Release();
    if (failure) {
        core::ReportException(interaction, failure);
        return 1;
    }

    QObject::connect(&channel, &gui::RequestChannel::RequestReceived, &mainForm, [&] {
        mainForm.setWindowState(mainForm.windowState() & ~Qt::WindowMinimized);
        mainForm.raise();
        mainForm.activateWindow();
    });
    QObject::connect(&channel, &gui::RequestChannel::OpenRequested, &mainForm,
                     [&](const QString &path) { mainForm.OpenFileGuarded(path.toStdString()); });
    return app.exec();
}
