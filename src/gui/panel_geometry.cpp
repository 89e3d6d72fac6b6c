// Effective sides, frame widths and gradient bands of panels.
#include "gui/panel_geometry.h"

#include <algorithm>
#include <cmath>

namespace vellum::gui::panels {

namespace {

constexpr Qt::Edges kNone = {};
constexpr Qt::Edges kAll = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
constexpr Qt::Edges L = Qt::LeftEdge, R = Qt::RightEdge, T = Qt::TopEdge, B = Qt::BottomEdge;

// Each row turns one non-plain side flag into the plain edges it stands for, with one column per
// alignment in the order that AlignColumn returns.
struct SideRule {
    TPanelSide flag;
    // By alignment: top, bottom, left, right, client, none.
    Qt::Edges edges[6];
};

// Example: psNonAlignPrev gives B on a Left panel (column 2) and L on a Top panel (column 0). For
// Client and None, only psAlign and psAlignOpposite add edges: psAlign gives all four for Client,
// and psAlignOpposite gives all four for None.
constexpr SideRule kRules[] = {
    {psAlign, {T, B, L, R, kAll, kNone}},          {psAlignOpposite, {B, T, R, L, kNone, kAll}},
    {psNonAlignFirst, {L, L, T, T, kNone, kNone}}, {psNonAlignLast, {R, R, B, B, kNone, kNone}},
    {psNonAlignPrev, {L, R, B, T, kNone, kNone}},  {psNonAlignNext, {R, L, T, B, kNone, kNone}},
};

// Gives the column of SideRule::edges for an alignment; None and any value outside the enum fall
// through to column 5.
int AlignColumn(PanelAlign align)
{
    switch (align) {
    case PanelAlign::Top:
        return 0;
    case PanelAlign::Bottom:
        return 1;
    case PanelAlign::Left:
        return 2;
    case PanelAlign::Right:
        return 3;
    case PanelAlign::Client:
        return 4;
    case PanelAlign::None:
        break;
    }
    return 5;
}

// std::lround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
int Round(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

// Plain flags are copied straight across, and each rule flag in `sides` ORs in its column's edges,
// so overlapping flags merge. Example: psAlign|psLeft on a Bottom panel gives Left|Bottom.
Qt::Edges EffectiveSides(TPanelSides sides, PanelAlign align)
{
    Qt::Edges edges;
    if (sides & psLeft)
        edges |= Qt::LeftEdge;
    if (sides & psRight)
        edges |= Qt::RightEdge;
    if (sides & psTop)
        edges |= Qt::TopEdge;
    if (sides & psBottom)
        edges |= Qt::BottomEdge;
    const int column = AlignColumn(align);
    for (const SideRule &rule : kRules)
        if (sides & rule.flag)
            edges |= rule.edges[column];
    return edges;
}

int BorderWidth(TPanelBorderStyle style)
{
    switch (style) {
    case TPanelBorderStyle::bsAFlat:
        return 1;
    case TPanelBorderStyle::bsALowered:
    case TPanelBorderStyle::bsARaised:
        return 2;
    case TPanelBorderStyle::bsARound:
        return 6;
    case TPanelBorderStyle::bsANone:
        break;
    }
    return 0;
}

// A negative depth or space counts as 0, so the width is never negative. Example: a groove of
// depth 2 with SpaceOuter 1 gives 4 + 1 = 5.
int BevelWidth(const TPanelBevel &bevel)
{
    int rings = 0;
    switch (bevel.Style) {
    case TPanelBevelStyle::bvNone:
        break;
    case TPanelBevelStyle::bvGroove:
    case TPanelBevelStyle::bvBump:
        rings = 2 * bevel.Depth;
        break;
    default:
        rings = bevel.Depth;
        break;
    }
    return std::max(rings, 0) + std::max(bevel.SpaceOuter, 0) + std::max(bevel.SpaceInner, 0);
}

QMargins FrameMargins(const TPanelBorder &border, const TPanelBevel &bevelOuter,
                      const TPanelBevel &bevelInner, PanelAlign align)
{
    QMargins margins;
    // Each part adds its width only on its own effective sides, and the sums stack. Example: a
    // raised border (2) plus a lowered outer bevel of depth 1 on all sides gives 3 on every side.
    const auto add = [&](TPanelSides sides, int width) {
        const Qt::Edges edges = EffectiveSides(sides, align);
        margins += QMargins(edges & Qt::LeftEdge ? width : 0, edges & Qt::TopEdge ? width : 0,
                            edges & Qt::RightEdge ? width : 0, edges & Qt::BottomEdge ? width : 0);
    };
    add(border.Sides, BorderWidth(border.Style));
    add(bevelOuter.Sides, BevelWidth(bevelOuter));
    add(bevelInner.Sides, BevelWidth(bevelInner));
    return margins;
}

std::array<GradientBand, kGradientBands> GradientBands(int start, int end, QColor from, QColor to)
{
    std::array<GradientBand, kGradientBands> bands;
    // Channel i moves i/255 of the way from a to b, so band 0 has exactly `from` and band 255 has
    // exactly `to`; for a = 0, b = 255, i = 128 the result is 128.
    const auto component = [](int a, int b, int i) { return a + Round((b - a) * i / 255.0); };
    for (int i = 0; i < kGradientBands; ++i) {
        GradientBand &band = bands[i];
        // The bounds are i*end/256 rounded, so the bands divide 0..end rather than start..end.
        // Bands wholly before `start` are clamped to begin == end == start and so are empty.
        // Example: with end 512, band 3 covers 6..8.
        band.begin = std::max(Round(static_cast<double>(i) * end / kGradientBands), start);
        band.end = std::max(Round(static_cast<double>(i + 1) * end / kGradientBands), start);
        band.color =
            qRgb(component(from.red(), to.red(), i), component(from.green(), to.green(), i),
                 component(from.blue(), to.blue(), i));
    }
    return bands;
}

} // namespace vellum::gui::panels
