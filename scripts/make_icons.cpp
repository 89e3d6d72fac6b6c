// Draws the delivered icon sets: resources/images32_32 (large), resources/images_gr32_32 (their
// disabled forms) and resources/images16_16 (small), one "<index>.png" per image. Build the
// target vellum_make_icons and run it with the resources folder as its argument.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// Every glyph is drawn in a 32 x 32 box: a coloured rounded square with a white figure.
struct Icon {
    // The colour fills the rounded background square; with an alpha of 0, Render draws no square.
    QColor colour;
    // The figure is drawn in 32 x 32 units; Render scales them to the output size.
    std::function<void(QPainter &)> draw;
};

// A white pen with round caps and joins, 2.4 units wide unless a width is given.
QPen Line(qreal width = 2.4)
{
    return QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Draws the shaft and then two 6-unit head strokes from the tip.
void Arrow(QPainter &p, QPointF from, QPointF to)
{
    p.setPen(Line());
    p.drawLine(from, to);
    // l points from the tip back to the tail, so both strokes start at the tip and open 35 degrees
    // either side of the shaft; for (7,12)→(25,12) they end near (20.1, 8.6) and (20.1, 15.4).
    const QLineF l(to, from);
    QLineF a = l;
    a.setLength(6);
    a.setAngle(l.angle() + 35);
    QLineF b = l;
    b.setLength(6);
    b.setAngle(l.angle() - 35);
    p.drawLine(a);
    p.drawLine(b);
}

void Cylinder(QPainter &p, QRectF r)
{
    p.setPen(Line(2));
    p.setBrush(Qt::NoBrush);
    // e is a fifth of the height; for {8,6,16,20}, e is 4, the top ellipse spans y 6–14, the sides
    // span 10–22 and the bottom arc sits in y 18–26.
    const qreal e = r.height() / 5;
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), e * 2));
    p.drawLine(QPointF(r.left(), r.top() + e), QPointF(r.left(), r.bottom() - e));
    p.drawLine(QPointF(r.right(), r.top() + e), QPointF(r.right(), r.bottom() - e));
    // Qt angles are in sixteenths of a degree; starting at 180 and sweeping 180 counter-clockwise
    // gives the lower half.
    p.drawArc(QRectF(r.left(), r.bottom() - 2 * e, r.width(), 2 * e), 180 * 16, 180 * 16);
}

void Page(QPainter &p, QRectF r, int lines)
{
    p.setPen(Line(2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 1.5, 1.5);
    for (int i = 0; i < lines; ++i) {
        // Rule lines start 5 below the top and are 4 apart, inset 3 from each side; for
        // {9,6,14,20} with 4 lines, y is 11, 15, 19 and 23.
        const qreal y = r.top() + 5 + i * 4;
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
    }
}

void Folder(QPainter &p)
{
    p.setPen(Line(2));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(7, 10);
    path.lineTo(13, 10);
    path.lineTo(15, 12);
    path.lineTo(25, 12);
    path.lineTo(25, 23);
    path.lineTo(7, 23);
    // The notch between (13,10) and (15,12) forms the tab, and the line at y 15 marks the front
    // flap.
    path.closeSubpath();
    p.drawPath(path);
    p.drawLine(QPointF(7, 15), QPointF(25, 15));
}

void Gear(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.save();
    p.translate(16, 16);
    // After the translation, each tooth is drawn upward from the centre and the painter then turns
    // 45 degrees, so eight teeth close the circle; restore undoes both the translation and the
    // rotation.
    for (int i = 0; i < 8; ++i) {
        p.drawRoundedRect(QRectF(-2.2, -10.5, 4.4, 6), 1, 1);
        p.rotate(45);
    }
    p.restore();
    p.drawEllipse(QPointF(16, 16), 7.5, 7.5);
    p.setBrush(QColor(0, 0, 0, 0));
    // Clear mode makes the hole fully transparent, cutting through the coloured background square
    // too, and SourceOver is restored afterwards for any later drawing.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawEllipse(QPointF(16, 16), 3, 3);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void Letter(QPainter &p, const QString &text, int size)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(size);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // The text is centred in the whole 32 x 32 box, at the bold pixel size given.
    p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, text);
}

void Floppy(QPainter &p)
{
    p.setPen(Line(2));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(8, 8);
    path.lineTo(21, 8);
    path.lineTo(24, 11);
    path.lineTo(24, 24);
    path.lineTo(8, 24);
    path.closeSubpath();
    p.drawPath(path);
    // The upper rectangle is the shutter at the top edge; the lower one is the label at the
    // bottom.
    p.drawRect(QRectF(11, 8, 8, 5));
    p.drawRect(QRectF(11, 17, 10, 7));
}

// The position in this vector becomes the file number, so reordering entries renames the files.
std::vector<Icon> Icons()
{
    const QColor green(46, 139, 87), orange(214, 118, 34), blue(45, 108, 186), purple(128, 72, 160),
        grey(96, 104, 118), teal(32, 140, 150), red(196, 58, 58), navy(44, 62, 110);
    return {
        // 0 new import/export project: two opposite arrows
        {green,
         [](QPainter &p) {
             Arrow(p, {7, 12}, {25, 12});
             Arrow(p, {25, 21}, {7, 21});
         }},
        // 1 new compare project: two columns with an equals sign
        {orange,
         [](QPainter &p) {
             Page(p, {6, 7, 8, 18}, 3);
             Page(p, {18, 7, 8, 18}, 3);
         }},
        // 2 new listing project: a table
        {blue,
         [](QPainter &p) {
             p.setPen(Line(2));
             p.drawRect(QRectF(7, 8, 18, 16));
             p.drawLine(QPointF(7, 13), QPointF(25, 13));
             p.drawLine(QPointF(7, 18.5), QPointF(25, 18.5));
             p.drawLine(QPointF(14, 8), QPointF(14, 24));
         }},
        // 3 new SDF creator project: a ruler
        {purple,
         [](QPainter &p) {
             p.setPen(Line(2));
             p.drawRect(QRectF(6, 12, 20, 9));
             // Ticks fall at x 9, 12, 15, 18 and 21; odd x ends at 16 (short), even x at 18
             // (long).
             for (int x = 9; x <= 23; x += 3)
                 p.drawLine(QPointF(x, 12), QPointF(x, x % 2 ? 16 : 18));
         }},
        // 4 open project
        {grey, [](QPainter &p) { Folder(p); }},
        // 5 save project
        {grey, [](QPainter &p) { Floppy(p); }},
        // 6 save as
        {grey,
         [](QPainter &p) {
             Floppy(p);
             p.setPen(Qt::NoPen);
             // The yellow dot overlaps the floppy's lower right corner.
             p.setBrush(QColor(255, 210, 80));
             p.drawEllipse(QPointF(24, 24), 4, 4);
         }},
        // 7 preferences
        {navy, [](QPainter &p) { Gear(p); }},
        // 8 exit: an arrow leaving a door
        {red,
         [](QPainter &p) {
             p.setPen(Line(2));
             p.drawLine(QPointF(15, 7), QPointF(8, 7));
             p.drawLine(QPointF(8, 7), QPointF(8, 25));
             p.drawLine(QPointF(8, 25), QPointF(15, 25));
             Arrow(p, {13, 16}, {26, 16});
         }},
        // 9 database info
        {teal,
         [](QPainter &p) {
             Cylinder(p, {8, 6, 16, 20});
         }},
        // 10 SQL manager
        {teal, [](QPainter &p) { Letter(p, QStringLiteral("SQL"), 11); }},
        // 11 report builder
        {blue,
         [](QPainter &p) {
             Page(p, {9, 6, 14, 20}, 4);
         }},
        // 12 barcode selector
        {grey,
         [](QPainter &p) {
             p.setPen(Qt::NoPen);
             p.setBrush(Qt::white);
             // The widths add up to 16, with a gap of 1 after each bar, so the bars run from x 7
             // to 31, the right edge of the background square.
             const qreal widths[] = {2, 1, 3, 1, 2, 1, 1, 3, 2};
             qreal x = 7;
             for (int i = 0; i < 9; ++i) {
                 p.drawRect(QRectF(x, 8, widths[i], 16));
                 x += widths[i] + 1;
             }
         }},
        // 13 file selector
        {orange,
         [](QPainter &p) {
             Folder(p);
             // Folder left the brush empty and the 2-unit pen set, so this is an outlined circle.
             p.drawEllipse(QPointF(21, 19), 3.5, 3.5);
         }},
        // 14 alias replacement: a circle of two arrows
        {green,
         [](QPainter &p) {
             p.setPen(Line(2));
             // Two 150-degree arcs leave gaps at 0–30 and 180–210 degrees; the very short Arrow
             // calls place only heads at the arc ends.
             p.drawArc(QRectF(8, 8, 16, 16), 30 * 16, 150 * 16);
             p.drawArc(QRectF(8, 8, 16, 16), 210 * 16, 150 * 16);
             Arrow(p, {23, 12}, {23.5, 13});
             Arrow(p, {9, 20}, {8.5, 19});
         }},
        // 15 window handle browser: a window
        {navy,
         [](QPainter &p) {
             p.setPen(Line(2));
             p.drawRect(QRectF(7, 8, 18, 16));
             // fillRect ignores the pen and brush and fills the title bar solid white.
             p.fillRect(QRectF(7, 8, 18, 4), Qt::white);
         }},
        // 16 property editor: a pencil
        {purple,
         [](QPainter &p) {
             p.setPen(Line(2));
             p.drawLine(QPointF(9, 23), QPointF(22, 10));
             p.drawLine(QPointF(12, 25), QPointF(25, 12));
             p.drawLine(QPointF(9, 23), QPointF(8, 26));
             p.drawLine(QPointF(8, 26), QPointF(12, 25));
         }},
        // 17 undo
        {grey,
         [](QPainter &p) {
             p.setPen(Line());
             // Starting at -90 and sweeping 180 gives the right half; its bottom end is extended
             // left by the line at y 24, and the top carries the leftward arrow.
             p.drawArc(QRectF(9, 10, 15, 14), -90 * 16, 180 * 16);
             p.drawLine(QPointF(16.5, 24), QPointF(12, 24));
             Arrow(p, {17, 10}, {9, 10});
         }},
        // 18 cut
        {grey,
         [](QPainter &p) {
             p.setPen(Line(2));
             p.drawLine(QPointF(11, 7), QPointF(20, 20));
             p.drawLine(QPointF(21, 7), QPointF(12, 20));
             p.drawEllipse(QPointF(11, 23), 3, 3);
             p.drawEllipse(QPointF(21, 23), 3, 3);
         }},
        // 19 copy
        {grey,
         [](QPainter &p) {
             p.setPen(Line(2));
             p.drawRect(QRectF(7, 7, 12, 14));
             p.drawRect(QRectF(13, 12, 12, 14));
         }},
        // 20 paste
        {grey,
         [](QPainter &p) {
             p.setPen(Line(2));
             p.drawRect(QRectF(8, 8, 16, 18));
             p.fillRect(QRectF(12, 6, 8, 4), Qt::white);
         }},
        // 21 delete
        {red,
         [](QPainter &p) {
             p.setPen(Line(3));
             p.drawLine(QPointF(10, 10), QPointF(22, 22));
             p.drawLine(QPointF(22, 10), QPointF(10, 22));
         }},
        // 22 help
        {blue, [](QPainter &p) { Letter(p, QStringLiteral("?"), 22); }},
        // 23 about
        {blue, [](QPainter &p) { Letter(p, QStringLiteral("i"), 22); }},
        // 24 options page "View": a palette
        {orange,
         [](QPainter &p) {
             p.setPen(Line(2));
             p.drawEllipse(QRectF(7, 7, 18, 18));
             p.setPen(Qt::NoPen);
             p.setBrush(Qt::white);
             for (const QPointF c : {QPointF(12, 13), QPointF(17, 11), QPointF(21, 15)})
                 p.drawEllipse(c, 2, 2);
         }},
        // 25 options page "Directory & user opt"
        {green, [](QPainter &p) { Folder(p); }},
        // 26 options page "System"
        {grey, [](QPainter &p) { Gear(p); }},
        // 27 English
        {navy, [](QPainter &p) { Letter(p, QStringLiteral("EN"), 13); }},
        // 28 Hungarian: the red, white and green stripes
        {QColor(0, 0, 0, 0),
         [](QPainter &p) {
             // Three 6-unit stripes cover y 7–25, and the empty background colour keeps Render
             // from drawing a square behind them.
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(206, 41, 57));
             p.drawRect(QRectF(3, 7, 26, 6));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(3, 13, 26, 6));
             p.setBrush(QColor(71, 112, 80));
             p.drawRect(QRectF(3, 19, 26, 6));
             p.setPen(QPen(QColor(90, 90, 90), 1));
             p.setBrush(Qt::NoBrush);
             // A 1-unit grey frame outlines the stripes against a light background.
             p.drawRect(QRectF(3, 7, 26, 18));
         }},
        // 29 close window
        {grey,
         [](QPainter &p) {
             p.setPen(Line(2));
             p.drawRect(QRectF(7, 7, 18, 18));
             p.drawLine(QPointF(12, 12), QPointF(20, 20));
             p.drawLine(QPointF(20, 12), QPointF(12, 20));
         }},
    };
}

QImage Render(const Icon &icon, int size)
{
    // The image starts fully transparent, so the area outside the rounded square stays clear.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Scaling by size / 32 lets every figure keep its 32-unit coordinates; at 16 the factor is
    // 0.5.
    p.scale(size / 32.0, size / 32.0);
    if (icon.colour.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(icon.colour);
        p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    }
    icon.draw(p);
    return image;
}

// The disabled form: grey, lighter and half transparent.
QImage Disabled(const QImage &source)
{
    // The conversion to straight (non-premultiplied) ARGB lets qGray read unscaled colour and lets
    // the alpha be changed without adjusting the colour.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The grey is mapped into 128–255: a white pixel stays 255, a black one becomes 128,
            // and the alpha is halved, so 255 becomes 127.
            const int grey = 128 + qGray(line[x]) / 2;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) / 2);
        }
    }
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before QFont and text drawing are used in Letter.
    QGuiApplication app(argc, argv);
    // Without an argument, the folder is resolved relative to the working directory.
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources");
    const QDir dir(root);
    for (const char *folder : {"images32_32", "images_gr32_32", "images16_16"})
        dir.mkpath(QString::fromLatin1(folder));
    const auto icons = Icons();
    for (std::size_t i = 0; i < icons.size(); ++i) {
        // Names are zero-padded to two digits; icon 5 becomes "/05.png".
        const QString name = QStringLiteral("/%1.png").arg(i, 2, 10, QLatin1Char('0'));
        // The disabled form is derived from the 32-pixel image only, while the 16-pixel form is
        // drawn afresh from the vector figure rather than scaled down.
        const QImage large = Render(icons[i], 32);
        large.save(dir.filePath(QStringLiteral("images32_32")) + name);
        Disabled(large).save(dir.filePath(QStringLiteral("images_gr32_32")) + name);
        Render(icons[i], 16).save(dir.filePath(QStringLiteral("images16_16")) + name);
    }
    return 0;
}
