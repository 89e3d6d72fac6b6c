// The advanced scroller's resize rules, its wallpaper that scrolls with the content and its
// leader lines, on real widgets and rendered pixels.
#include "gui/advanced_scroller.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

using namespace vellum::gui;
using namespace vellum::gui::panels;

namespace {

const QColor kShadow(0, 0, 255);
const QColor kHighlight(255, 255, 255);
const QColor kBase(0, 128, 0);

// A scroller whose viewport is exactly `clientWidth` wide, without scroll bars.
void SetClientWidth(TAdvancedScroller &scroller, int clientWidth)
{
    // The frame is counted on both sides, so with scroll bars off the viewport gets exactly
    // clientWidth; the height of 120 plays no part in the rules.
    scroller.resize(clientWidth + 2 * scroller.frameWidth(), 120);
}

} // namespace

class AdvancedScrollerTest : public QObject {
    Q_OBJECT

private slots:
    // A rule is a control name, a mode and numbers, separated by '|'. Mode A sets the width to the
    // first number up to the threshold and adds whatever the client width exceeds it by: 97 + (300
    // - 244) = 153. Mode V fills the client width minus the control's left and the number: 300 -
    // 40 - 30 = 230, and it stops at 0. A malformed or unmatched rule leaves the initial width of
    // 50.
    void resizeRulesSetTheWidthOfNamedControls_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("clientWidth");
        QTest::addColumn<int>("width");
        QTest::newRow("A below the threshold") << "Edit1|A|97|244" << 10 << 200 << 97;
        QTest::newRow("A at the threshold") << "Edit1|A|97|244" << 10 << 244 << 97;
        QTest::newRow("A above the threshold") << "Edit1|A|97|244" << 10 << 300 << 153;
        QTest::newRow("V keeps the right margin") << "CBDBNames|V|30" << 40 << 300 << 230;
        QTest::newRow("V never below nothing") << "Edit1|V|500" << 10 << 300 << 0;
        QTest::newRow("other mode skipped") << "Edit1|X|30" << 10 << 300 << 50;
        QTest::newRow("unknown name skipped") << "Edit9|V|30" << 10 << 300 << 50;
        QTest::newRow("not a number skipped") << "Edit1|V|abc" << 10 << 300 << 50;
        QTest::newRow("missing number skipped") << "Edit1|A|97" << 10 << 300 << 50;
        QTest::newRow("blank line skipped") << "" << 10 << 300 << 50;
    }
    void resizeRulesSetTheWidthOfNamedControls()
    {
        QFETCH(QString, rule);
        QFETCH(int, left);
        QFETCH(int, clientWidth);
        QFETCH(int, width);
        TAdvancedScroller scroller;
        // With scroll bars off, the viewport width does not depend on the content.
        scroller.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *edit = new QLineEdit(scroller.Client());
        // The control is named from the rule's first field: a name starting with CB gives
        // CBDBNames and any other gives Edit1, so the Edit9 rule matches nothing.
        edit->setObjectName(rule.section(QLatin1Char('|'), 0, 0).startsWith(QLatin1String("CB"))
                                ? QStringLiteral("CBDBNames")
                                : QStringLiteral("Edit1"));
        edit->setGeometry(left, 10, 50, 20);
        scroller.SetResizeString({rule});
        SetClientWidth(scroller, clientWidth);
        scroller.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scroller));
        // The setup is checked first, so a wrong width is not blamed on the rules.
        QCOMPARE(scroller.viewport()->width(), clientWidth);
        QCOMPARE(edit->width(), width);
    }

    void widenedScrollerGrowsTheControlFromTheThreshold()
    {
        TAdvancedScroller scroller;
        auto *edit = new QLineEdit(scroller.Client());
        edit->setObjectName(QStringLiteral("Edit1"));
        edit->setGeometry(10, 10, 60, 20);
        scroller.SetResizeString({QStringLiteral("Edit1|A|97|244")});
        scroller.show();
        // The initial width of 60 becomes 97 at client width 200 and then 153 at 300, because the
        // rules are applied again on each resize.
        SetClientWidth(scroller, 200);
        QCOMPARE(edit->width(), 97);
        SetClientWidth(scroller, 300);
        QCOMPARE(scroller.viewport()->width(), 300);
        QCOMPARE(edit->width(), 153);
    }

    void resizeScrollsBackToTheLeft()
    {
        TAdvancedScroller scroller;
        // A 1000-pixel minimum makes the content wider than the viewport, so there is something to
        // scroll.
        scroller.Client()->setMinimumSize(1000, 50);
        scroller.resize(200, 150);
        scroller.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scroller));
        scroller.horizontalScrollBar()->setValue(60);
        // Scrolling moves the client widget itself to a negative x.
        QCOMPARE(scroller.Client()->x(), -60);
        // A resize returns the horizontal scroll to 0 and the client to x 0.
        scroller.resize(220, 150);
        QCOMPARE(scroller.horizontalScrollBar()->value(), 0);
        QCOMPARE(scroller.Client()->x(), 0);
    }

    // A 10x10 tile with a red top-left pixel: the red pixels follow the scrolled content, and
    // the wallpaper reaches the viewport's far edges.
    void wallpaperScrollsWithTheContent()
    {
        QImage tile(10, 10, QImage::Format_RGB32);
        tile.fill(Qt::blue);
        tile.setPixel(0, 0, qRgb(255, 0, 0));
        TAdvancedScroller scroller;
        scroller.SetColor(kBase);
        TPanelWallpaper w;
        w.Bitmap = QPixmap::fromImage(tile);
        w.Style = TPanelWallpaperStyle::wpTile;
        scroller.SetWallpaper(w);
        scroller.Client()->setMinimumSize(1000, 1000);
        scroller.resize(200, 150);
        scroller.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scroller));
        QCOMPARE(scroller.viewport()->grab().toImage().pixelColor(0, 0), QColor(Qt::red));
        // At scroll (3, 4), viewport pixel (x, y) shows content (x + 3, y + 4), which is red where
        // both are multiples of 10: at (7, 6) and (27, 16); viewport (0, 0) shows content (3, 4),
        // which is blue.
        scroller.horizontalScrollBar()->setValue(3);
        scroller.verticalScrollBar()->setValue(4);
        const QImage image = scroller.viewport()->grab().toImage();
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(7, 6), QColor(Qt::red));
        QCOMPARE(image.pixelColor(27, 16), QColor(Qt::red));
        // The far corner follows the same rule, so the tiling covers the viewport up to its last
        // pixel.
        const int right = image.width() - 1, bottom = image.height() - 1;
        QCOMPARE(image.pixelColor(right, bottom),
                 QColor((right + 3) % 10 == 0 && (bottom + 4) % 10 == 0 ? Qt::red : Qt::blue));
    }

    void labelsDrawEtchedLeaderLinesToTheirControls()
    {
        TAdvancedScroller scroller;
        // Distinct shadow, highlight and base colours let each probe tell a line pixel from the
        // background.
        QPalette p = scroller.palette();
        p.setColor(QPalette::Dark, kShadow);
        p.setColor(QPalette::Light, kHighlight);
        scroller.setPalette(p);
        scroller.SetColor(kBase);
        QWidget *client = scroller.Client();
        // Beside: label at the left, control further right.
        auto *besideLabel = new QLabel(client);
        besideLabel->setGeometry(10, 10, 60, 16);
        auto *besideEdit = new QLineEdit(client);
        besideEdit->setGeometry(100, 8, 80, 20);
        besideLabel->setBuddy(besideEdit);
        // Above: label and control start at the same left.
        auto *aboveLabel = new QLabel(client);
        aboveLabel->setGeometry(10, 40, 60, 16);
        auto *aboveEdit = new QLineEdit(client);
        aboveEdit->setGeometry(10, 70, 80, 20);
        aboveLabel->setBuddy(aboveEdit);
        // A label without a control draws nothing.
        auto *lone = new QLabel(client);
        lone->setGeometry(10, 100, 60, 16);
        scroller.resize(240, 160);
        scroller.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scroller));
        const QImage image = scroller.viewport()->grab().toImage();
        // The beside control ends at y 28, so its shadow line runs at y 27 with the highlight one
        // pixel below it, starting at the label's left x 10. The above label ends at y 56: the
        // line beneath it is shadow at 56 over highlight at 57 and stops at x 67, while the
        // vertical line at x 10 has its highlight to the right, at x 11.
        const struct {
            QPoint pixel;
            QColor color;
        } probes[] = {
            // horizontal line at the control's bottom - 1, from the label's left to the control
            {{50, 27}, kShadow},
            {{50, 28}, kHighlight},
            {{10, 27}, kShadow},
            {{9, 27}, kBase},
            // vertical line from the label's bottom down, and a line under the label
            {{10, 62}, kShadow},
            {{11, 62}, kHighlight},
            {{40, 56}, kShadow},
            {{40, 57}, kHighlight},
            {{67, 56}, kShadow},
            {{68, 56}, kBase},
            {{50, 64}, kBase},
            // nothing under the lone label
            {{30, 116}, kBase},
        };
        for (const auto &probe : probes)
            QCOMPARE(image.pixelColor(probe.pixel), probe.color);
    }
};

QTEST_MAIN(AdvancedScrollerTest)
#include "advanced_scroller_test.moc"
