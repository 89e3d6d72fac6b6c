// The main window driven through its actions: project lifecycle, recent list, opening from
// every source, closing and exiting with their questions, command enabling.
#include "core/error.h"
#include "core/shell/project_type.h"
#include "core/shell/reopen_list.h"
#include "gui/active_window_tracker.h"
#include "gui/context_help.h"
#include "gui/intro_form.h"
#include "gui/main_form.h"
#include "gui/mdi_child_form.h"
#include "gui/project_windows.h"
#include "gui/request_channel.h"
#include "gui/save_form.h"
#include "gui/shell_links.h"
#include "gui/tool_form.h"
#include "gui_test_env.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace vellum;
using namespace vellum::gui;

class MainFormTest : public QObject {
    Q_OBJECT

private:
    // init makes a fresh program folder, scripted interaction and main form for each test; the
    // main form holds references to the other two, which is why cleanup destroys it first.
    std::unique_ptr<test::ProgramFolder> m_folder;
    std::unique_ptr<core::ScriptedInteraction> m_ui;
    std::unique_ptr<TFAlt_MainForm> m_main;

    // Looks an action up by name and triggers it, recording a failure named after the action when
    // it is missing or disabled.
    void Trigger(const char *name)
    {
        QAction *a = m_main->Action(QString::fromLatin1(name));
        QVERIFY2(a, name);
        QVERIFY2(a->isEnabled(), name);
        a->trigger();
    }
    // Captions of the reopen menu in menu order, newest first as the reopen checks show.
    QStringList ReopenCaptions() const
    {
        QStringList captions;
        for (QAction *a : m_main->ReopenMenu()->actions())
            captions << a->text();
        return captions;
    }
    // Reads the reopen section straight from the system ini file, loaded without decryption, so
    // the checks see what was stored rather than what the menu shows.
    std::vector<std::string> StoredReopenList() const
    {
        core::TStringHolder h;
        h.LoadFromFile(core::SystemIniSettings::FileName(), false);
        std::vector<std::string> lines;
        h.ReadSection(core::kReopenSection, lines);
        return lines;
    }
    int WindowCount() const { return static_cast<int>(m_main->ProjectWindows().size()); }
    // Delivering the pending DeferredDelete events destroys the closed project windows, so a
    // WindowCount read afterwards no longer counts them.
    void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private slots:
    // Project windows for every type are registered once; aProjectTypeWithoutItsWindowIsAnError
    // removes one and registers them all again.
    void initTestCase() { test::RegisterPlainProjectWindows(); }
    void init()
    {
        m_folder = std::make_unique<test::ProgramFolder>();
        m_ui = std::make_unique<core::ScriptedInteraction>();
        m_main = std::make_unique<TFAlt_MainForm>(*m_ui, m_folder->settings);
    }
    void cleanup()
    {
        // With OPT_AskOnExit at 1 no exit question is put, as the exit test shows, and clearing
        // Modified removes the save questions, so tearing the form down asks nothing.
        m_folder->SetOption("OPT_AskOnExit", "1");
        for (auto *w : m_main->ProjectWindows())
            w->Modified = false;
        // The main form goes first, and its deferred deletions are delivered before the
        // interaction and the folder it refers to are destroyed.
        m_main.reset();
        Flush();
        m_ui.reset();
        m_folder.reset();
    }

    void newProjectOfEachTypeAsksNothingOnClose_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("pt");
        QTest::addColumn<QString>("caption");
        // pt indexes core::kProjectTypes and is the type the new project stores.
        QTest::newRow("imp-exp") << "Act_NewImpExp" << 0 << "DataBase Import - Export";
        QTest::newRow("compare") << "Act_NewCompare" << 1 << "Database compare";
        QTest::newRow("listing") << "Act_NewList" << 2 << "Database viewer";
        QTest::newRow("sdf") << "Act_NewSDF" << 3 << "SDF Creator";
    }
    void newProjectOfEachTypeAsksNothingOnClose()
    {
        QFETCH(QString, action);
        QFETCH(int, pt);
        QFETCH(QString, caption);
        // The action caption must come from the project type table.
        QCOMPARE(m_main->Action(action)->text(),
                 QString::fromUtf8(core::kProjectTypes[pt].newActionCaption));
        Trigger(action.toLatin1().constData());
        TFInh_MDIChildForm *p = m_main->ActiveProject();
        QVERIFY(p);
        QCOMPARE(p->windowTitle(), caption);
        QCOMPARE(p->BaseCaption, caption);
        // The type is stored as its decimal text in the ProjectType section.
        QCOMPARE(p->ProjectHolder.ReadString("ProjectType", "PT", ""), std::to_string(pt));
        QVERIFY(!p->Modified);
        QVERIFY(p->FileName.empty());
        // A new project is not modified, so closing it asks nothing, and the window is gone once
        // deletions are delivered.
        QVERIFY(p->SubWindow()->close());
        Flush();
        QCOMPARE(WindowCount(), 0);
        QVERIFY(m_ui->Questions().empty());
    }

    void saveAsksForAFileAndStoresAnEncryptedProject()
    {
        Trigger("Act_NewCompare");
        TFInh_MDIChildForm *p = m_main->ActiveProject();
        // Changing a section marks the project modified.
        p->ProjectHolder.ClearSection("DbSource");
        p->ProjectHolder.WriteString("DbSource", "DBS_DBTYPE", "1");
        QVERIFY(p->Modified);
        const std::string file = m_folder->Path("Projects/cmp one.vpj");
        QDir().mkpath(QString::fromStdString(m_folder->Path("Projects")));
        // The queued file answers the one save dialog that the first save opens.
        m_ui->PushFile(file);
        Trigger("Act_SaveProj");
        QCOMPARE(m_ui->FileChoices().size(), size_t(1));
        const core::FileChoice &choice = m_ui->FileChoices()[0];
        QCOMPARE(choice.defaultExt, std::string("vpj"));
        QCOMPARE(choice.filter, std::string("Vellum file(*.vpj)|*.vpj|All files (*.*)|*.*"));
        QCOMPARE(choice.initialDir, m_folder->Path("Projects"));
        QVERIFY(choice.overwritePrompt);
        // After saving, the project is unmodified, named after the file and captioned with it, and
        // it heads the reopen menu as entry &0.
        QVERIFY(!p->Modified);
        QCOMPARE(p->FileName, file);
        QCOMPARE(p->windowTitle(), QString::fromStdString("Database compare: " + file));
        QCOMPARE(ReopenCaptions(), QStringList{QString::fromStdString("&0. " + file)});

        core::TStringHolder encrypted, plain;
        // The second argument of LoadFromFile selects decryption: the decrypting load reads both
        // sections, while the plain load cannot see ProjectType, which shows that the file is
        // stored encrypted.
        QVERIFY(encrypted.LoadFromFile(file, true));
        QCOMPARE(encrypted.ReadString("DbSource", "DBS_DBTYPE", ""), std::string("1"));
        QCOMPARE(encrypted.ReadString("ProjectType", "PT", ""), std::string("1"));
        QVERIFY(plain.LoadFromFile(file, false));
        QVERIFY(!plain.SectionExists("ProjectType"));

        // Saving again writes to the same file without asking.
        p->ProjectHolder.WriteString("DbSource", "DBS_DBTYPE", "2");
        Trigger("Act_SaveProj");
        // There is still only one file choice, because a project that has a file name saves
        // without a dialog.
        QCOMPARE(m_ui->FileChoices().size(), size_t(1));
        QVERIFY(encrypted.LoadFromFile(file, true));
        QCOMPARE(encrypted.ReadString("DbSource", "DBS_DBTYPE", ""), std::string("2"));
    }

    void cancelledSaveKeepsTheWindowOpenOnClose()
    {
        Trigger("Act_NewList");
        TFInh_MDIChildForm *p = m_main->ActiveProject();
        p->ProjectHolder.ClearSection("DbSource");
        // A cancelled file choice leaves the project unsaved and still modified.
        m_ui->PushFile(std::nullopt);
        Trigger("Act_SaveProj");
        QVERIFY(p->Modified);

        m_ui->PushAnswer(core::Answer::Yes); // save the changes?
        m_ui->PushFile(std::nullopt);        // ... but cancel the file choice
        // Yes to saving, followed by a cancelled file choice, refuses the close.
        QVERIFY(!p->SubWindow()->close());
        QCOMPARE(m_ui->TakeTexts().back(), std::string("Save the changes?"));
        QCOMPARE(WindowCount(), 1);

        // Cancel at the save question refuses too; only No closes without saving.
        m_ui->PushAnswer(core::Answer::Cancel);
        QVERIFY(!p->SubWindow()->close());
        QCOMPARE(WindowCount(), 1);

        m_ui->PushAnswer(core::Answer::No);
        QVERIFY(p->SubWindow()->close());
        Flush();
        QCOMPARE(WindowCount(), 0);
        // The queue of answers is used up, so each pushed answer met its question.
        QVERIFY(m_ui->AllAnswersUsed());
    }

    void autoSaveOnCloseSavesAnExistingProjectSilently()
    {
        // With automatic saving on, closing a modified project that already has a file writes it
        // without asking.
        m_folder->SetOption("OPT_AutoSaveProj", "1");
        const std::string file = m_folder->WriteProject("a.vpj", {"[ProjectType]", "PT = 0"});
        QVERIFY(m_main->OpenFile(file));
        TFInh_MDIChildForm *p = m_main->ActiveProject();
        p->ProjectHolder.ClearSection("Extra");
        p->ProjectHolder.WriteString("Extra", "K", "v");
        QVERIFY(p->SubWindow()->close());
        QVERIFY(m_ui->Questions().empty());
        core::TStringHolder h;
        // The file is read back with decryption and holds the new section.
        QVERIFY(h.LoadFromFile(file, true));
        QCOMPARE(h.ReadString("Extra", "K", ""), std::string("v"));
    }

    void openFileBranches()
    {
        const std::string good = m_folder->WriteProject("good.vpj", {"[ProjectType]", "PT = 3"});
        const std::string noType = m_folder->WriteProject("notype.vpj", {"[ProjectType]"});
        const std::string seven = m_folder->WriteProject("seven.vpj", {"[ProjectType]", "PT = 7"});
        const std::string text = m_folder->WriteProject("text.vpj", {"[ProjectType]", "PT = x"});
        const std::string missing = m_folder->Path("missing.vpj");

        // A missing file through the guarded open gives one message and one beep, and its path
        // stays in PendingOpenPath.
        QVERIFY(!m_main->OpenFileGuarded(missing));
        QCOMPARE(m_ui->TakeTexts(), std::vector<std::string>{"File not found!"});
        QCOMPARE(m_ui->Beeps(), 1);
        QCOMPARE(m_main->PendingOpenPath, missing);

        // A ProjectType section without PT counts as damaged; the message joins its two parts with
        // a carriage return and ends with the path.
        QVERIFY(!m_main->OpenFile(noType));
        QCOMPARE(m_ui->TakeTexts(), std::vector<std::string>{
                                        "Is not a Vellum project\ror file is damaged: " + noType});
        // PT = 7 is refused without any message.
        QVERIFY(!m_main->OpenFile(seven));
        QVERIFY(m_ui->TakeTexts().empty());
        // PT = x fails the integer conversion, and the guarded open shows that error's text.
        QVERIFY(!m_main->OpenFileGuarded(text));
        QCOMPARE(m_ui->TakeTexts(), std::vector<std::string>{"'x' is not a valid integer value"});
        // None of the failures opened a window or touched the stored reopen list.
        QCOMPARE(WindowCount(), 0);
        QVERIFY(StoredReopenList().empty());

        // A good open clears PendingOpenPath, and PT = 3 gives the SDF Creator caption, as in row
        // 3 of the new-project data.
        QVERIFY(m_main->OpenFile(good));
        QVERIFY(m_main->PendingOpenPath.empty());
        TFInh_MDIChildForm *p = m_main->ActiveProject();
        QCOMPARE(p->windowTitle(), QString::fromStdString("SDF Creator: " + good));
        QVERIFY(!p->Modified);
        QCOMPARE(StoredReopenList(), std::vector<std::string>{good});

        // A file that is not a project goes to the database file opener.
        const std::string table = m_folder->WriteProject("t.DBF", {});
        std::string handed;
        // The opener records the path and reports success.
        m_main->DatabaseFileOpener = [&](const std::string &path) {
            handed = path;
            return true;
        };
        QVERIFY(m_main->OpenFile(table));
        QCOMPARE(handed, table);
        // The handed-over file is not added to the reopen list.
        QCOMPARE(StoredReopenList(), std::vector<std::string>{good});
    }

    void openingAnOpenProjectActivatesItsWindow()
    {
        const std::string first = m_folder->WriteProject("first.vpj", {"[ProjectType]", "PT = 2"});
        const std::string second =
            m_folder->WriteProject("second.vpj", {"[ProjectType]", "PT = 3"});
        QDir().mkpath(QString::fromStdString(m_folder->Path("sub")));
        // The third path names first.vpj through sub/.., so it must find the open window instead
        // of opening a third; the sub folder is created so that the path resolves.
        for (const std::string &path : {first, second, m_folder->Path("sub/../first.vpj")}) {
            m_ui->PushFile(path);
            Trigger("Act_OpenProj");
        }
        QCOMPARE(WindowCount(), 2);
        // The open window keeps the plain spelling as its FileName, and its subwindow becomes
        // active.
        QCOMPARE(m_main->ActiveProject()->FileName, first);
        QCOMPARE(m_main->MdiArea()->activeSubWindow(), m_main->ActiveProject()->SubWindow());
        // first was opened again last, so it is back on top of the stored list, ahead of second.
        QCOMPARE(StoredReopenList(), (std::vector<std::string>{first, second}));
        QVERIFY(m_ui->TakeTexts().empty());
    }

    void projectDialogsStartInTheProjectsFolderWithoutAName_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("projectsFolder");
        QTest::newRow("open, with Projects") << "Act_OpenProj" << true;
        QTest::newRow("open, without Projects") << "Act_OpenProj" << false;
        QTest::newRow("save as, with Projects") << "Act_SaveAsProj" << true;
        QTest::newRow("save as, without Projects") << "Act_SaveAsProj" << false;
    }
    void projectDialogsStartInTheProjectsFolderWithoutAName()
    {
        QFETCH(QString, action);
        QFETCH(bool, projectsFolder);
        // Without the Projects folder the dialog starts in the program folder itself.
        if (projectsFolder)
            QDir().mkpath(QString::fromStdString(m_folder->Path("Projects")));
        // A project is opened so that the save-as action is enabled.
        m_main->NewProject(2);
        // The dialog is cancelled; only what it was offered matters.
        m_ui->PushFile(std::nullopt);
        Trigger(action.toLatin1().constData());
        QCOMPARE(m_ui->FileChoices().size(), size_t(1));
        const core::FileChoice &choice = m_ui->FileChoices()[0];
        QCOMPARE(choice.initialDir, projectsFolder ? m_folder->Path("Projects") : m_folder->Path());
        QCOMPARE(choice.fileName, std::string());
        QCOMPARE(choice.defaultExt, std::string("vpj"));
        // Opening offers the table files too; saving only projects.
        QCOMPARE(QString::fromStdString(choice.filter).contains(QLatin1String("*.dbf")),
                 action == QLatin1String("Act_OpenProj"));
    }

    void aProjectTypeWithoutItsWindowIsAnError()
    {
        // Registering nullptr for type 3 leaves that project type without a window.
        RegisterProjectWindow(3, nullptr);
        try {
            // The check throws a core::Error whose text names the missing window class.
            CheckProjectWindows();
            QFAIL("the missing window was not reported");
        } catch (const core::Error &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QLatin1String("TFTorzsSDFCreator")),
                     e.what());
        }
        bool refused = false;
        try {
            m_main->NewProject(3);
        } catch (const core::Error &) {
            refused = true;
        }
        // The windows are registered again before any check can end the test early, so later tests
        // find every type, and the final check passes without throwing.
        test::RegisterPlainProjectWindows();
        QVERIFY(refused);
        QCOMPARE(WindowCount(), 0);
        CheckProjectWindows();
    }

    void cascadeAndNewWindowsStayInsideTheArea()
    {
        // The viewport must be larger than 600 by 450 for the size checks to mean something.
        m_main->resize(1000, 700);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        const QRect area = m_main->MdiArea()->viewport()->rect();
        QVERIFY(area.width() > 600 && area.height() > 450);
        // Each new window of the four types must fit inside the viewport.
        for (int pt = 0; pt < 4; ++pt) {
            QMdiSubWindow *sub = m_main->NewProject(pt)->SubWindow();
            QVERIFY2(area.contains(sub->geometry()),
                     qPrintable(QStringLiteral("window %1").arg(pt)));
        }
        TFInh_MDIChildForm *active = m_main->ActiveProject();
        Trigger("Act_Cascade");
        // A cascaded window is at least 400 by 300, or two thirds of the area when that is
        // smaller: a 900 by 600 viewport gives 600 by 400, bounded to 400 by 300.
        const QSize least = QSize(400, 300).boundedTo(area.size() * 2 / 3);
        for (TFInh_MDIChildForm *p : m_main->ProjectWindows()) {
            const QRect place = p->SubWindow()->geometry();
            QVERIFY2(area.contains(place), qPrintable(p->windowTitle()));
            QVERIFY2(place.width() >= least.width() && place.height() >= least.height(),
                     qPrintable(p->windowTitle()));
        }
        // Cascading keeps the active window.
        QCOMPARE(m_main->ActiveProject(), active);
    }

    void aMaximisedProjectWindowIsNamedInTheCaption()
    {
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        TFInh_MDIChildForm *first = m_main->NewProject(0);
        TFInh_MDIChildForm *second = m_main->NewProject(1);
        // With no maximised window the caption is the bare program name.
        QCOMPARE(m_main->windowTitle(), QStringLiteral("Vellum"));
        second->SubWindow()->showMaximized();
        // Maximising puts the window's title in brackets after the name.
        QCOMPARE(m_main->windowTitle(),
                 QStringLiteral("Vellum - [") + second->windowTitle() + QLatin1Char(']'));
        second->setWindowTitle(QStringLiteral("Renamed"));
        // Renaming the maximised window updates the caption at once.
        QCOMPARE(m_main->windowTitle(), QStringLiteral("Vellum - [Renamed]"));
        m_main->MdiArea()->setActiveSubWindow(first->SubWindow()); // stays maximised
        QCOMPARE(m_main->windowTitle(),
                 QStringLiteral("Vellum - [") + first->windowTitle() + QLatin1Char(']'));
        first->SubWindow()->showNormal();
        // Restoring the window to normal size takes the bracketed part off again.
        QCOMPARE(m_main->windowTitle(), QStringLiteral("Vellum"));
    }

    void loadProjectOfAMissingFileFails()
    {
        TFInh_MDIChildForm *p = m_main->NewProject(0);
        const std::string missing = m_folder->Path("gone.vpj");
        // Loading a missing file returns -1 with one message and leaves the caption at the base
        // caption.
        QCOMPARE(p->LoadProject(missing), -1);
        QCOMPARE(m_ui->TakeTexts(),
                 std::vector<std::string>{"Unable load selected file: \r\n" + missing});
        QCOMPARE(p->BaseCaption, p->windowTitle());
    }

    void reopenMenuMovesAndKeepsTenEntries()
    {
        std::vector<std::string> files;
        // Twelve projects are opened in order, two more than the list holds.
        for (int i = 0; i < 12; ++i)
            files.push_back(m_folder->WriteProject(QStringLiteral("p%1.vpj").arg(i),
                                                   {"[ProjectType]", "PT = 2"}));
        for (const auto &f : files)
            QVERIFY(m_main->OpenFile(f));
        QCOMPARE(ReopenCaptions().size(), 10);
        QCOMPARE(StoredReopenList().size(), size_t(10));
        // Newest first: &0 is files[11] and &9 is files[2], while files[0] and files[1] fell off.
        QCOMPARE(ReopenCaptions().first(), QString::fromStdString("&0. " + files[11]));
        QCOMPARE(ReopenCaptions().last(), QString::fromStdString("&9. " + files[2]));

        // Reopening the fourth entry opens exactly its path and moves it to the top.
        m_main->CloseAll();
        Flush();
        QCOMPARE(WindowCount(), 0);
        // Entries count from the newest, so entry 3 is files[11 - 3] = files[8].
        m_main->ReopenMenu()->actions().at(3)->trigger();
        QCOMPARE(WindowCount(), 1);
        QCOMPARE(m_main->ActiveProject()->FileName, files[8]);
        QCOMPARE(ReopenCaptions().first(), QString::fromStdString("&0. " + files[8]));
        QCOMPARE(ReopenCaptions().size(), 10);

        // The same path in other letter case is not added again.
        QString upper = QString::fromStdString(files[5]);
        // The copy differs from files[5] only in letter case; opening it moves the existing entry,
        // in its old spelling, to the top, and the list stays at 10.
        upper.replace(QLatin1String("p5.vpj"), QLatin1String("P5.VPJ"));
        QVERIFY(QFile::copy(QString::fromStdString(files[5]), upper));
        QVERIFY(m_main->OpenFile(upper.toStdString()));
        QCOMPARE(ReopenCaptions().first(), QString::fromStdString("&0. " + files[5]));
        QCOMPARE(StoredReopenList().size(), size_t(10));
    }

    void commandLineFilesOpenInOrderWhenShown()
    {
        const std::string a = m_folder->WriteProject("a.vpj", {"[ProjectType]", "PT = 0"});
        const std::string b = m_folder->WriteProject("b.vpj", {"[ProjectType]", "PT = 1"});
        const std::string missing = m_folder->Path("nothere.vpj");
        // The missing path sits between two good ones to show that it neither stops the others nor
        // opens a window.
        m_main->SetStartupFiles({a, missing, b});
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        // Windows follow the command-line order, while the stored reopen list is newest first, so
        // b comes before a.
        QCOMPARE(WindowCount(), 2);
        QCOMPARE(m_main->ProjectWindows()[0]->FileName, a);
        QCOMPARE(m_main->ProjectWindows()[1]->FileName, b);
        // The missing file is reported once; it stays pending only until b opens.
        QCOMPARE(m_ui->TakeTexts(), std::vector<std::string>{"File not found!"});
        QCOMPARE(StoredReopenList(), (std::vector<std::string>{b, a}));
    }

    void requestChannelOpensTheFilesOfOpenLines()
    {
        const std::string a =
            m_folder->WriteProject("dir with blanks/a b.vpj", {"[ProjectType]", "PT = 2"});
        // The channel listens on the program's server name, and each open request goes to the
        // guarded open.
        RequestChannel channel;
        const QString name = RequestChannel::ServerName();
        QVERIFY(channel.Listen(name));
        connect(&channel, &RequestChannel::OpenRequested, m_main.get(),
                [this](const QString &path) { m_main->OpenFileGuarded(path.toStdString()); });
        // Two request lines are sent: the Close line asks nothing and opens nothing, and the Open
        // line carries a path with blanks inside quotes.
        QVERIFY(RequestChannel::Send(
            {QStringLiteral("[Close(\"x\")]"), QString::fromStdString("[Open(\"" + a + "\")]")},
            name));
        // Delivery goes through the event loop, so the count is polled until the window appears.
        QTRY_COMPARE(WindowCount(), 1);
        QCOMPARE(m_main->ActiveProject()->FileName, a);
        QVERIFY(m_ui->Questions().empty());
    }

    void droppedFilesOpenInDropOrder()
    {
        const std::string a = m_folder->WriteProject("a.vpj", {"[ProjectType]", "PT = 0"});
        const std::string b = m_folder->WriteProject("b.vpj", {"[ProjectType]", "PT = 3"});
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(b)),
                      QUrl::fromLocalFile(QString::fromStdString(m_folder->Path("none.vpj"))),
                      QUrl::fromLocalFile(QString::fromStdString(a))});
        // The drop is sent only after the drag enter has been accepted.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(m_main.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_main.get(), &drop);
        QCOMPARE(WindowCount(), 2);
        // Windows open in drop order, b before a.
        QCOMPARE(m_main->ProjectWindows()[0]->FileName, b);
        QCOMPARE(m_main->ProjectWindows()[1]->FileName, a);
        QVERIFY(m_ui->Questions().empty()); // the missing one is skipped silently
    }

    void exitAsksAndClosesFromTheLastWindow()
    {
        Trigger("Act_NewImpExp");
        Trigger("Act_NewCompare");
        auto windows = m_main->ProjectWindows();
        // ClearSection marks each project modified, so closing each one asks whether to save.
        for (auto *w : windows)
            w->ProjectHolder.ClearSection("Changed");
        TFInh_ToolForm tool(m_folder->settings);
        // The tool window is registered so that the exit path closes it.
        m_main->SetToolWindow(TFAlt_MainForm::SqlManager, &tool);
        m_main->show();
        tool.show();

        m_ui->PushAnswer(core::Answer::No);
        // No at the exit question refuses the close and leaves the tool window up.
        QVERIFY(!m_main->close());
        QCOMPARE(m_ui->TakeTexts(), std::vector<std::string>{"Are you sure that you want exit?"});
        QVERIFY(tool.isVisible());

        // The last window (compare) is asked first; cancelling it stops the exit, but the
        // tool windows close all the same.
        m_ui->PushAnswer(core::Answer::Yes);    // exit
        m_ui->PushAnswer(core::Answer::Cancel); // compare: save?
        QVERIFY(!m_main->close());
        QCOMPARE(WindowCount(), 2);
        QVERIFY(!tool.isVisible());

        // With OPT_AskOnExit at 1 the exit question is skipped, so the two No answers go to the
        // save questions, compare first and then imp-exp.
        m_folder->SetOption("OPT_AskOnExit", "1");
        m_ui->PushAnswer(core::Answer::No); // compare: drop the changes
        m_ui->PushAnswer(core::Answer::No); // imp-exp: drop the changes
        // Texts from the earlier attempts are discarded, so only this close's questions are
        // compared.
        m_ui->TakeTexts();
        QVERIFY(m_main->close());
        QCOMPARE(m_ui->TakeTexts(),
                 (std::vector<std::string>{"Save the changes?", "Save the changes?"}));
        QVERIFY(m_ui->AllAnswersUsed());
    }

    void closeAllStopsAtTheFirstRefusal()
    {
        Trigger("Act_NewImpExp");
        Trigger("Act_NewCompare");
        Trigger("Act_NewList");
        // Only the compare window, at index 1, is modified.
        m_main->ProjectWindows()[1]->ProjectHolder.ClearSection("Changed");
        bool freed = false;
        m_main->OnAllClosed = [&] { freed = true; };
        // Cancel at its question stops the closing: one unmodified window has closed, two remain,
        // and OnAllClosed is not called.
        m_ui->PushAnswer(core::Answer::Cancel);
        Trigger("Act_BezarAll");
        Flush();
        QCOMPARE(WindowCount(), 2);
        QVERIFY(!freed);
        // No drops the changes, so every window closes and OnAllClosed runs.
        m_ui->PushAnswer(core::Answer::No);
        Trigger("Act_BezarAll");
        Flush();
        QCOMPARE(WindowCount(), 0);
        QVERIFY(freed);
    }

    void commandsFollowTheOpenWindows()
    {
        // Commands that need an open project window are disabled with none open, enabled once one
        // is open, and disabled again after it closes.
        const char *needWindow[] = {"Act_SaveProj",   "Act_SaveAsProj", "Act_BezarAll",
                                    "Act_WindowList", "Act_Prev",       "Act_Next"};
        for (const char *name : needWindow)
            QVERIFY2(!m_main->Action(QString::fromLatin1(name))->isEnabled(), name);
        // The reopen list starts empty in a fresh program folder, so Reopen is disabled.
        QVERIFY(!m_main->Action(QStringLiteral("Act_Reopen"))->isEnabled());
        Trigger("Act_NewSDF");
        for (const char *name : needWindow)
            QVERIFY2(m_main->Action(QString::fromLatin1(name))->isEnabled(), name);
        m_main->ActiveProject()->SubWindow()->close();
        Flush();
        for (const char *name : needWindow)
            QVERIFY2(!m_main->Action(QString::fromLatin1(name))->isEnabled(), name);
        // The two developer tools are hidden under encrypted files.
        QVERIFY(!m_main->Action(QStringLiteral("Act_ToolWndBrowser"))->isVisible());
        QVERIFY(!m_main->Action(QStringLiteral("Act_ToolPropEditor"))->isVisible());
        // The SQL manager stays visible.
        QVERIFY(m_main->Action(QStringLiteral("Act_ToolSQLManager"))->isVisible());
    }

    void recentWindowListFollowsActivation()
    {
        auto *a = m_main->NewProject(0);
        auto *b = m_main->NewProject(1);
        const quint64 idA = WindowId(a), idB = WindowId(b);
        // Activating a after b was created puts a first in the recent list.
        m_main->MdiArea()->setActiveSubWindow(a->SubWindow());
        const auto &recent = m_main->Tracker().RecentWindows();
        QCOMPARE(recent.At(0), idA);
        QCOMPARE(recent.At(1), idB);
        // At(2) gives idA again, so with two entries the index wraps round.
        QCOMPARE(recent.At(2), idA);
        // FindFormById finds a live window by its id; after the close and the deletion it gives
        // nullptr, as it does for id 0.
        QCOMPARE(FindFormById(idB), b);
        b->SubWindow()->close();
        Flush();
        QCOMPARE(FindFormById(idB), nullptr);
        QCOMPARE(FindFormById(0), nullptr);
    }

    void helpTopicsOfControls()
    {
        QWidget form;
        auto *inner = new QWidget(&form);
        auto *edit = new QLineEdit(inner);
        auto *label = new QLabel(QStringLiteral("&Name"), inner);
        label->setBuddy(edit);
        auto *plain = new QWidget(inner);
        // Each case sets the control's help context and tag and the parent's help context, then
        // expects one topic.
        struct Case {
            QWidget *control;
            QVariant help, tag, innerHelp;
            int expected;
        } cases[] = {
            {edit, 2050, {}, {}, 2050},
            {label, {}, {}, {}, 2050}, // the labelled control's topic
            {plain, {}, 150, {}, 150},
            {plain, {}, 99, 3000, 3000}, // a tag below 100 does not
                                         // count; the parent's does
            {plain, 42, {}, {}, 1111},
            {plain, -2100, {}, {}, 2100},
            {plain, {}, {}, {}, 1111},
        };
        // The rows show the rules: the control's own context wins, a label takes its buddy's, a
        // tag of 150 serves when there is no context, 42 gives the same topic as no information at
        // all, and -2100 counts as 2100.
        edit->setProperty("helpContext", 2050);
        // The same plain widget serves several cases, so every property is set on each pass, with
        // an empty QVariant clearing it; edit keeps the 2050 set before the loop.
        for (const Case &c : cases) {
            if (c.control != edit)
                c.control->setProperty("helpContext", c.help);
            c.control->setProperty("tag", c.tag);
            inner->setProperty("helpContext", c.innerHelp);
            QCOMPARE(ContextHelp::HelpTopicOf(c.control), c.expected);
        }

        QList<QUrl> opened;
        // SetUrlOpener returns the opener it replaces, and that opener is restored once the URL is
        // caught.
        auto previous = SetUrlOpener([&](const QUrl &url) { opened << url; });
        m_main->Action(QStringLiteral("Act_VersionInfo"))->trigger();
        SetUrlOpener(previous);
        QCOMPARE(opened.size(), 1);
        // The version info action opens the about page at topic 1001.
        QCOMPARE(opened[0].fragment(), QStringLiteral("topic-1001"));
        QVERIFY(opened[0].toLocalFile().endsWith(QLatin1String("help/en/about.html")));
    }

    void splashRefusesToCloseDuringStartUp()
    {
        TFAlt_Intro splash;
        // During start-up the close button is hidden, and neither close nor reject hides the
        // splash.
        splash.SetStartUp(true);
        splash.show();
        auto *close = splash.findChild<QToolButton *>(QStringLiteral("BtnClose"));
        QVERIFY(!close->isVisible());
        QVERIFY(!splash.close());
        splash.reject();
        QVERIFY(splash.isVisible());
        splash.SetStartUp(false);
        // Once start-up ends, the button shows and close succeeds.
        QVERIFY(close->isVisible());
        QCOMPARE(close->toolTip(), QStringLiteral("Close"));
        QVERIFY(splash.close());

        QList<QUrl> opened;
        auto previous = SetUrlOpener([&](const QUrl &url) { opened << url; });
        auto *home = splash.findChild<QLabel *>(QStringLiteral("LabHomePage"));
        QVERIFY(home->text().startsWith(QLatin1String("Home Page: ")));
        // A click on the home page label opens kHomePage through the URL opener.
        QTest::mouseClick(home, Qt::LeftButton);
        SetUrlOpener(previous);
        QCOMPARE(opened, QList<QUrl>{QUrl(QString::fromLatin1(kHomePage))});
    }

    void contextHelpModeShowsTheTopicOfTheClickedControl()
    {
        TFInh_MDIChildForm *p = m_main->NewProject(2);
        auto *edit = new QLineEdit(p);
        edit->setProperty("helpContext", 4321);
        edit->show();
        QList<QUrl> opened;
        auto previous = SetUrlOpener([&](const QUrl &url) { opened << url; });
        // Triggering the checkable what's-this action enters context help mode and checks the
        // action.
        Trigger("Act_WhatsThis");
        QVERIFY(m_main->Help().Active());
        QVERIFY(m_main->Action(QStringLiteral("Act_WhatsThis"))->isChecked());
        // The click on the edit opens its topic 4321 and ends the mode, leaving the action
        // unchecked.
        QTest::mouseClick(edit, Qt::LeftButton);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].fragment(), QStringLiteral("topic-4321"));
        // One click is answered: the mode has ended and the next click reaches its button.
        QVERIFY(!m_main->Help().Active());
        QVERIFY(!m_main->Action(QStringLiteral("Act_WhatsThis"))->isChecked());
        auto *button = new QPushButton(QStringLiteral("Press"), p);
        button->show();
        QSignalSpy clicked(button, &QPushButton::clicked);
        // The button's click now arrives as usual.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);

        // Escape leaves the mode without a click.
        Trigger("Act_WhatsThis");
        QVERIFY(m_main->Help().Active());
        // Escape ends the mode; the click that follows reaches the button and opens no further
        // topic.
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(!m_main->Help().Active());
        QTest::mouseClick(button, Qt::LeftButton);
        SetUrlOpener(previous);
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(opened.size(), 1);
    }

    void editActionsWorkOnTheFocusedTextBox()
    {
        TFInh_MDIChildForm *p = m_main->NewProject(0);
        auto *edit = new QLineEdit(QStringLiteral("hello world"), p);
        m_main->show();
        // The window must be active before focus can settle on the edit, and focus is polled
        // because it arrives through events.
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
        edit->show();
        edit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        // The edit actions work on the focused line edit: cut empties it and fills the clipboard,
        // paste puts the text back, and undo takes the paste away again.
        Trigger("Act_EditSelectAll");
        QCOMPARE(edit->selectedText(), QStringLiteral("hello world"));
        Trigger("Act_EditCut");
        QCOMPARE(edit->text(), QString());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("hello world"));
        Trigger("Act_EditPaste");
        QCOMPARE(edit->text(), QStringLiteral("hello world"));
        Trigger("Act_EditUndo");
        QCOMPARE(edit->text(), QString());
    }
};

QTEST_MAIN(MainFormTest)
#include "main_form_test.moc"
