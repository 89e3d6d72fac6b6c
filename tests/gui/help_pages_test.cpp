// The help pages: every window of the program, found in the sources, has a topic and a page in
// each language, and F1 pressed in a window opens that window's page.
#include "core/datasources/secret_store.h"
#include "core/scripted_interaction.h"
#include "core/shell/help_topic.h"
#include "gui/data_module.h"
#include "gui/datasources/db_sourcing_form.h"
#include "gui/listing/dupl_rec_form.h"
#include "gui/listing/filter_fields_form.h"
#include "gui/listing/find_fields_form.h"
#include "gui/listing/sort_table_form.h"
#include "gui/lx_status_bar.h"
#include "gui/main_form.h"
#include "gui/mdi_child_form.h"
#include "gui/options_form.h"
#include "gui/projects/project_classes.h"
#include "gui/shell_links.h"
#include "gui_test_env.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QMdiArea>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <memory>

using namespace vellum;
using namespace vellum::gui;

namespace {

// Root of the help tree in the source resources; each language has its own subfolder below it,
// holding the topic pages and index.html.
const QString kHelpRoot = QStringLiteral(VELLUM_SOURCE_RESOURCES "/help");
// Every language listed here must carry a page and an index link for each window topic, and the F1
// test walks both.
const QStringList kLanguages{QStringLiteral("en"), QStringLiteral("hu")};

// Returns an empty string when the file can't be opened, so a missing page fails the contains
// checks below instead of stopping the test.
QString ReadText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The window classes of the GUI sources: every class that derives, directly or through other
// classes, from QMainWindow, QDialog or the window base TFInh_SaveForm; the TFInh_ bases
// themselves are not windows a user sees.
QStringList WindowClassesOfTheSources()
{
    // Captures a class name and its first public base with any namespace qualifiers dropped:
    // "class A final : public ns::B" yields A and B. Only the first base is kept, and \s also
    // matches line breaks, so a declaration split over lines is still found.
    static const QRegularExpression declaration(
        QStringLiteral(R"(\bclass\s+(\w+)\s*(?:final\s*)?:\s*public\s+(?:\w+::)*(\w+))"));
    // Maps each scanned class to its first base; if the same name is declared twice, the later
    // declaration replaces the earlier one.
    QMap<QString, QString> baseOf;
    // Only headers below src/gui are scanned, recursively.
    QDirIterator it(QStringLiteral(VELLUM_SOURCE_DIR "/src/gui"), {QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        auto matches = declaration.globalMatch(ReadText(it.next()));
        while (matches.hasNext()) {
            const auto m = matches.next();
            baseOf.insert(m.captured(1), m.captured(2));
        }
    }
    const QSet<QString> roots{QStringLiteral("QMainWindow"), QStringLiteral("QDialog"),
                              QStringLiteral("TFInh_SaveForm")};
    QStringList windows;
    // Follows the chain of bases through baseOf until a root turns up or the chain leaves the
    // scanned classes, where value() returns an empty string and ends the loop. For example, if A
    // derives from B and B from QDialog, A is found on the second step.
    for (auto i = baseOf.cbegin(); i != baseOf.cend(); ++i) {
        if (i.key().startsWith(QLatin1String("TFInh_")))
            continue;
        for (QString base = i.value(); !base.isEmpty(); base = baseOf.value(base)) {
            if (roots.contains(base)) {
                windows << i.key();
                break;
            }
        }
    }
    return windows;
}

} // namespace

// All slots share the program folder, data module and main form built once in initTestCase, so any
// window state one slot leaves behind is seen by the next.
class HelpPagesTest : public QObject {
    Q_OBJECT

private:
    // Created in initTestCase in this order; the data module and the main form are both given this
    // folder's settings and the scripted interaction.
    std::unique_ptr<test::ProgramFolder> m_folder;
    std::unique_ptr<core::ScriptedInteraction> m_ui;
    std::unique_ptr<TFDM_Compo> m_dm;
    std::unique_ptr<TFAlt_MainForm> m_main;

    // The address that F1 pressed on the widget opens.
    QList<QUrl> PressF1(QWidget *widget)
    {
        // Swaps in a recorder as the URL opener for the single key press, then puts the previous
        // opener back; returning every address lets the caller check that exactly one was opened.
        QList<QUrl> opened;
        auto previous = SetUrlOpener([&](const QUrl &url) { opened << url; });
        QTest::keyClick(widget, Qt::Key_F1);
        SetUrlOpener(previous);
        return opened;
    }

private slots:
    void initTestCase()
    {
        // The program folder comes first: its constructor points VELLUM_HOME and the program dir
        // at the temporary folder and loads the settings that the objects below are handed.
        m_folder = std::make_unique<test::ProgramFolder>();
        m_ui = std::make_unique<core::ScriptedInteraction>();
        m_dm = std::make_unique<TFDM_Compo>(*m_ui, m_folder->settings,
                                            std::make_unique<core::MemorySecretStore>());
        // Project windows are registered with the data module before the main form is built.
        RegisterProjectWindows(*m_dm);
        m_main = std::make_unique<TFAlt_MainForm>(*m_ui, m_folder->settings);
        // Help is served from the source tree, so the tests check the delivered pages.
        SetHelpRoot(kHelpRoot);
    }
    void cleanupTestCase()
    {
        // Project windows opened by the F1 test are marked unmodified, and OPT_AskOnExit is
        // written to System.ini, before the main form is destroyed.
        for (auto *w : m_main->ProjectWindows())
            w->Modified = false;
        m_folder->SetOption("OPT_AskOnExit", "1");
        // Torn down in the reverse order of construction.
        m_main.reset();
        m_dm.reset();
    }

    void everyWindowHasATopicAndAPageInEachLanguage()
    {
        const QStringList windows = WindowClassesOfTheSources();
        // The scan finds the windows at all (the main window, a project, a dialog).
        for (const char *known : {"TFAlt_MainForm", "TFTorzsDBList", "TFAlt_DBLogDlg"})
            QVERIFY2(windows.contains(QLatin1String(known)), known);

        // Topics already seen, so two windows that share a topic are caught.
        QSet<int> topics;
        for (const QString &window : windows) {
            // A topic below 100 counts as no topic; every window's topic is printed, so a failing
            // run lists them all.
            const int topic = core::WindowHelpTopic(window.toStdString());
            qInfo("%s: topic %d", qPrintable(window), topic);
            QVERIFY2(topic >= 100, qPrintable(window + QLatin1String(" has no help topic")));
            QVERIFY2(!topics.contains(topic),
                     qPrintable(window + QLatin1String(" shares its topic")));
            topics.insert(topic);
            // The window's page must be its own page, not the index.
            const QString page = QString::fromStdString(core::HelpPageOfTopic(topic));
            QVERIFY(page != QLatin1String(core::kHelpIndexPage));
            for (const QString &language : kLanguages) {
                const QString folder = kHelpRoot + QLatin1Char('/') + language + QLatin1Char('/');
                const QString text = ReadText(folder + page);
                // The page must hold the topic's anchor; topic 2000, for example, needs
                // id="topic-2000".
                QVERIFY2(text.contains(QStringLiteral("id=\"topic-%1\"").arg(topic)),
                         qPrintable(folder + page + QLatin1String(" lacks its topic's anchor")));
                // The language's index must link the page with exactly href="<page>".
                QVERIFY2(ReadText(folder + QLatin1String(core::kHelpIndexPage))
                             .contains(QLatin1String("href=\"") + page + QLatin1Char('"')),
                         qPrintable(folder + QLatin1String("index.html does not link ") + page));
            }
        }
        // No page is kept for a window that no longer exists.
        for (const core::WindowHelp &help : core::WindowHelpTable())
            QVERIFY2(windows.contains(
                         QString::fromUtf8(help.windowClass.data(), int(help.windowClass.size()))),
                     help.windowClass.data());
    }

    void f1OpensThePageOfTheWindowItWasPressedIn()
    {
        TFPar_Options options(m_folder->settings, *m_ui);
        // Each case names the widget F1 is pressed in, the page it must open and the topic
        // expected in the fragment.
        struct Case {
            QWidget *window;
            const char *page;
            int topic;
        } cases[] = {
            {m_main->MdiArea(), "main_window.html", 1000},
            {m_main->NewProject(0), "impexp_project.html", 2000},
            {m_main->NewProject(1), "compare_project.html", 2100},
            {m_main->NewProject(2), "listing_project.html", 2200},
            {m_main->NewProject(3), "sdf_creator.html", 2300},
            {&options, "preferences.html", 1100},
            {&m_dm->DBSourcing(), "data_source.html", 1200},
            {&m_dm->SortTable(), "sort.html", 2210},
            {&m_dm->FilterFields(), "filter.html", 2220},
            {&m_dm->FindFields(), "find_replace.html", 2230},
            {&m_dm->DuplRec(), "duplicates.html", 2240},
        };
        // The main form is shown before any key is sent.
        m_main->show();
        for (const QString &language : kLanguages) {
            SetHelpLanguage(language);
            for (const Case &c : cases) {
                // F1 reaches a window through one of its controls.
                QWidget *target = c.window;
                // F1 goes to the window's first child widget, as a user's key would. The MDI area
                // is pressed directly, so the key is not sent into one of its child windows.
                if (auto *control = c.window->findChild<QWidget *>();
                    control && c.window != m_main->MdiArea())
                    target = control;
                const QList<QUrl> opened = PressF1(target);
                QCOMPARE(opened.size(), 1);
                // For example, language en and the case with sdf_creator.html must open
                // <root>/en/sdf_creator.html#topic-2300.
                QCOMPARE(opened[0].toLocalFile(), kHelpRoot + QLatin1Char('/') + language +
                                                      QLatin1Char('/') + QLatin1String(c.page));
                QCOMPARE(opened[0].fragment(), QStringLiteral("topic-%1").arg(c.topic));
                QVERIFY(QFile::exists(opened[0].toLocalFile()));
            }
        }
        // Later slots expect English help.
        SetHelpLanguage(QStringLiteral("en"));
    }

    void doubleClickingHintsOpensTheIndexOfTheLanguage()
    {
        auto *bar = m_main->findChild<TLxStatusBar *>();
        QVERIFY(bar);
        int hints = -1;
        // The HINTS panel is found by its text; if several panels match, the last one wins.
        for (int i = 0; i < bar->PanelCount(); ++i)
            if (bar->Panel(i).text == QLatin1String("HINTS"))
                hints = i;
        QVERIFY(hints >= 0);
        m_main->show();
        SetHelpLanguage(QStringLiteral("hu"));
        QList<QUrl> opened;
        auto previous = SetUrlOpener([&](const QUrl &url) { opened << url; });
        // Double-clicks the centre of the HINTS panel's rectangle.
        QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->PanelRect(hints).center());
        SetUrlOpener(previous);
        // The language is restored before the comparisons, because a failing QCOMPARE returns
        // early and would otherwise leave Hungarian set.
        SetHelpLanguage(QStringLiteral("en"));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].toLocalFile(), kHelpRoot + QLatin1String("/hu/index.html"));
    }

    void theIndexOpensForTheDefaultTopicAndAMissingLanguage()
    {
        QList<QUrl> opened;
        auto previous = SetUrlOpener([&](const QUrl &url) { opened << url; });
        // No help folder exists for "xx", and the test expects the English pages to be opened
        // instead.
        SetHelpLanguage(QStringLiteral("xx"));
        // The default topic opens the index with fragment topic-1111, and the contents command
        // opens the same index; the language and opener are restored before the checks.
        ShowHelpTopic(core::kDefaultHelpTopic);
        ShowHelpContents();
        SetHelpLanguage(QStringLiteral("en"));
        SetUrlOpener(previous);
        const QString index = kHelpRoot + QLatin1String("/en/index.html");
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0].toLocalFile(), index);
        QCOMPARE(opened[0].fragment(), QStringLiteral("topic-1111"));
        QCOMPARE(opened[1].toLocalFile(), index);
    }
};

QTEST_MAIN(HelpPagesTest)
#include "help_pages_test.moc"
