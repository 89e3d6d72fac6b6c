// The status bar's panels, sizing, progress and lock key panels, checked on rendered pixels
// where the look is the behaviour.
#include "core/scripted_interaction.h"
#include "gui/lx_status_bar.h"

#include <QPainter>
#include <QtTest>

using namespace vellum;
using namespace vellum::gui;

namespace {

// Panel texts in index order, the order the keyword checks compare against.
QStringList Texts(const TLxStatusBar &bar)
{
    QStringList texts;
    for (int i = 0; i < bar.PanelCount(); ++i)
        texts << bar.Panel(i).text;
    return texts;
}

// The leftmost column of a rectangle that holds a pixel darker than the threshold.
int FirstDarkColumn(const QImage &image, const QRect &r, int threshold = 100)
{
    // Columns form the outer loop, so the first hit is the smallest x with a dark pixel in any
    // row; -1 means no pixel in the rectangle was darker than the threshold.
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (qGray(image.pixel(x, y)) < threshold)
                return x;
    return -1;
}

} // namespace

class StatusBarTest : public QObject {
    Q_OBJECT

private slots:
    void statusItemsAddAndDeleteKeywordPanelsInOptionOrder()
    {
        TLxStatusBar bar;
        // A bitmask carries no order, so the order CAPS, DATE, HINTS comes from the bar and not
        // from the order in which the options are joined.
        bar.SetStatusItems(StatusItem(TStatusPanelOption::spoHints) |
                           StatusItem(TStatusPanelOption::spoCapsPanel) |
                           StatusItem(TStatusPanelOption::spoDatePanel));
        QCOMPARE(Texts(bar), (QStringList{"CAPS", "DATE", "HINTS"}));
        // Dropping the date option removes only its panel; the other two stay, and StatusItems
        // reports back exactly the mask that was set.
        bar.SetStatusItems(StatusItem(TStatusPanelOption::spoHints) |
                           StatusItem(TStatusPanelOption::spoCapsPanel));
        QCOMPARE(Texts(bar), (QStringList{"CAPS", "HINTS"}));
        QCOMPARE(bar.StatusItems(), StatusItem(TStatusPanelOption::spoHints) |
                                        StatusItem(TStatusPanelOption::spoCapsPanel));
    }

    void invalidSizingIndexWarnsAndKeepsTheOldOne()
    {
        core::ScriptedInteraction ui;
        TLxStatusBar bar;
        bar.SetInteraction(&ui);
        for (const char *t : {"A", "B", "C"})
            bar.AddPanel(QString::fromLatin1(t), 40);
        // With three panels the valid indices are 0 to 2; 5 is refused with one warning that names
        // the bound 3, and the index stays 2.
        bar.SetWhatIsSizing(2);
        QCOMPARE(bar.WhatIsSizing(), 2);
        bar.SetWhatIsSizing(5);
        QCOMPARE(bar.WhatIsSizing(), 2);
        QCOMPARE(ui.TakeTexts(), std::vector<std::string>{"Invalid index value (...<3)"});
        QCOMPARE(ui.Questions()[0].kind, core::MessageKind::Warning);
        TLxStatusBar empty;
        empty.SetInteraction(&ui);
        // An empty bar takes index 0 without a warning.
        empty.SetWhatIsSizing(0);
        QVERIFY(ui.TakeTexts().empty());
    }

    void sizingPanelTakesTheRemainingWidth()
    {
        TLxStatusBar bar;
        bar.show();
        bar.AddPanel(QStringLiteral("A"), 40);
        bar.AddPanel(QStringLiteral("B"), 70);
        bar.AddPanel(QStringLiteral("C"), 30);
        // Panel 0 is the sizing panel and gets what the others leave: 500 - 70 - 30 = 400, so
        // panel 2 starts at 400 + 70 = 470.
        bar.resize(500, 24);
        QCOMPARE(bar.Panel(0).width, 400);
        QCOMPARE(bar.PanelRect(2).left(), 470);
        bar.resize(50, 24);
        // At 50 pixels the remainder 50 - 100 is negative, and the width stops at 0.
        QCOMPARE(bar.Panel(0).width, 0);
        bar.SetWhatIsSizing(2); // the former sizing panel keeps its width
        bar.resize(300, 24);
        // Panel 2 now sizes: 300 - 0 - 70 = 230, while panel 0 keeps the 0 it had.
        QCOMPARE(bar.Panel(2).width, 230);
    }

    void progressIsClampedAndShownAsPercent()
    {
        TLxStatusBar bar;
        bar.SetStatusItems(StatusItem(TStatusPanelOption::spoProgress));
        bar.show();
        bar.SetProgressMax(100);
        // 150 against a maximum of 100 is cut to 100, which is 100 percent.
        bar.SetProgressPosition(150);
        QCOMPARE(bar.ProgressPosition(), 100);
        QCOMPARE(bar.ProgressPercent(), 100);
        bar.SetProgressMax(400);
        // Raising the maximum to 400 sets the position back to 0.
        QCOMPARE(bar.ProgressPosition(), 0);
        QCOMPARE(bar.ProgressPercent(), 0);
        bar.SetProgressPosition(101);
        // 101 of 400 is 25.25 percent, which comes out as 25.
        QCOMPARE(bar.ProgressPercent(), 25);
    }

    void progressLooksFillTheirShare_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("windows") << int(TStatusProgressType::sptWindows);
        QTest::newRow("3d bar") << int(TStatusProgressType::spt3DBar);
    }
    void progressLooksFillTheirShare()
    {
        QFETCH(int, type);
        TLxStatusBar bar;
        bar.show();
        // As the only panel it is the sizing one and fills the 300-pixel bar.
        bar.AddPanel(QStringLiteral("PROGRESS"), 300); // the sizing panel
        bar.resize(300, 24);
        bar.SetProgressType(static_cast<TStatusProgressType>(type));
        bar.SetProgressMax(100);
        bar.SetProgressPosition(50);
        const QImage image = bar.grab().toImage();
        // The panel is shrunk by one pixel on each side, and the sampled rows skip four more at
        // top and bottom; only a pixel with saturation above 150 counts as filled.
        const QRect panel = bar.PanelRect(0).adjusted(1, 1, -1, -1);
        auto coloured = [&](int x) {
            for (int y = panel.top() + 4; y < panel.bottom() - 4; ++y) {
                const QColor c = image.pixelColor(x, y);
                if (c.saturation() > 150)
                    return true;
            }
            return false;
        };
        QVERIFY(coloured(panel.left() + 5));                      // inside the filled half
        // At position 50 of 100 the left half is filled: five pixels in must be coloured, and
        // three quarters across must not.
        QVERIFY(!coloured(panel.left() + 3 * panel.width() / 4)); // beyond it
    }

    void lockKeyPanelShowsTheKeyState()
    {
        TLxStatusBar bar;
        LockKeyState state;
        // The reader captures state by reference, so each Refresh sees the latest value of caps.
        bar.SetLockKeyReader([&] { return std::optional<LockKeyState>(state); });
        bar.show();
        bar.AddPanel(QStringLiteral("Z"), 10);
        bar.AddPanel(QStringLiteral("CAPS"), 56);
        bar.resize(200, 24);
        const QRect r = bar.PanelRect(1).adjusted(1, 1, -1, -1);
        // The indicator is sampled 10 pixels in from the inner left edge of the CAPS panel, at its
        // vertical centre: grey while caps is off, green once it is on.
        const QPoint indicator(r.left() + 10, r.center().y());
        bar.Refresh();
        QCOMPARE(bar.grab().toImage().pixelColor(indicator), QColor(Qt::gray));
        state.caps = true;
        bar.Refresh();
        QVERIFY(bar.LockKeys().caps);
        QCOMPARE(bar.grab().toImage().pixelColor(indicator), QColor(Qt::green));
    }

    void plainPanelTextStartsTwoPixelsIn()
    {
        TLxStatusBar bar;
        bar.AddPanel(QStringLiteral("X"), 10);
        bar.AddPanel(QStringLiteral("Hello"), 100);
        bar.SetWhatIsSizing(0);
        bar.show();
        bar.resize(300, 24);
        // White background and black text leave the panel text as the only dark pixels, so
        // FirstDarkColumn finds where the text starts.
        QPalette pal = bar.palette();
        pal.setColor(QPalette::Window, Qt::white);
        pal.setColor(QPalette::WindowText, Qt::black);
        bar.setPalette(pal);
        bar.show();
        const QImage image = bar.grab().toImage();
        const QRect r = bar.PanelRect(1).adjusted(1, 1, -1, -1);
        const int first = FirstDarkColumn(image, r);
        // The first dark column must lie 2 to 4 pixels inside the panel; the message prints the
        // offset found.
        QVERIFY2(first >= r.left() + 2 && first <= r.left() + 4,
                 qPrintable(QString::number(first - r.left())));

        bool drawn = false;
        // Each call overwrites drawn, so it stays true only if the last panel drawn is 1; the
        // white fill leaves no dark pixel, which shows that the handler's painting replaces the
        // plain text.
        bar.OnDrawPanel = [&](QPainter &p, int panel, const QRect &rect) {
            drawn = panel == 1;
            p.fillRect(rect, Qt::white);
        };
        const QImage custom = bar.grab().toImage();
        QVERIFY(drawn);
        QCOMPARE(FirstDarkColumn(custom, r), -1);
    }

    void hintPanelShowsTheLongPartOfTheHint()
    {
        TLxStatusBar bar;
        bar.AddPanel(QStringLiteral("HINTS"), 200);
        bar.show();
        // showMessage splits the hint at the bar, and HintText gets the part after it.
        bar.showMessage(QStringLiteral("Open|Opens a project file"));
        QCOMPARE(bar.HintText(), QStringLiteral("Opens a project file"));
        // The main text is kept apart from the hint.
        bar.SetMainText(QStringLiteral("main"));
        QCOMPARE(bar.MainText(), QStringLiteral("main"));
    }
};

QTEST_MAIN(StatusBarTest)
#include "lx_status_bar_test.moc"
