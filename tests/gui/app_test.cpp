// The `vellum` program itself: version and help without a display, a second start that hands
// its files to the running program, and the desktop opening a project through the registered
// entry.
#include "core/program_dir.h"
#include "core/shell/reopen_list.h"
#include "core/string_holder.h"
#include "gui/request_channel.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace vellum;

class AppTest : public QObject {
    Q_OBJECT

private:
    // Builds the child's environment from this process's own. DISPLAY and WAYLAND_DISPLAY are
    // always removed, so the child can never reach a real display. With display true, Qt's
    // offscreen platform is chosen, so the GUI starts without a screen. With false,
    // QT_QPA_PLATFORM is removed as well, so only code that needs no display can finish.
    static QProcessEnvironment Environment(const QString &home, bool display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child uses this temporary folder as its program folder; System.ini and the project
        // are written there and read back from there.
        env.insert(QStringLiteral("VELLUM_HOME"), home);
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (display)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        else
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return env;
    }

    // A program folder whose settings ask before exit, with a project file of that name.
    static std::string PrepareHome(const QTemporaryDir &home, const QString &projectName)
    {
        core::TStringHolder ini;
        ini.Strings() = {"[Options]", "OPT_AskOnExit = 1"};
        // An empty return means a file could not be written; every caller checks for it with
        // QVERIFY(!file.empty()).
        if (!ini.SaveToFile((home.path() + QStringLiteral("/System.ini")).toStdString(), false))
            return {};
        core::TStringHolder project;
        project.Strings() = {"[ProjectType]", "PT = 1"};
        // The name is kept as given, so "my project.vpj" puts a space into the path that the
        // handoff has to carry intact.
        const std::string file = (home.path() + QLatin1Char('/') + projectName).toStdString();
        return project.SaveToFile(file, true) ? file : std::string();
    }

    // Starts the program and waits until it listens on its request channel.
    static bool StartListening(QProcess &program, const QProcessEnvironment &env,
                               const QString &home)
    {
        program.setProcessEnvironment(env);
        // Started with no arguments, this process becomes the running program that later starts
        // hand their files to.
        program.start(QStringLiteral(VELLUM_APP), {});
        // waitForStarted only shows that the process was launched, not that it is listening yet;
        // the polling loop below waits for that.
        if (!program.waitForStarted(20000))
            return false;
        // Set before ServerName is read, so the channel name is looked up with the same program
        // folder the child was given.
        core::SetProgramDir(home.toStdString());
        const QString name = gui::RequestChannel::ServerName();
        QElapsedTimer waited;
        waited.start();
        // Polls for up to 20 s, about every 250 ms (a 200 ms connect wait plus a 50 ms pause). A
        // successful connect is the only proof taken that the child listens.
        while (waited.elapsed() < 20000) {
            QLocalSocket probe;
            probe.connectToServer(name);
            const bool ok = probe.waitForConnected(200);
            // The probe is dropped at once; it only tests reachability and sends no request.
            probe.abort();
            if (ok)
                return true;
            // qWait keeps this process's event loop running between attempts.
            QTest::qWait(50);
        }
        return false;
    }

    // Ends a started program and removes the socket it leaves.
    static void Stop(QProcess &program)
    {
        program.terminate();
        // terminate asks politely; a program that has not ended within 5 s is killed.
        if (!program.waitForFinished(5000)) {
            program.kill();
            program.waitForFinished(5000);
        }
        // A killed server can leave its socket file behind, and QLocalServer::listen fails on Unix
        // while a file of that name exists.
        QLocalServer::removeServer(gui::RequestChannel::ServerName());
    }

private slots:
    void versionAndHelpNeedNoDisplay()
    {
        // Neither a display nor QT_QPA_PLATFORM is set, so an exit code of 0 shows that both
        // options finish before any GUI platform is needed.
        QTemporaryDir home;
        for (const char *option : {"--version", "--help"}) {
            QProcess p;
            p.setProcessEnvironment(Environment(home.path(), false));
            p.start(QStringLiteral(VELLUM_APP), {QString::fromLatin1(option)});
            QVERIFY(p.waitForFinished(20000));
            QCOMPARE(p.exitCode(), 0);
            const QString out = QString::fromUtf8(p.readAllStandardOutput());
            // Accepting either word lets one check cover both options.
            QVERIFY2(out.contains(QLatin1String("vellum")) || out.contains(QLatin1String("Usage")),
                     qPrintable(out));
        }
    }

    // The desktop registration is a command of its own: it ends without a display and names
    // the program itself in the desktop entry; removing takes the files away again.
    void installAndRemoveDesktopNeedNoDisplay()
    {
        QTemporaryDir home;
        QProcessEnvironment env = Environment(home.path(), false);
        const QString data = home.filePath(QStringLiteral("data"));
        const QString config = home.filePath(QStringLiteral("config"));
        // Both XDG variables point into the temporary folder, so the registration writes there and
        // not into the user's real data and config folders.
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        const QString entry = data + QStringLiteral("/applications/vellum.desktop");

        QProcess install;
        install.setProcessEnvironment(env);
        install.start(QStringLiteral(VELLUM_APP), {QStringLiteral("--install-desktop")});
        QVERIFY(install.waitForFinished(20000));
        QCOMPARE(install.exitCode(), 0);
        // The install command prints the path of the entry it wrote.
        QVERIFY2(install.readAllStandardOutput().contains(entry.toUtf8()), qPrintable(entry));
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The Exec line must name the binary by its canonical path, with symlinks resolved,
        // followed by %F, the desktop-entry code for a list of files.
        const QString exec = QStringLiteral("Exec=%1 %F\n")
                                 .arg(QFileInfo(QStringLiteral(VELLUM_APP)).canonicalFilePath());
        QVERIFY2(QString::fromUtf8(file.readAll()).contains(exec), qPrintable(exec));
        QVERIFY(QFile::exists(config + QStringLiteral("/mimeapps.list")));

        QProcess remove;
        remove.setProcessEnvironment(env);
        remove.start(QStringLiteral(VELLUM_APP), {QStringLiteral("--remove-desktop")});
        QVERIFY(remove.waitForFinished(20000));
        QCOMPARE(remove.exitCode(), 0);
        // Removal takes away both the entry and the MIME package; mimeapps.list is not checked
        // afterwards.
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!QFile::exists(data + QStringLiteral("/mime/packages/vellum-mime.xml")));
    }

    void secondStartHandsItsFilesToTheRunningProgram()
    {
        QTemporaryDir home;
        const std::string file = PrepareHome(home, QStringLiteral("my project.vpj"));
        QVERIFY(!file.empty());

        QProcess first;
        QVERIFY(StartListening(first, Environment(home.path(), true), home.path()));

        QProcess second;
        second.setProcessEnvironment(Environment(home.path(), true));
        // The second start gets the project path as its only argument. It must end normally with
        // code 0 while the first keeps running.
        second.start(QStringLiteral(VELLUM_APP), {QString::fromStdString(file)});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        auto opened = [&] {
            // UpdateReopenList is called with std::nullopt and only its returned list is used. The
            // file counts as opened when it heads that list.
            const auto list =
                core::UpdateReopenList((home.path() + "/System.ini").toStdString(), std::nullopt);
            return !list.empty() && list.front() == file;
        };
        // The running program takes the request asynchronously and writes System.ini later, so the
        // check is retried for up to 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(opened(), 10000);
        // Taking a handed-over file must not end the running program.
        QVERIFY(first.state() == QProcess::Running);
        Stop(first);
    }

    // The desktop opens a project with the program registered by --install-desktop: `gio open`
    // starts the entry's Exec, which hands the file to the running program.
    void desktopOpenHandsProjectToTheRunningProgram()
    {
        // Both tools are looked up on PATH; without either the test is skipped rather than failed.
        if (QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
            QSKIP("gio or update-mime-database is not installed");
        QTemporaryDir home;
        const std::string file = PrepareHome(home, QStringLiteral("opened.vpj"));
        QVERIFY(!file.empty());

        QProcessEnvironment env = Environment(home.path(), true);
        // HOME is moved as well, so gio and the program it starts look up per-user files inside
        // the temporary folder.
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        // With this variable removed, gio does not use the session bus that the test itself runs
        // under.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        QProcess install;
        install.setProcessEnvironment(env);
        // The entry is registered before the first program starts, so gio finds it in the
        // temporary data folder.
        install.start(QStringLiteral(VELLUM_APP), {QStringLiteral("--install-desktop")});
        QVERIFY(install.waitForFinished(20000));
        QCOMPARE(install.exitCode(), 0);

        QProcess first;
        QVERIFY(StartListening(first, env, home.path()));

        // The program gio starts outlives gio: its output goes to a file, not to a pipe that
        // closes when gio ends.
        QProcess gio;
        gio.setProcessEnvironment(env);
        const QString log = home.filePath(QStringLiteral("gio.log"));
        gio.setStandardOutputFile(log);
        gio.setStandardErrorFile(log);
        gio.start(QStringLiteral("gio"), {QStringLiteral("open"), QString::fromStdString(file)});
        QVERIFY(gio.waitForFinished(20000));
        auto logText = [&] {
            QFile logFile(log);
            return logFile.open(QIODevice::ReadOnly) ? logFile.readAll() : QByteArray();
        };
        // On failure, gio's own log is shown as the message.
        QVERIFY2(gio.exitCode() == 0, logText().constData());
        auto opened = [&] {
            const auto list =
                core::UpdateReopenList((home.path() + "/System.ini").toStdString(), std::nullopt);
            return !list.empty() && list.front() == file;
        };
        // The timeout is longer than in the second-start test, because gio first has to start the
        // entry's Exec, which then hands the file on.
        QTRY_VERIFY2_WITH_TIMEOUT(opened(), logText().constData(), 20000);
        QVERIFY(first.state() == QProcess::Running);
        Stop(first);
    }
};

// QTEST_MAIN creates the application and runs each private slot in order. The moc include is
// needed because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(AppTest)
#include "app_test.moc"
