// The desktop program around project window tests: a private program folder with the delivered
// resources, scripted answers, the data module with the project windows registered, and a main
// window made afresh for each test.
#pragma once

#include "core/datasources/secret_store.h"
#include "core/scripted_interaction.h"
#include "gui/data_module.h"
#include "gui/main_form.h"
#include "gui/options_form.h"
#include "gui/projects/project_classes.h"
#include "gui/projects/torzs_form.h"
#include "gui_test_env.h"

#include <QAction>
#include <QCoreApplication>
#include <QtTest>

#include <memory>
#include <string>

namespace vellum::gui::test {

struct ProjectWindowEnv {
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<core::ScriptedInteraction> ui;
    std::unique_ptr<TFDM_Compo> dm;
    std::unique_ptr<TFAlt_MainForm> main;

    // initTestCase: the folder, the language's texts, the data module.
    void Start()
    {
        folder = std::make_unique<ProgramFolder>();
        folder->CopyResources();
        folder->settings.LoadLanguage(-1);
        SHSystem().LoadFromFile(folder->settings.Language().uiTextFile, false);
        ui = std::make_unique<core::ScriptedInteraction>();
        dm = std::make_unique<TFDM_Compo>(*ui, folder->settings,
                                          std::make_unique<core::MemorySecretStore>());
        RegisterProjectWindows(*dm);
    }
    // init: a new main window, shown.
    void ShowMain()
    {
        main = std::make_unique<TFAlt_MainForm>(*ui, folder->settings);
        main->show();
    }
    // cleanup: the windows closed without questions; false when a prepared answer was left.
    bool CloseMain()
    {
        for (auto *w : main->ProjectWindows())
            w->Modified = false;
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const bool allUsed = ui->AllAnswersUsed();
        ui->Reset();
        return allUsed;
    }
    // cleanupTestCase.
    void Stop()
    {
        dm.reset();
        folder.reset();
    }
    // Opens a project file as a user does; the window of that class, or nullptr.
    template <class Window> Window *Open(const std::string &project)
    {
        if (!main->OpenFileGuarded(project))
            return nullptr;
        auto *w = dynamic_cast<Window *>(main->ActiveProject());
        QCoreApplication::processEvents();
        return w;
    }
};

// Runs a command of a project window as its menu item does; the test fails when the command is
// missing or disabled.
inline void TriggerCommand(TFInh_Torzs *window, const char *name)
{
    QAction *a = window->Command(QString::fromLatin1(name));
    QVERIFY2(a, name);
    QVERIFY2(a->isEnabled(),
             qPrintable(QString::fromLatin1(name) + QLatin1String(": ") + a->toolTip()));
    a->trigger();
    QCoreApplication::processEvents();
}

} // namespace vellum::gui::test
