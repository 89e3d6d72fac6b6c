// The advanced panel's frame sides, widths, ring colours, gradient and wallpaper placement,
// checked on rendered pixels.
#include "gui/advanced_panel.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QtTest>

using namespace vellum::gui;
using namespace vellum::gui::panels;

namespace {

// The 3D colours and the panel colour, each distinct, with the letter that names it in cases.
const QColor kFace(200, 200, 0);        // F
const QColor kHighlight(255, 255, 255); // H
const QColor kLight3D(0, 255, 255);     // L
const QColor kShadow(0, 0, 255);        // S
const QColor kDkShadow(255, 0, 0);      // D
const QColor kWindow(0, 128, 0);        // W

// Each palette role the panel reads gets one of the distinct colours, so a rendered pixel names
// the role that painted it: Button is the face, Light the highlight, Midlight the 3D light, Dark
// the shadow, Shadow the dark shadow and Window the background.
QPalette TestPalette()
{
    QPalette p;
    p.setColor(QPalette::Button, kFace);
    p.setColor(QPalette::Light, kHighlight);
    p.setColor(QPalette::Midlight, kLight3D);
    p.setColor(QPalette::Dark, kShadow);
    p.setColor(QPalette::Shadow, kDkShadow);
    p.setColor(QPalette::Window, kWindow);
    return p;
}

// Any colour outside the set gives '?', so a blended or unexpected pixel makes the compared string
// differ rather than match by chance.
QChar Letter(const QColor &c)
{
    const std::pair<QColor, char> letters[] = {{kFace, 'F'},   {kHighlight, 'H'}, {kLight3D, 'L'},
                                               {kShadow, 'S'}, {kDkShadow, 'D'},  {kWindow, 'W'}};
    for (const auto &[color, letter] : letters)
        if (color == c)
            return QLatin1Char(letter);
    return QLatin1Char('?');
}

// The letters of `count` pixels from a point inwards along a step.
QString Run(const QImage &image, QPoint from, QPoint step, int count)
{
    QString s;
    // The point advances after each sample, so the first letter is the pixel at `from` itself.
    for (int i = 0; i < count; ++i, from += step)
        s += Letter(image.pixelColor(from));
    return s;
}

// Wraps a panel with the test palette and a fixed size; Image renders it through grab without
// showing it.
struct Panel {
    TAdvancedPanel widget;
    explicit Panel(QSize size)
    {
        widget.setPalette(TestPalette());
        widget.resize(size);
    }
    QImage Image() { return widget.grab().toImage(); }
};

// A wallpaper with Bitmap_e off and a gradient that starts at `from` and ends, as the gradient
// tests show, at the panel's own colour along the chosen axis.
TPanelWallpaper Gradient(bool horizontal, QColor from)
{
    TPanelWallpaper w;
    w.Bitmap_e = false;
    w.Horizontal = horizontal;
    w.GradientToColor = from;
    return w;
}

// A picture whose pixel (x, y) is rgb(x, y, 255), so a rendered pixel tells where it came from.
QPixmap CoordinatePicture(int width, int height)
{
    // Components only hold 0..255, so pictures up to 256 pixels on a side read back uniquely, and
    // blue 255 marks a pixel as coming from the picture.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x, y, 255));
    return QPixmap::fromImage(image);
}

} // namespace

class AdvancedPanelTest : public QObject {
    Q_OBJECT

private slots:
    void flatBorderIsDrawnOnTheEffectiveSides_data()
    {
        QTest::addColumn<int>("align");
        QTest::addColumn<int>("sides");
        QTest::addColumn<QString>("edges"); // of L, T, R, B
        // For each relative flag, the edges it frames under top, bottom, left, right, client and
        // no alignment. For example psNonAlignPrev frames the left edge of a top-aligned panel and
        // the bottom edge of a left-aligned one; a client panel takes all four sides only from
        // psAlign, and an unaligned panel only from psAlignOpposite.
        const struct {
            TPanelSide flag;
            const char *edges[6]; // top, bottom, left, right, client, none aligned
        } table[] = {
            {psAlign, {"T", "B", "L", "R", "LTRB", ""}},
            {psAlignOpposite, {"B", "T", "R", "L", "", "LTRB"}},
            {psNonAlignFirst, {"L", "L", "T", "T", "", ""}},
            {psNonAlignLast, {"R", "R", "B", "B", "", ""}},
            {psNonAlignPrev, {"L", "R", "B", "T", "", ""}},
            {psNonAlignNext, {"R", "L", "T", "B", "", ""}},
        };
        const PanelAlign aligns[] = {PanelAlign::Top,   PanelAlign::Bottom, PanelAlign::Left,
                                     PanelAlign::Right, PanelAlign::Client, PanelAlign::None};
        for (const auto &row : table)
            for (int a = 0; a < 6; ++a)
                QTest::addRow("flag%d-align%d", int(row.flag), a)
                    << int(aligns[a]) << int(row.flag) << QString::fromLatin1(row.edges[a]);
        // psLeft is kept as it is and joins the top edge that psAlign gives a top-aligned panel.
        QTest::newRow("plain sides stay")
            << int(PanelAlign::Top) << int(psLeft | psAlign) << QStringLiteral("LT");
        QTest::newRow("plain sides unaligned")
            << int(PanelAlign::None) << int(psRight | psBottom) << QStringLiteral("RB");
    }
    void flatBorderIsDrawnOnTheEffectiveSides()
    {
        QFETCH(int, align);
        QFETCH(int, sides);
        QFETCH(QString, edges);
        // A flat border is one dark-shadow pixel, so each probe sits in the middle of an edge and
        // sees either that colour or the window colour.
        Panel panel(QSize(20, 20));
        panel.widget.SetAlign(PanelAlign(align));
        panel.widget.SetBorder({TPanelSides(sides), TPanelBorderStyle::bsAFlat});
        const QImage image = panel.Image();
        const struct {
            QChar edge;
            QPoint pixel;
        } probes[] = {{'L', {0, 10}}, {'T', {10, 0}}, {'R', {19, 10}}, {'B', {10, 19}}};
        for (const auto &probe : probes) {
            const bool framed = edges.contains(probe.edge);
            QCOMPARE(image.pixelColor(probe.pixel), framed ? kDkShadow : kWindow);
        }
        // Each framed side also takes exactly one pixel of contents margin; contains yields a
        // bool, which becomes 0 or 1.
        const QMargins m = panel.widget.contentsMargins();
        QCOMPARE((QList<int>{m.left(), m.top(), m.right(), m.bottom()}),
                 (QList<int>{edges.contains('L'), edges.contains('T'), edges.contains('R'),
                             edges.contains('B')}));
    }

    // Rings from the outside in: the left and top edges show `outer`, the right and bottom
    // edges `inner`, and the client area begins right after them.
    void framePartsPaintTheirRingsInOrder_data()
    {
        QTest::addColumn<int>("border");
        QTest::addColumn<int>("outerStyle");
        QTest::addColumn<int>("outerDepth");
        QTest::addColumn<int>("spaceOuter");
        QTest::addColumn<int>("spaceInner");
        QTest::addColumn<int>("innerStyle");
        QTest::addColumn<QString>("leftTop");
        QTest::addColumn<QString>("rightBottom");
        using B = TPanelBorderStyle;
        using V = TPanelBevelStyle;
        const auto none = int(V::bvNone);
        QTest::newRow("flat") << int(B::bsAFlat) << none << 1 << 0 << 0 << none << "D"
                              << "D";
        QTest::newRow("lowered") << int(B::bsALowered) << none << 1 << 0 << 0 << none << "SD"
                                 << "HL";
        QTest::newRow("raised") << int(B::bsARaised) << none << 1 << 0 << 0 << none << "LH"
                                << "DS";
        // The round border alone takes six rings, with two face rings between its light and dark
        // pairs.
        QTest::newRow("round") << int(B::bsARound) << none << 1 << 0 << 0 << none << "HLFFSD"
                               << "DSFFHL";
        // Spaces are face-coloured rings on either side of the bevel: one face ring, two highlight
        // rings for depth 2, then three face rings, six pixels in all.
        QTest::newRow("bevel raised 2, spaces 1 and 3")
            << int(B::bsANone) << int(V::bvRaised) << 2 << 1 << 3 << none << "FHHFFF"
            << "FSSFFF";
        QTest::newRow("spaces without a bevel style")
            << int(B::bsANone) << none << 1 << 2 << 1 << none << "FFF"
            << "FFF";
        // A groove of depth 2 takes twice its depth: two shadow rings, then two highlight rings,
        // mirrored on the far edges.
        QTest::newRow("groove 2") << int(B::bsANone) << int(V::bvGroove) << 2 << 0 << 0 << none
                                  << "SSHH"
                                  << "HHSS";
        QTest::newRow("bump") << int(B::bsANone) << int(V::bvBump) << 1 << 0 << 0 << none << "HS"
                              << "SH";
        QTest::newRow("flat highlight")
            << int(B::bsANone) << int(V::bvFlatHiLight) << 1 << 0 << 0 << none << "H"
            << "H";
        QTest::newRow("flat shadow 2")
            << int(B::bsANone) << int(V::bvFlatShadow) << 2 << 0 << 0 << none << "SS"
            << "SS";
        QTest::newRow("flat dark shadow")
            << int(B::bsANone) << int(V::bvFlatDkShadow) << 1 << 0 << 0 << none << "D"
            << "D";
        // The parts nest from the outside in: the flat border, then the lowered outer bevel, then
        // the raised inner bevel, one pixel each.
        QTest::newRow("border, outer bevel, inner bevel")
            << int(B::bsAFlat) << int(V::bvLowered) << 1 << 0 << 0 << int(V::bvRaised) << "DSH"
            << "DHS";
    }
    void framePartsPaintTheirRingsInOrder()
    {
        QFETCH(int, border);
        QFETCH(int, outerStyle);
        QFETCH(int, outerDepth);
        QFETCH(int, spaceOuter);
        QFETCH(int, spaceInner);
        QFETCH(int, innerStyle);
        QFETCH(QString, leftTop);
        QFETCH(QString, rightBottom);
        // The probes run along row 15 and column 20, the middle of the panel, away from the
        // corners where edges meet.
        Panel panel(QSize(40, 30));
        panel.widget.SetBorder({kAllPlainSides, TPanelBorderStyle(border)});
        panel.widget.SetBevelOuter(
            {kAllPlainSides, TPanelBevelStyle(outerStyle), outerDepth, spaceOuter, spaceInner});
        // Rows without an inner bevel pass bvNone here, so it adds no rings.
        panel.widget.SetBevelInner({kAllPlainSides, TPanelBevelStyle(innerStyle), 1, 0, 0});
        const QImage image = panel.Image();
        const int n = int(leftTop.size());
        // The pixel after the last ring must show the window colour, which proves the frame ends
        // exactly there.
        const QString outer = leftTop + 'W', inner = rightBottom + 'W';
        QCOMPARE(Run(image, {0, 15}, {1, 0}, n + 1), outer);
        QCOMPARE(Run(image, {20, 0}, {0, 1}, n + 1), outer);
        QCOMPARE(Run(image, {39, 15}, {-1, 0}, n + 1), inner);
        QCOMPARE(Run(image, {20, 29}, {0, -1}, n + 1), inner);
        // The contents rect shrinks by the ring count on every side, so the frame's painted width
        // and its margins agree.
        QCOMPARE(panel.widget.contentsRect(), QRect(0, 0, 40, 30).adjusted(n, n, -n, -n));
    }

    void childrenAreAlignedInsideTheFrame_data()
    {
        QTest::addColumn<int>("align");
        QTest::addColumn<int>("sides");
        QTest::addColumn<int>("border");
        QTest::addColumn<int>("bevelStyle");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("spaceOuter");
        QTest::addColumn<int>("spaceInner");
        QTest::addColumn<QRect>("child");
        // With top alignment, psAlignOpposite frames only the bottom edge, which leaves a 60x39
        // child.
        QTest::newRow("top-aligned, flat on the opposite side")
            << int(PanelAlign::Top) << int(psAlignOpposite) << int(TPanelBorderStyle::bsAFlat)
            << int(TPanelBevelStyle::bvNone) << 1 << 0 << 0 << QRect(0, 0, 60, 39);
        // Six rings on every side (space 1, depth 2, space 3) give (60 - 12) by (40 - 12) at (6,
        // 6).
        QTest::newRow("raised bevel of depth 2, spaces 1 and 3")
            << int(PanelAlign::None) << int(kAllPlainSides) << int(TPanelBorderStyle::bsANone)
            << int(TPanelBevelStyle::bvRaised) << 2 << 1 << 3 << QRect(6, 6, 48, 28);
        // On a left-aligned panel psAlign frames only the left edge: six rings of round border
        // plus two of a depth-1 groove move the child to x 8.
        QTest::newRow("left-aligned round border and groove on the aligned side")
            << int(PanelAlign::Left) << int(psAlign) << int(TPanelBorderStyle::bsARound)
            << int(TPanelBevelStyle::bvGroove) << 1 << 0 << 0 << QRect(8, 0, 52, 40);
    }
    void childrenAreAlignedInsideTheFrame()
    {
        QFETCH(int, align);
        QFETCH(int, sides);
        QFETCH(int, border);
        QFETCH(int, bevelStyle);
        QFETCH(int, depth);
        QFETCH(int, spaceOuter);
        QFETCH(int, spaceInner);
        QFETCH(QRect, child);
        Panel panel(QSize(60, 40));
        panel.widget.SetAlign(PanelAlign(align));
        panel.widget.SetBorder({TPanelSides(sides), TPanelBorderStyle(border)});
        panel.widget.SetBevelOuter(
            {TPanelSides(sides), TPanelBevelStyle(bevelStyle), depth, spaceOuter, spaceInner});
        // A layout without margins makes the child fill the contents rect, so the child's geometry
        // reports the frame's margins.
        auto *layout = new QVBoxLayout(&panel.widget);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *inside = new QWidget;
        layout->addWidget(inside);
        // The child's geometry is read only after the panel is shown and exposed, when its layout
        // has placed the child.
        panel.widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel.widget));
        QCOMPARE(inside->geometry(), child);
    }

    void gradientRunsInBandsFromTheGradientColourToTheBase()
    {
        for (const bool horizontal : {true, false}) {
            // 512 pixels make 256 bands of two pixels each; going from white to the black base,
            // band k has gray 255 - k.
            Panel panel(horizontal ? QSize(512, 8) : QSize(8, 512));
            panel.widget.SetColor(Qt::black);
            panel.widget.SetWallpaper(Gradient(horizontal, Qt::white));
            const QImage image = panel.Image();
            for (int p = 0; p < 512; ++p) {
                const QPoint pixel = horizontal ? QPoint(p, 4) : QPoint(4, p);
                QCOMPARE(qGray(image.pixel(pixel)), 255 - p / 2);
            }
        }
    }

    // Inside a raised border the area runs from 2 to 514: the bands divide 0..514, rounded, and
    // the first one that reaches into the area begins at its start.
    void gradientBandsInsideAFrame_data()
    {
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("gray");
        // Band k starts at round(k * 514 / 256). Pixel 200 lies in band 99, which covers 199..200,
        // so its gray is 156. Pixel 2 is the start of band 1, gray 254. Band 255 starts at 512, so
        // the last pixel has the black base.
        for (const bool horizontal : {true, false}) {
            const char *name = horizontal ? "horizontal" : "vertical";
            QTest::addRow("%s area start", name) << horizontal << 2 << 254;
            QTest::addRow("%s rounded band edge", name) << horizontal << 200 << 156;
            QTest::addRow("%s area end", name) << horizontal << 513 << 0;
        }
    }
    void gradientBandsInsideAFrame()
    {
        QFETCH(bool, horizontal);
        QFETCH(int, position);
        QFETCH(int, gray);
        // A raised border is two rings, which leaves 512 pixels of area inside the 516.
        Panel panel(horizontal ? QSize(516, 8) : QSize(8, 516));
        panel.widget.SetBorder({kAllPlainSides, TPanelBorderStyle::bsARaised});
        panel.widget.SetColor(Qt::black);
        panel.widget.SetWallpaper(Gradient(horizontal, Qt::white));
        const QPoint pixel = horizontal ? QPoint(position, 4) : QPoint(4, position);
        QCOMPARE(qGray(panel.Image().pixel(pixel)), gray);
    }

    void gradientBandColoursPerComponent_data()
    {
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<int>("band");
        QTest::addColumn<QColor>("color");
        for (const bool horizontal : {true, false}) {
            const char *name = horizontal ? "horizontal" : "vertical";
            // The first band is exactly the gradient colour and the last exactly the base; at band
            // 128 each component has moved about half way: red from 10 to 130, green from 200 to
            // 100, and blue from 30 to 31 of its 31.
            QTest::addRow("%s first", name) << horizontal << 0 << QColor(10, 200, 30);
            QTest::addRow("%s middle", name) << horizontal << 128 << QColor(130, 100, 31);
            QTest::addRow("%s last", name) << horizontal << 255 << QColor(250, 0, 31);
        }
    }
    void gradientBandColoursPerComponent()
    {
        QFETCH(bool, horizontal);
        QFETCH(int, band);
        QFETCH(QColor, color);
        // 256 pixels give one band each, so a band index is also a pixel position.
        Panel panel(horizontal ? QSize(256, 4) : QSize(4, 256));
        panel.widget.SetColor(QColor(250, 0, 31));
        panel.widget.SetWallpaper(Gradient(horizontal, QColor(10, 200, 30)));
        QCOMPARE(panel.Image().pixelColor(horizontal ? QPoint(band, 2) : QPoint(2, band)), color);
    }

    // Beside an unscaled picture the gradient is the same as the one of the whole area.
    void gradientContinuesBesideAPicture()
    {
        for (const bool horizontal : {true, false}) {
            const QSize size = horizontal ? QSize(300, 40) : QSize(40, 300);
            // The two panels are set up the same way; only the second gets a centred picture.
            Panel plain(size), pictured(size);
            for (Panel *panel : {&plain, &pictured}) {
                panel->widget.SetBorder({kAllPlainSides, TPanelBorderStyle::bsARaised});
                // Neither the base nor the gradient colour has blue 255, so a blue component of
                // 255 can only come from the picture.
                panel->widget.SetColor(QColor(0, 0, 90));
                panel->widget.SetWallpaper(Gradient(horizontal, QColor(240, 180, 0)));
            }
            TPanelWallpaper w = pictured.widget.Wallpaper();
            w.Bitmap = CoordinatePicture(100, 20);
            w.Style = TPanelWallpaperStyle::wpCenter;
            pictured.widget.SetWallpaper(w);
            const QImage a = plain.Image(), b = pictured.Image();
            // The renders must differ; if they were equal, the picture was not drawn and the loop
            // below would prove nothing.
            QVERIFY(a != b);
            // Every seventh pixel along the middle line, inside the two-pixel raised border, is
            // compared wherever the picture does not cover it.
            for (int p = 2; p < 298; p += 7) {
                const QPoint beside = horizontal ? QPoint(p, 20) : QPoint(20, p);
                if (qBlue(b.pixel(beside)) != 255) // not on the picture
                    QCOMPARE(b.pixelColor(beside), a.pixelColor(beside));
            }
        }
    }

    // Where a rendered pixel comes from: a picture pixel "x,y" or "plain" (the base colour).
    void wallpaperPlacesThePicture_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QSize>("area"); // inside a one-pixel flat border
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QList<QPoint>>("pixels"); // in the area
        QTest::addColumn<QStringList>("sources");
        using S = TPanelWallpaperStyle;
        // Without a style the picture sits at its own size at the area's top-left.
        QTest::newRow("none: top-left, rest plain")
            << int(S::wpNone) << QSize(30, 20) << QSize(10, 10)
            << QList<QPoint>{{0, 0}, {9, 9}, {10, 5}, {5, 10}}
            << QStringList{"0,0", "9,9", "plain", "plain"};
        // Centring offsets by half the difference: 99 - 100 leaves the picture at x 0 and cuts its
        // column 99; vertically, 20 - 10 gives an offset of 5, so rows 4 and 15 are plain.
        QTest::newRow("centre: larger picture loses its right column")
            << int(S::wpCenter) << QSize(99, 20) << QSize(100, 10)
            << QList<QPoint>{{0, 5}, {98, 14}, {50, 4}, {50, 15}}
            << QStringList{"0,0", "98,9", "plain", "plain"};
        // Of 3 spare pixels one goes to the left and two to the right: area x 98 shows picture x
        // 97, and x 99 and 100 are plain; vertically the offset is 1, so rows 0 and 11 are plain.
        QTest::newRow("centre: odd pixel on the right")
            << int(S::wpCenter) << QSize(101, 13) << QSize(98, 10)
            << QList<QPoint>{{0, 5}, {1, 1}, {98, 10}, {99, 5}, {100, 5}, {5, 0}, {5, 11}}
            << QStringList{"plain", "0,0", "97,9", "plain", "plain", "plain", "plain"};
        // Cropping also splits the excess: 4 extra columns lose 2 on each side, and 5 extra rows
        // lose 2 at the top, so area (19, 9) shows (21, 11).
        QTest::newRow("centre: larger on both axes crops evenly")
            << int(S::wpCenter) << QSize(20, 10) << QSize(24, 15) << QList<QPoint>{{0, 0}, {19, 9}}
            << QStringList{"2,2", "21,11"};
        // Stretching a 2x2 picture over the area gives each quadrant one picture pixel.
        QTest::newRow("stretch: corners of a 2x2 picture")
            << int(S::wpStretch) << QSize(100, 60) << QSize(2, 2)
            << QList<QPoint>{{10, 10}, {90, 10}, {10, 50}, {90, 50}}
            << QStringList{"0,0", "1,0", "0,1", "1,1"};
        // Tiles count from the area inside the border, not from the widget's corner: (14, 22) maps
        // to (4, 2).
        QTest::newRow("tile: from the area's corner")
            << int(S::wpTile) << QSize(50, 30) << QSize(10, 10)
            << QList<QPoint>{{0, 0}, {10, 0}, {14, 22}, {49, 29}}
            << QStringList{"0,0", "0,0", "4,2", "9,9"};
    }
    void wallpaperPlacesThePicture()
    {
        QFETCH(int, style);
        QFETCH(QSize, area);
        QFETCH(QSize, picture);
        QFETCH(QList<QPoint>, pixels);
        QFETCH(QStringList, sources);
        // The two extra pixels hold the one-pixel flat border, and each probe is shifted by (1, 1)
        // to land in the area.
        Panel panel(area + QSize(2, 2));
        panel.widget.SetBorder({kAllPlainSides, TPanelBorderStyle::bsAFlat});
        TPanelWallpaper w;
        w.Bitmap = CoordinatePicture(picture.width(), picture.height());
        w.Style = TPanelWallpaperStyle(style);
        panel.widget.SetWallpaper(w);
        const QImage image = panel.Image();
        for (int i = 0; i < pixels.size(); ++i) {
            const QRgb rgb = image.pixel(pixels[i] + QPoint(1, 1));
            // Picture pixels decode to their coordinates and the window colour reads as plain;
            // anything else becomes '?', so it cannot match.
            const QString source = qBlue(rgb) == 255
                                       ? QStringLiteral("%1,%2").arg(qRed(rgb)).arg(qGreen(rgb))
                                   : QColor(rgb) == kWindow ? QStringLiteral("plain")
                                                            : QStringLiteral("?");
            QCOMPARE(source, sources[i]);
        }
    }

    // The property editor and the component texts reach the settings by property name.
    void settingsAreQtPropertiesWithNamedValues()
    {
        TAdvancedPanel panel;
        const TPanelBevel bevel{psTop | psAlign, TPanelBevelStyle::bvGroove, 3, 1, 2};
        // setProperty returns true only for a declared property, so this checks that BevelOuter is
        // a property that takes a TPanelBevel.
        QVERIFY(panel.setProperty("BevelOuter", QVariant::fromValue(bevel)));
        QCOMPARE(panel.BevelOuter(), bevel);
        QCOMPARE(panel.property("BevelOuter").value<TPanelBevel>().Depth, 3);
        // Bottom alignment turns psAlign into the bottom edge, so the groove frames the top and
        // bottom but neither side.
        QVERIFY(panel.setProperty("Align", QVariant::fromValue(PanelAlign::Bottom)));
        QCOMPARE(panel.contentsMargins(), QMargins(0, 9, 0, 9)); // groove 2 x 3 + spaces 1 + 2
        // valueToKeys joins the names of the set flags with '|'.
        QCOMPARE(QByteArray(QMetaEnum::fromType<TPanelSides>().valueToKeys(int(bevel.Sides))),
                 QByteArray("psTop|psAlign"));
        QCOMPARE(QByteArray(QMetaEnum::fromType<TPanelWallpaperStyle>().valueToKey(
                     int(TPanelWallpaperStyle::wpTile))),
                 QByteArray("wpTile"));
        const QMetaObject &gadget = TPanelWallpaper::staticMetaObject;
        // The wallpaper fields are gadget properties, so they can be found by name.
        QVERIFY(gadget.indexOfProperty("Bitmap_e") >= 0);
        QVERIFY(gadget.indexOfProperty("GradientToColor") >= 0);
    }

    void onPaintDrawsAfterThePanel()
    {
        Panel panel(QSize(20, 20));
        panel.widget.SetBorder({kAllPlainSides, TPanelBorderStyle::bsAFlat});
        TAdvancedPanel *sender = nullptr;
        // The callback receives the panel and the painter used to draw it.
        panel.widget.OnPaint = [&](TAdvancedPanel &s, QPainter &canvas) {
            sender = &s;
            canvas.fillRect(QRect(0, 0, 5, 5), Qt::magenta);
        };
        const QImage image = panel.Image();
        QCOMPARE(sender, &panel.widget);
        // The magenta square covers the border pixel at (0, 0), so the callback drew after the
        // frame; (0, 10) lies outside the square and keeps the flat border.
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::magenta));
        QCOMPARE(image.pixelColor(0, 10), kDkShadow);
    }
};

QTEST_MAIN(AdvancedPanelTest)
#include "advanced_panel_test.moc"
