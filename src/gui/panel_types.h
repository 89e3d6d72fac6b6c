// The stored settings of panels and scrollers: which sides a border or bevel is drawn on, the
// border and bevel styles, and the wallpaper (picture, placement, plain colour or gradient).
#pragma once

#include <QColor>
#include <QFlags>
#include <QMetaType>
#include <QObject>
#include <QPixmap>

namespace vellum::gui::panels {

Q_NAMESPACE

// One side flag; a set of them says where a border or bevel is drawn. The plain sides are
// always included; the others are turned into plain sides by the panel's alignment.
enum TPanelSide {
    psLeft = 1 << 0,
    psRight = 1 << 1,
    psTop = 1 << 2,
    psBottom = 1 << 3,
    psAlign = 1 << 4,
    psAlignOpposite = 1 << 5,
    psNonAlignFirst = 1 << 6,
    psNonAlignLast = 1 << 7,
    psNonAlignPrev = 1 << 8,
    psNonAlignNext = 1 << 9
};
Q_DECLARE_FLAGS(TPanelSides, TPanelSide)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPanelSides)
Q_FLAG_NS(TPanelSides)

// Where a panel is docked in its parent.
enum class PanelAlign { None, Top, Bottom, Left, Right, Client };
Q_ENUM_NS(PanelAlign)

enum class TPanelBorderStyle { bsANone, bsALowered, bsARaised, bsARound, bsAFlat };
Q_ENUM_NS(TPanelBorderStyle)

enum class TPanelBevelStyle {
    bvNone,
    bvLowered,
    bvRaised,
    bvGroove,
    bvBump,
    bvFlatHiLight,
    bvFlatShadow,
    bvFlatDkShadow
};
Q_ENUM_NS(TPanelBevelStyle)

enum class TPanelWallpaperStyle { wpNone, wpCenter, wpStretch, wpTile };
Q_ENUM_NS(TPanelWallpaperStyle)

constexpr TPanelSides kAllPlainSides = psLeft | psRight | psTop | psBottom;

struct TPanelBorder {
    Q_GADGET
    Q_PROPERTY(vellum::gui::panels::TPanelSides Sides MEMBER Sides)
    Q_PROPERTY(vellum::gui::panels::TPanelBorderStyle Style MEMBER Style)
public:
    TPanelSides Sides = kAllPlainSides;
    TPanelBorderStyle Style = TPanelBorderStyle::bsANone;
    bool operator==(const TPanelBorder &) const = default;
};

struct TPanelBevel {
    Q_GADGET
    Q_PROPERTY(vellum::gui::panels::TPanelSides Sides MEMBER Sides)
    Q_PROPERTY(vellum::gui::panels::TPanelBevelStyle Style MEMBER Style)
    Q_PROPERTY(int Depth MEMBER Depth)
    Q_PROPERTY(int SpaceOuter MEMBER SpaceOuter)
    Q_PROPERTY(int SpaceInner MEMBER SpaceInner)
public:
    TPanelSides Sides = kAllPlainSides;
    TPanelBevelStyle Style = TPanelBevelStyle::bvNone;
    int Depth = 1;      // 1 or more
    int SpaceOuter = 0; // 0 or more
    int SpaceInner = 0; // 0 or more
    bool operator==(const TPanelBevel &) const = default;
};

struct TPanelWallpaper {
    Q_GADGET
    // QPixmap has no inequality, so the picture is a property through functions.
    Q_PROPERTY(QPixmap Bitmap READ GetBitmap WRITE SetBitmap)
    Q_PROPERTY(vellum::gui::panels::TPanelWallpaperStyle Style MEMBER Style)
    Q_PROPERTY(bool Bitmap_e MEMBER Bitmap_e)
    Q_PROPERTY(bool Horizontal MEMBER Horizontal)
    Q_PROPERTY(QColor GradientToColor MEMBER GradientToColor)
public:
    QPixmap Bitmap; // none when null
    TPanelWallpaperStyle Style = TPanelWallpaperStyle::wpNone;
    bool Bitmap_e = true; // plain colour (rather than a gradient) where no picture lies
    bool Horizontal = false;
    QColor GradientToColor = Qt::white;
    QPixmap GetBitmap() const { return Bitmap; }
    void SetBitmap(const QPixmap &bitmap) { Bitmap = bitmap; }
    bool operator==(const TPanelWallpaper &other) const
    {
        return Bitmap.cacheKey() == other.Bitmap.cacheKey() && Style == other.Style &&
               Bitmap_e == other.Bitmap_e && Horizontal == other.Horizontal &&
               GradientToColor == other.GradientToColor;
    }
};

} // namespace vellum::gui::panels
