// ApplyLook by kind of control, the platform look back without a scheme, tool windows by name,
// and hints switched off and on.
#include "gui/look.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QToolBox>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

using namespace vellum;
using namespace vellum::gui;

namespace {

// Every colour differs from the others, so each comparison below tells which scheme field reached
// a control; the tool font size 7 against the normal 11 does the same for fonts.
core::LookScheme Scheme()
{
    core::LookScheme s;
    s.name = "Test";
    s.normFontName = "DejaVu Sans";
    s.normFontSize = 11;
    s.toolFontName = "DejaVu Sans";
    s.toolFontSize = 7;
    s.fontColor = {20, 30, 40};
    s.appBgColor = {90, 80, 70};
    s.normColor = {200, 210, 220};
    s.gridColor = {1, 2, 3};
    s.gridRowColor = {240, 241, 242};
    return s;
}

// All controls are children of form, so one ApplyLook on form reaches every kind of control the
// test checks.
struct Window {
    QWidget form;
    QLineEdit *edit = new QLineEdit(&form);
    QLabel *label = new QLabel(QStringLiteral("Name:"), &form);
    QTableView *grid = new QTableView(&form);
    QTableWidget *strings = new QTableWidget(2, 2, &form);
    QSplitter *splitter = new QSplitter(&form);
    QToolBox *outlook = new QToolBox(&form);
    QMdiArea *mdi = new QMdiArea(&form);
    QStandardItemModel model{3, 2};
    Window()
    {
        grid->setModel(&model);
        // Two widgets give the splitter a handle whose width can be set.
        splitter->addWidget(new QWidget);
        splitter->addWidget(new QWidget);
        // Auto-fill is switched on here so the test can see ApplyLook switch it off.
        label->setAutoFillBackground(true);
    }
};

} // namespace

class LookTest : public QObject {
    Q_OBJECT

private slots:
    void controlsTakeTheSchemeByKind()
    {
        Window w;
        LookSettings look;
        look.scheme = Scheme();
        ApplyLook(w.form, look);
        const QColor norm(200, 210, 220), text(20, 30, 40);
        QCOMPARE(w.form.palette().color(QPalette::Window), norm);
        QCOMPARE(w.form.font().pointSize(), 11);
        QCOMPARE(w.edit->palette().color(QPalette::Base), norm);
        QCOMPARE(w.edit->palette().color(QPalette::Text), text);
        QCOMPARE(w.label->palette().color(QPalette::WindowText), text);
        QVERIFY(!w.label->autoFillBackground()); // transparent
        // The string grid keeps the plain normal colour; only the data grid is lightened, and 200
        // + 64, 210 + 64 and 220 + 64 all pass 255, so each channel clamps to white.
        QCOMPARE(w.strings->palette().color(QPalette::Base), norm);
        // The data grid: lightened background, alternate rows, inverted highlight.
        QCOMPARE(w.grid->palette().color(QPalette::Base), QColor(255, 255, 255));
        // gridRowColor goes straight to the alternate rows.
        QCOMPARE(w.grid->palette().color(QPalette::AlternateBase), QColor(240, 241, 242));
        QVERIFY(w.grid->alternatingRowColors());
        // Highlight inverts the lightened base, 255 - 255 = 0 on each channel, and HighlightedText
        // inverts the font colour: 255 - 20 = 235, 255 - 30 = 225, 255 - 40 = 215.
        QCOMPARE(w.grid->palette().color(QPalette::Highlight), QColor(0, 0, 0));
        QCOMPARE(w.grid->palette().color(QPalette::HighlightedText), QColor(235, 225, 215));
        QCOMPARE(w.grid->property("gridColor").value<QColor>(), QColor(1, 2, 3));
        QCOMPARE(w.splitter->handleWidth(), 5);
        // The tool box and the MDI background take the application background, not the normal
        // colour.
        QCOMPARE(w.outlook->palette().color(QPalette::Window), QColor(90, 80, 70));
        QCOMPARE(w.mdi->background().color(), QColor(90, 80, 70));
        // Scroll bars: Lighten(SHM_NORMCOLOR, 64).
        QCOMPARE(w.grid->verticalScrollBar()->palette().color(QPalette::Window),
                 QColor(255, 255, 255));

        // Without a scheme the platform look comes back.
        ApplyLook(w.form, LookSettings());
        // Default LookSettings carry no scheme, so this second ApplyLook must undo the first:
        // palette and font return to the application's.
        QCOMPARE(w.edit->palette().color(QPalette::Base),
                 QApplication::palette().color(QPalette::Base));
        QCOMPARE(w.form.font(), QApplication::font());
    }

    void toolWindowsAreFoundByName()
    {
        struct Case {
            const char *windowName;
            const char *childName;
            bool tool;
        };
        // In the first two rows the window name alone decides; the third shows that a child named
        // TBTools counts as a tool even inside the main form, and empty names give no tool.
        const Case cases[] = {{"FToolSQLManager", "Grid", true},
                              {"FAlt_MainForm", "Grid", false},
                              {"FAlt_MainForm", "TBTools", true},
                              {"", "", false}};
        for (const Case &c : cases) {
            // Each case builds its own window, so no name carries over from one row to the next.
            QWidget window;
            window.setObjectName(QString::fromLatin1(c.windowName));
            QWidget child(&window);
            child.setObjectName(QString::fromLatin1(c.childName));
            QCOMPARE(IsToolWindow(child), c.tool);
        }
        QWidget tool;
        tool.setObjectName(QStringLiteral("FToolDBInfo"));
        auto *list = new QLineEdit(&tool);
        LookSettings look;
        look.scheme = Scheme();
        ApplyLook(tool, look);
        // A child of a tool window takes the scheme's tool font size 7, not the normal 11.
        QCOMPARE(list->font().pointSize(), 7);
    }

    void hintsCanBeSwitchedOff()
    {
        QWidget window;
        auto *edit = new QLineEdit(&window);
        edit->setToolTip(QStringLiteral("A hint"));
        // The window is shown and exposed first, so the edit has a screen position for mapToGlobal
        // and for the tip.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // ask hides any tip left over, sends the edit a tool-tip help event at its point (2, 2)
        // and reports whether a tip came up, so each call sees only its own result.
        auto ask = [&] {
            QToolTip::hideText();
            QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(edit, &help);
            return QToolTip::isVisible();
        };
        ApplyHints(window, false);
        QVERIFY(!ask());
        ApplyHints(window, true);
        QVERIFY(ask());
        // No tip stays up for later tests.
        QToolTip::hideText();
    }
};

QTEST_MAIN(LookTest)
#include "look_test.moc"
