// The `vellum` program itself: version and help without a display, and a second start that
// hands its files to the running program.
#include "core/program_dir.h"
#include "core/shell/reopen_list.h"
#include "core/string_holder.h"
#include "gui/request_channel.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace vellum;

class AppTest : public QObject {
    Q_OBJECT

private:
    static QProcessEnvironment Environment(const QString &home, bool display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELLUM_HOME"), home);
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (display)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        else
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return env;
    }

private slots:
    void versionAndHelpNeedNoDisplay()
    {
        QTemporaryDir home;
        for (const char *option : {"--version", "--help"}) {
            QProcess p;
            p.setProcessEnvironment(Environment(home.path(), false));
            p.start(QStringLiteral(VELLUM_APP), {QString::fromLatin1(option)});
            QVERIFY(p.waitForFinished(20000));
            QCOMPARE(p.exitCode(), 0);
            const QString out = QString::fromUtf8(p.readAllStandardOutput());
            QVERIFY2(out.contains(QLatin1String("vellum")) || out.contains(QLatin1String("Usage")),
                     qPrintable(out));
        }
    }

    void secondStartHandsItsFilesToTheRunningProgram()
    {
        QTemporaryDir home;
        core::TStringHolder ini;
        ini.Strings() = {"[Options]", "OPT_AskOnExit = 1"};
        QVERIFY(ini.SaveToFile((home.path() + QStringLiteral("/System.ini")).toStdString(), false));
        core::TStringHolder project;
        project.Strings() = {"[ProjectType]", "PT = 1"};
        const std::string file = (home.path() + QStringLiteral("/my project.vpj")).toStdString();
        QVERIFY(project.SaveToFile(file, true));

        QProcess first;
        first.setProcessEnvironment(Environment(home.path(), true));
        first.start(QStringLiteral(VELLUM_APP), {});
        QVERIFY(first.waitForStarted(20000));

        // Wait until the first program listens on its channel.
        core::SetProgramDir(home.path().toStdString());
        const QString name = gui::RequestChannel::ServerName();
        auto listening = [&] {
            QLocalSocket probe;
            probe.connectToServer(name);
            const bool ok = probe.waitForConnected(200);
            probe.abort();
            return ok;
        };
        QTRY_VERIFY_WITH_TIMEOUT(listening(), 20000);

        QProcess second;
        second.setProcessEnvironment(Environment(home.path(), true));
        second.start(QStringLiteral(VELLUM_APP), {QString::fromStdString(file)});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        auto opened = [&] {
            const auto list =
                core::UpdateReopenList((home.path() + "/System.ini").toStdString(), std::nullopt);
            return !list.empty() && list.front() == file;
        };
        QTRY_VERIFY_WITH_TIMEOUT(opened(), 10000);
        QVERIFY(first.state() == QProcess::Running);
        first.terminate();
        if (!first.waitForFinished(5000)) {
            first.kill();
            first.waitForFinished(5000);
        }
        QLocalServer::removeServer(name); // the socket of the ended program
    }
};

QTEST_MAIN(AppTest)
#include "app_test.moc"
