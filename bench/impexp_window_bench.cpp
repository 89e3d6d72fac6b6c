// The conversion run from the import/export window: opens a project in the desktop program's
// main window (offscreen), answers the confirmation, runs "Start the conversion" and prints the
// run's wall and CPU seconds. Usage: QT_QPA_PLATFORM=offscreen bench_impexp_window PROJECT.vpj
// (run in the folder its relative data sources are relative to).
#include "core/datasources/secret_store.h"
#include "core/program_dir.h"
#include "core/scripted_interaction.h"
#include "core/system_ini_settings.h"
#include "gui/data_module.h"
#include "gui/main_form.h"
#include "gui/options_form.h"
#include "gui/projects/project_classes.h"
#include "gui/projects/torzs_db_impexp.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

using namespace vellum;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PROJECT.vpj\n", argv[0]);
        return 2;
    }
    const std::string project = std::filesystem::absolute(argv[1]).string();
    QTemporaryDir home;
    qputenv("VELLUM_HOME", home.path().toUtf8());
    core::SetProgramDir(home.path().toStdString());
    std::filesystem::copy(VELLUM_SOURCE_RESOURCES, home.path().toStdString(),
                          std::filesystem::copy_options::recursive);
    core::SystemIniSettings settings;
    settings.Load();
    settings.LoadLanguage(-1);
    core::ScriptedInteraction ui;
    gui::TFPar_Options options(settings, ui);
    options.Prepare();
    gui::TFDM_Compo dm(ui, settings, std::make_unique<core::MemorySecretStore>());
    gui::RegisterProjectWindows(dm);
    gui::TFAlt_MainForm main(ui, settings);
    main.show();
    if (!main.OpenFileGuarded(project))
        return 1;
    auto *window = dynamic_cast<gui::TFTorzsDBImpExp *>(main.ActiveProject());
    if (window == nullptr)
        return 1;
    ui.PushAnswer(core::Answer::Yes);
    const auto wall = std::chrono::steady_clock::now();
    const std::clock_t cpu = std::clock();
    window->Command(QStringLiteral("Act_StartConv"))->trigger();
    const double cpuSeconds = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    std::printf("%.2f %.2f %u\n", wallSeconds, cpuSeconds, window->LastProcessed());
    window->Modified = false;
    return window->LastProcessed() > 0 ? 0 : 1;
}
