// Screenshots for checking the look by eye: the main window with an open project and a tool
// window, and the preferences dialog in both languages and two schemes, written as PNGs to
// $VELLUM_SCREENSHOT_DIR. Runs under Xvfb; skipped without it.
#include "core/scripted_interaction.h"
#include "gui/lx_status_bar.h"
#include "gui/main_form.h"
#include "gui/mdi_child_form.h"
#include "gui/options_form.h"
#include "gui/tool_form.h"
#include "gui_test_env.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

using namespace vellum;
using namespace vellum::gui;

class TFToolSample : public TFInh_ToolForm {
    Q_OBJECT
public:
    explicit TFToolSample(core::Settings &settings) : TFInh_ToolForm(settings)
    {
        setWindowTitle(QStringLiteral("SQL manager"));
        auto *layout = new QVBoxLayout(ClientArea());
        auto *list = new QListWidget(ClientArea());
        list->addItems({QStringLiteral("Customers by town"), QStringLiteral("Open invoices"),
                        QStringLiteral("Stock below minimum")});
        layout->addWidget(list);
    }
};

class ScreenshotsTest : public QObject {
    Q_OBJECT

private:
    QDir m_out;

    void Save(QWidget &w, const QString &name)
    {
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(200);
        const QPixmap shot = w.screen()->grabWindow(w.winId());
        const QString file = m_out.filePath(name);
        QVERIFY2(shot.save(file), qPrintable(file));
        QVERIFY(QFileInfo(file).size() > 1000);
        qInfo("wrote %s", qPrintable(file));
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("screenshots need an X server (Xvfb)");
        QString dir = qEnvironmentVariable("VELLUM_SCREENSHOT_DIR");
        if (dir.isEmpty())
            dir = qEnvironmentVariable("VELLUM_SCREENSHOT_DEFAULT_DIR");
        if (dir.isEmpty())
            dir = QDir::current().filePath(QStringLiteral("screenshots"));
        QVERIFY(QDir().mkpath(dir));
        m_out = QDir(dir);
    }

    void mainWindowWithAProjectAndAToolWindow()
    {
        test::ProgramFolder folder;
        core::ScriptedInteraction ui;
        const std::string project = folder.WriteProject(QStringLiteral("Projects/customers.vpj"),
                                                        {"[ProjectType]", "PT = 0"});
        TFAlt_MainForm main(ui, folder.settings);
        main.SetStartupFiles({project});
        main.resize(1100, 700);
        main.show();
        main.NewProject(1);
        main.URStatusBar()->showMessage(QStringLiteral("Open|Opens a project file"));
        main.Action(QStringLiteral("Act_TileVert"))->trigger();
        Save(main, QStringLiteral("main_window.png"));

        TFToolSample tool(folder.settings);
        tool.setGeometry(200, 200, 280, 260);
        tool.show();
        Save(tool, QStringLiteral("tool_window.png"));
        tool.SetRolledUp(true);
        Save(tool, QStringLiteral("tool_window_rolled_up.png"));
        tool.close();
        for (auto *w : main.ProjectWindows())
            w->Modified = false;
        folder.SetOption("OPT_AskOnExit", "1");
    }

    void preferencesInBothLanguagesAndTwoSchemes()
    {
        struct Shot {
            int language;
            int scheme;
            int page;
            const char *file;
        };
        const Shot shots[] = {{0, 0, 0, "preferences_en_light.png"},
                              {0, 1, 2, "preferences_en_dark.png"},
                              {1, 0, 1, "preferences_hu_light.png"},
                              {1, 1, 0, "preferences_hu_dark.png"}};
        for (const Shot &shot : shots) {
            test::ProgramFolder folder;
            folder.CopyResources();
            folder.SetOption("OPT_Lang", std::to_string(shot.language));
            folder.SetOption("OPT_Shema", std::to_string(shot.scheme));
            folder.SetOption("OPT_Dir_Input", "<VELLUM>/");
            folder.SetOption("OPT_Dir_Output", "<VELLUM>/");
            folder.SetOption("OPT_Felhnev", "Kiss Anna");
            folder.settings.LoadLanguage(-1);
            InstallWindowTexts(folder.settings);
            core::ScriptedInteraction ui;
            TFPar_Options dialog(folder.settings, ui);
            dialog.Prepare();
            dialog.show();
            dialog.ChooseItem(QString::fromStdString(dialog.SHPanelItems.GetField(shot.page, 2)));
            Save(dialog, QString::fromLatin1(shot.file));
            dialog.hide();
            TFInh_SaveForm::SetComponentTextLoader(nullptr);
        }
    }
};

QTEST_MAIN(ScreenshotsTest)
#include "screenshots_test.moc"
