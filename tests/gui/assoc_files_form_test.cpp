// The preferences dialog's association commands in a temporary desktop home: projects after a
// confirmation, and "Associate other files" registering and unregistering file types in
// mimeapps.list, each change reported in a message.
#include "core/shell/desktop_integration.h"
#include "gui/options_form.h"
#include "gui/shell/assoc_files_form.h"
#include "gui/shell/association_commands.h"
#include "gui_test_env.h"

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <functional>

using namespace vellum;
using namespace vellum::gui;

namespace {

// Returns an empty string when the file cannot be opened, so contains checks on a missing file
// simply find nothing.
QString ReadText(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

void WriteText(const QString &path, const QByteArray &text)
{
    // Parent folders are created first, because the XDG folders under the temporary home do not
    // exist yet.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed open marks the test as failed, but only returns from this helper; the caller goes
    // on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

// init gives each test a fresh program folder, desktop home and MIME database, and cleanup removes
// them. Messages and answers go through m_ui instead of real message boxes.
class AssocFilesFormTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::ProgramFolder> m_folder;
    std::unique_ptr<QTemporaryDir> m_home;
    // Answers queued with PushAnswer are taken by the questions the code asks. TakeTexts returns
    // the texts shown so far and clears them, so each later count covers only the steps since.
    core::ScriptedInteraction m_ui;

    // Lies under the folder init puts into XDG_CONFIG_HOME.
    QString MimeApps() const { return m_home->filePath(QStringLiteral("config/mimeapps.list")); }
    QString Entry() const
    {
        // Lies under the folder init puts into XDG_DATA_HOME.
        return m_home->filePath(QStringLiteral("data/applications/vellum.desktop"));
    }

    // Clicks the preferences button that opens the dialog and runs the steps inside it.
    void InDialog(TFPar_Options &options, const std::function<void(TFAlt_AssocFiles &)> &steps)
    {
        bool ran = false;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<TFAlt_AssocFiles *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            steps(*dialog);
            ran = true;
            dialog->findChild<QPushButton *>(QStringLiteral("BtnOK"))->click();
        });
        options.findChild<QPushButton *>(QStringLiteral("BtnAssocOther"))->click();
        QVERIFY(ran);
    }

    static void ClickRow(TFAlt_AssocFiles &dialog, const QString &extension)
    {
        // The real mouse click on the cell's centre makes the selection go through the grid's
        // normal signals. The final compare proves the dialog saw it.
        QTableWidget *grid = dialog.Grid();
        const auto found = grid->findItems(extension, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(found.front()).center());
        QCOMPARE(dialog.SelectedExtension(), extension.toStdString());
    }

    static void Click(TFAlt_AssocFiles &dialog, const char *button)
    {
        // Buttons are found by object name; a name that does not exist gives a null widget.
        QTest::mouseClick(dialog.findChild<QPushButton *>(QString::fromLatin1(button)),
                          Qt::LeftButton);
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<test::ProgramFolder>();
        m_folder->CopyResources();
        m_folder->settings.LoadLanguage(-1);
        // The UI texts are loaded into SHSystem from the language file the settings chose.
        SHSystem().LoadFromFile(m_folder->settings.Language().uiTextFile, false);
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", m_home->filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home->filePath(QStringLiteral("config")).toUtf8());
        // The system's MIME database knows .dbf, .txt and .csv by name; .db only by content.
        qputenv("XDG_DATA_DIRS", m_home->filePath(QStringLiteral("system")).toUtf8());
        WriteText(m_home->filePath(QStringLiteral("system/mime/globs2")),
                  "50:application/x-dbf:*.dbf\n50:text/plain:*.txt\n50:text/csv:*.csv\n");
        // Clears the answers and texts left over from the previous test.
        m_ui.Reset();
    }
    void cleanup()
    {
        // The variables are set in this process, where the dialog runs, so they must be unset
        // before the next test.
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS"})
            qunsetenv(name);
        m_home.reset();
        m_folder.reset();
        // Cleared so the next init loads the texts again.
        SHSystem().Strings().clear();
    }

    void projectsAreAssociatedOnlyAfterYes()
    {
        TFPar_Options options(m_folder->settings, m_ui);
        auto *projects = options.findChild<QPushButton *>(QStringLiteral("BtnAssocVpj"));
        // The button stays disabled until InstallAssociationCommands wires it to the program path
        // given, here the test binary's own path.
        QVERIFY(!projects->isEnabled());
        InstallAssociationCommands(options, m_ui,
                                   QCoreApplication::applicationFilePath().toStdString());
        QVERIFY(projects->isEnabled());

        m_ui.PushAnswer(core::Answer::No);
        projects->click();
        // With the answer No, nothing is written.
        QVERIFY(!QFile::exists(Entry()));
        m_ui.PushAnswer(core::Answer::Yes);
        projects->click();
        QVERIFY(QFile::exists(Entry()));
        QVERIFY(ReadText(MimeApps())
                    .contains(QStringLiteral("application/x-vellum-project=vellum.desktop;")));
        const std::vector<std::string> texts = m_ui.TakeTexts();
        QCOMPARE(texts.size(), std::size_t(3)); // two questions and the report
        // The report names the entry file that was written.
        QVERIFY(texts.back().find("Wrote " + Entry().toStdString()) != std::string::npos);
    }

    void registerAndUnregisterOneTypeAndAll()
    {
        TFPar_Options options(m_folder->settings, m_ui);
        InstallAssociationCommands(options, m_ui,
                                   QCoreApplication::applicationFilePath().toStdString());
        // This existing default for another type must survive every step below.
        WriteText(MimeApps(), "[Default Applications]\nimage/png=org.example.Viewer.desktop;\n");

        InDialog(options, [&](TFAlt_AssocFiles &dialog) {
            QTableWidget *grid = dialog.Grid();
            QCOMPARE(grid->rowCount(), 4);
            QCOMPARE(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Extension"));
            QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("dBASE and FoxPro table"));

            ClickRow(dialog, QStringLiteral(".dbf"));
            Click(dialog, "BtnRegister");
        });
        // The projects button was never clicked in this test, so registering a type also installed
        // the desktop entry.
        QVERIFY(QFile::exists(Entry())); // installed first
        const QString registered = ReadText(MimeApps());
        // The new line directly follows the existing heading, ahead of the image/png line, instead
        // of starting a second section.
        QVERIFY2(registered.contains(QStringLiteral("[Default Applications]\n"
                                                    "application/x-dbf=vellum.desktop;\n")),
                 qPrintable(registered));
        QVERIFY(registered.contains(QStringLiteral("image/png=org.example.Viewer.desktop;")));
        std::vector<std::string> texts = m_ui.TakeTexts();
        QVERIFY(!texts.empty());
        QVERIFY2(texts.back().find("Made Vellum the default for *.dbf files (application/x-dbf)") !=
                     std::string::npos,
                 texts.back().c_str());

        InDialog(options, [&](TFAlt_AssocFiles &dialog) {
            ClickRow(dialog, QStringLiteral(".dbf"));
            Click(dialog, "BtnUnregister");
        });
        // Unregistering removes the line and gives exactly one message.
        QVERIFY(!ReadText(MimeApps()).contains(QStringLiteral("application/x-dbf")));
        texts = m_ui.TakeTexts();
        QCOMPARE(texts.size(), std::size_t(1));
        QVERIFY(texts.front().starts_with("Vellum is no longer the default for *.dbf files"));

        // All: .db has no type by name, the others are done; one message tells both.
        InDialog(options, [&](TFAlt_AssocFiles &dialog) { Click(dialog, "BtnRegisterAll"); });
        const QString all = ReadText(MimeApps());
        for (const char *type : {"application/x-dbf", "text/plain", "text/csv"})
            QVERIFY2(all.contains(QStringLiteral("%1=vellum.desktop;").arg(QLatin1String(type))),
                     qPrintable(all));
        // One extension could not be registered, so the single summary message is a warning.
        QCOMPARE(m_ui.Questions().back().kind, core::MessageKind::Warning);
        texts = m_ui.TakeTexts();
        QVERIFY(texts.back().find("no file type for *.db files") != std::string::npos);
        QVERIFY(texts.back().find("*.txt files (text/plain)") != std::string::npos);

        InDialog(options, [&](TFAlt_AssocFiles &dialog) { Click(dialog, "BtnUnregisterAll"); });
        // Unregister All removes only this program's defaults; the other application's line stays.
        QVERIFY(
            ReadText(MimeApps()).contains(QStringLiteral("image/png=org.example.Viewer.desktop;")));
        for (const char *type : {"application/x-dbf", "text/plain", "text/csv"})
            QVERIFY(!ReadText(MimeApps()).contains(QLatin1String(type)));
    }
};

// Runs every private slot with init before and cleanup after each one.
QTEST_MAIN(AssocFilesFormTest)
#include "assoc_files_form_test.moc"
