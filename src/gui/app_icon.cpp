// A "V" on a rounded blue page.
#include "gui/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vellum::gui {

QIcon AppIcon()
{
    // The function-local static draws the icon once, on the first call, and returns the same icon
    // afterwards; the language makes this initialisation thread-safe.
    static const QIcon icon = [] {
        QIcon result;
        // One pixmap per size lets QIcon pick the nearest size instead of scaling a single image.
        for (int size : {16, 24, 32, 48, 64}) {
            QPixmap pm(size, size);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            const qreal s = size;
            QLinearGradient bg(0, 0, 0, s);
            bg.setColorAt(0, QColor(70, 110, 170));
            bg.setColorAt(1, QColor(28, 48, 84));
            p.setPen(Qt::NoPen);
            p.setBrush(bg);
            // The half-pixel inset keeps the antialiased edge inside the pixmap; the corner radius
            // is a sixth of the size.
            p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s / 6, s / 6);
            QPainterPath v;
            v.moveTo(s * 0.22, s * 0.22);
            v.lineTo(s * 0.5, s * 0.80);
            v.lineTo(s * 0.78, s * 0.22);
            // The V is stroked with round caps and joins, at a ninth of the size but never thinner
            // than 1.5.
            p.setPen(QPen(QColor(245, 240, 220), std::max(1.5, s / 9), Qt::SolidLine, Qt::RoundCap,
                          Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(v);
            // Painting must end before the pixmap is handed to the icon.
            p.end();
            result.addPixmap(pm);
        }
        return result;
    }();
    return icon;
}

QIcon LetterIcon(QChar letter, const QColor &colour)
{
    // Unlike AppIcon, this is not cached, so each call draws new pixmaps.
    QIcon result;
    for (int size : {16, 24, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = size;
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(QColor(252, 252, 248));
        p.drawRoundedRect(QRectF(s * 0.12, 0.5, s * 0.76, s - 1), s / 10, s / 10);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // The coloured band fills the page from 45% of its height down, and the letter is centred
        // in that band.
        p.drawRoundedRect(QRectF(s * 0.12, s * 0.45, s * 0.76, s * 0.5), s / 10, s / 10);
        QFont f;
        // The letter's height is 42% of the icon, so 6 px at size 16 and 13 px at size 32.
        f.setPixelSize(int(s * 0.42));
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, s * 0.45, s, s * 0.5), Qt::AlignCenter, QString(letter));
        p.end();
        result.addPixmap(pm);
    }
    return result;
}

} // namespace vellum::gui
