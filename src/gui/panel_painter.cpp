// Border and bevel rings, spaces, pictures and gradients of panels.
#include "gui/panel_painter.h"

#include "gui/panel_geometry.h"

#include <QPainter>
#include <QRegion>

#include <utility>

namespace vellum::gui::panels {

namespace {

// Reads the five 3D colours from their palette roles once for each paint call.
struct Colors {
    QColor face, highlight, light3D, shadow, dkShadow;
    explicit Colors(const QPalette &p)
        : face(p.color(QPalette::Button)), highlight(p.color(QPalette::Light)),
          light3D(p.color(QPalette::Midlight)), shadow(p.color(QPalette::Dark)),
          dkShadow(p.color(QPalette::Shadow))
    {
    }
};

using RingColors = std::pair<QColor, QColor>; // left and top; right and bottom

// A ring of one pixel on the edges; takes the pixel off the rectangle there.
void Ring(QPainter &painter, QRect &r, Qt::Edges edges, const RingColors &colors)
{
    // An empty rectangle is neither drawn on nor shrunk, so repeated rings stop once the frame has
    // used up the rectangle.
    if (r.isEmpty())
        return;
    // Left and top take the first colour, right and bottom the second. Corner pixels are filled
    // twice, so the top-right and bottom-left corners end up in the second colour.
    if (edges & Qt::LeftEdge)
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), colors.first);
    if (edges & Qt::TopEdge)
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), colors.first);
    if (edges & Qt::RightEdge)
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), colors.second);
    if (edges & Qt::BottomEdge)
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colors.second);
    // Shrinks the rectangle by one pixel on each drawn edge so the next ring lies just inside this
    // one. Example: a 10x10 rectangle at 0,0 with all edges becomes 8x8 at 1,1.
    r.adjust(edges & Qt::LeftEdge ? 1 : 0, edges & Qt::TopEdge ? 1 : 0,
             edges & Qt::RightEdge ? -1 : 0, edges & Qt::BottomEdge ? -1 : 0);
}

// A strip of `width` pixels on the edges (left, top, right, bottom in this order).
void Strip(QPainter &painter, QRect &r, Qt::Edges edges, int width, const QColor &color)
{
    // Each side is cut off before the next side is drawn, so the top strip starts after the left
    // strip instead of covering it. A width of zero or less draws nothing.
    if (width <= 0 || r.isEmpty())
        return;
    if (edges & Qt::LeftEdge) {
        painter.fillRect(QRect(r.left(), r.top(), width, r.height()), color);
        r.setLeft(r.left() + width);
    }
    if (edges & Qt::TopEdge) {
        painter.fillRect(QRect(r.left(), r.top(), r.width(), width), color);
        r.setTop(r.top() + width);
    }
    if (edges & Qt::RightEdge) {
        // QRect::right() is inclusive, so the strip starts at right - width + 1. Example: right 99
        // and width 3 cover x 97..99.
        painter.fillRect(QRect(r.right() - width + 1, r.top(), width, r.height()), color);
        r.setRight(r.right() - width);
    }
    if (edges & Qt::BottomEdge) {
        painter.fillRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width), color);
        r.setBottom(r.bottom() - width);
    }
}

// A count of zero or less draws nothing, and each ring is drawn inside the rectangle left by the
// one before.
void Rings(QPainter &painter, QRect &r, Qt::Edges edges, int count, const RingColors &colors)
{
    for (int i = 0; i < count; ++i)
        Ring(painter, r, edges, colors);
}

// Where no picture lies: a plain colour, or the gradient from GradientToColor to the base.
void PaintPlain(QPainter &painter, const QRect &area, const QColor &base,
                const TPanelWallpaper &wallpaper)
{
    // Bitmap_e set means a plain base-colour fill; cleared means a gradient.
    if (wallpaper.Bitmap_e) {
        painter.fillRect(area, base);
        return;
    }
    // Horizontal runs the gradient along x, otherwise along y. `end` is exclusive: start plus the
    // size.
    const bool horizontal = wallpaper.Horizontal;
    const int start = horizontal ? area.left() : area.top();
    const int end = start + (horizontal ? area.width() : area.height());
    // Band 0 has GradientToColor and band 255 has the base colour.
    for (const GradientBand &band : GradientBands(start, end, wallpaper.GradientToColor, base)) {
        // Bands before the area's start come out empty and are skipped.
        if (band.end <= band.begin)
            continue;
        const QRect r = horizontal
                            ? QRect(band.begin, area.top(), band.end - band.begin, area.height())
                            : QRect(area.left(), band.begin, area.width(), band.end - band.begin);
        painter.fillRect(r, QColor(band.color));
    }
}

// The place of an unscaled picture: at the top-left corner, or centred with the odd pixel of
// the difference on the right or bottom (whether the picture is smaller or larger).
QRect PicturePlace(const QRect &area, const QSize &size, TPanelWallpaperStyle style)
{
    // Any style other than wpCenter is placed at the top-left corner. Integer division truncates
    // toward zero: with an area of 101 and a picture of 100 the offset is 0, so the spare pixel is
    // on the right. With an area of 100 and a picture of 103 the offset is -1, so the picture
    // overhangs 1 on the left and 2 on the right.
    if (style != TPanelWallpaperStyle::wpCenter)
        return QRect(area.topLeft(), size);
    return QRect(area.left() + (area.width() - size.width()) / 2,
                 area.top() + (area.height() - size.height()) / 2, size.width(), size.height());
}

} // namespace

// Nothing is drawn when there are no effective sides. The round style draws two outer rings, two
// rings in the face colour and two inner rings, six pixels in all, which matches BorderWidth.
void PaintBorder(QPainter &painter, QRect &rect, const QPalette &palette,
                 const TPanelBorder &border, PanelAlign align)
{
    const Qt::Edges edges = EffectiveSides(border.Sides, align);
    if (!edges)
        return;
    const Colors c(palette);
    switch (border.Style) {
    case TPanelBorderStyle::bsANone:
        break;
    // Lowered puts the darker colours on the left and top; raised puts them on the right and
    // bottom.
    case TPanelBorderStyle::bsALowered:
        Ring(painter, rect, edges, {c.shadow, c.highlight});
        Ring(painter, rect, edges, {c.dkShadow, c.light3D});
        break;
    case TPanelBorderStyle::bsARaised:
        Ring(painter, rect, edges, {c.light3D, c.dkShadow});
        Ring(painter, rect, edges, {c.highlight, c.shadow});
        break;
    case TPanelBorderStyle::bsARound:
        Ring(painter, rect, edges, {c.highlight, c.dkShadow});
        Ring(painter, rect, edges, {c.light3D, c.shadow});
        Rings(painter, rect, edges, 2, {c.face, c.face});
        Ring(painter, rect, edges, {c.shadow, c.highlight});
        Ring(painter, rect, edges, {c.dkShadow, c.light3D});
        break;
    case TPanelBorderStyle::bsAFlat:
        Ring(painter, rect, edges, {c.dkShadow, c.dkShadow});
        break;
    }
}

// The order is outer space, then rings, then inner space, which matches the sum in BevelWidth. A
// groove is lowered rings followed by raised rings, and a bump is the reverse.
void PaintBevel(QPainter &painter, QRect &rect, const QPalette &palette, const TPanelBevel &bevel,
                PanelAlign align)
{
    const Qt::Edges edges = EffectiveSides(bevel.Sides, align);
    if (!edges)
        return;
    const Colors c(palette);
    const RingColors lowered{c.shadow, c.highlight};
    const RingColors raised{c.highlight, c.shadow};
    const int depth = bevel.Depth;
    Strip(painter, rect, edges, bevel.SpaceOuter, c.face);
    switch (bevel.Style) {
    case TPanelBevelStyle::bvNone:
        break;
    case TPanelBevelStyle::bvLowered:
        Rings(painter, rect, edges, depth, lowered);
        break;
    case TPanelBevelStyle::bvRaised:
        Rings(painter, rect, edges, depth, raised);
        break;
    case TPanelBevelStyle::bvGroove:
        Rings(painter, rect, edges, depth, lowered);
        Rings(painter, rect, edges, depth, raised);
        break;
    case TPanelBevelStyle::bvBump:
        Rings(painter, rect, edges, depth, raised);
        Rings(painter, rect, edges, depth, lowered);
        break;
    case TPanelBevelStyle::bvFlatHiLight:
        Rings(painter, rect, edges, depth, {c.highlight, c.highlight});
        break;
    case TPanelBevelStyle::bvFlatShadow:
        Rings(painter, rect, edges, depth, {c.shadow, c.shadow});
        break;
    case TPanelBevelStyle::bvFlatDkShadow:
        Rings(painter, rect, edges, depth, {c.dkShadow, c.dkShadow});
        break;
    }
    Strip(painter, rect, edges, bevel.SpaceInner, c.face);
}

void PaintWallpaper(QPainter &painter, const QRect &area, const QColor &base,
                    const TPanelWallpaper &wallpaper)
{
    if (area.isEmpty())
        return;
    // The save/restore pair keeps the clip to `area` from leaking to the caller.
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    const QPixmap &picture = wallpaper.Bitmap;
    // With no picture, the whole area gets the plain colour or the gradient.
    if (picture.isNull()) {
        PaintPlain(painter, area, base, wallpaper);
    } else {
        switch (wallpaper.Style) {
        case TPanelWallpaperStyle::wpStretch:
            painter.drawPixmap(area, picture);
            break;
        case TPanelWallpaperStyle::wpTile:
            painter.drawTiledPixmap(area, picture);
            break;
        case TPanelWallpaperStyle::wpNone:
        case TPanelWallpaperStyle::wpCenter: {
            // Dividing by the device pixel ratio gives the picture's logical size, which is the
            // size it is drawn at.
            const QRect place =
                PicturePlace(area, picture.size() / picture.devicePixelRatio(), wallpaper.Style);
            // Only the part of the area outside the picture gets the plain fill, under a nested
            // clip. The picture is then drawn on top, and any part of it outside `area` is cut by
            // the outer clip.
            const QRegion uncovered = QRegion(area).subtracted(place);
            if (!uncovered.isEmpty()) {
                painter.save();
                painter.setClipRegion(uncovered, Qt::IntersectClip);
                PaintPlain(painter, area, base, wallpaper);
                painter.restore();
            }
            painter.drawPixmap(place.topLeft(), picture);
            break;
        }
        }
    }
    painter.restore();
}

} // namespace vellum::gui::panels
