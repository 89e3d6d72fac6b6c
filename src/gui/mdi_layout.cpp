/*
 * Places the document windows of a QMdiArea in its viewport's coordinates. CascadeSubWindows
 * stacks the shown, non-minimised windows at title-bar offsets and keeps the active one on top.
 * KeepInsideArea moves and shrinks one window until it fits. The two functions share no state.
 */
#include "gui/mdi_layout.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

#include <algorithm>

namespace vellum::gui {

void CascadeSubWindows(QMdiArea &area)
{
    QList<QMdiSubWindow *> windows;
    // StackingOrder lists the bottom window first, so raising each one in turn keeps the existing
    // stacking, and the lowest window gets offset zero.
    for (QMdiSubWindow *sub : area.subWindowList(QMdiArea::StackingOrder))
        if (!sub->isMinimized() && !sub->isHidden())
            windows << sub;
    if (windows.isEmpty())
        return;
    QMdiSubWindow *active = area.activeSubWindow();
    const QRect frame = area.viewport()->rect();
    QSize size = frame.size() * 2 / 3;
    for (QMdiSubWindow *sub : windows)
        size = size.expandedTo(sub->minimumSizeHint()).expandedTo(sub->minimumSize());
    size = size.boundedTo(frame.size());
    const int step =
        std::max(16, area.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows[0]));
    // Example: viewport 900x600, size 600x400 and step 20 give room min(300,200)=200 and places
    // 11. The twelfth window wraps back to offset 0. The size is bounded to the frame, so room is
    // never negative.
    const int room = std::min(frame.width() - size.width(), frame.height() - size.height());
    const int places = std::max(1, room / step + 1);
    for (int i = 0; i < windows.size(); ++i) {
        QMdiSubWindow *sub = windows[i];
        // A maximised window must be restored first, or setGeometry has no lasting effect.
        if (sub->isMaximized())
            sub->showNormal();
        const int offset = step * (i % places);
        sub->setGeometry(QRect(QPoint(offset, offset), size));
        sub->raise();
    }
    if (active) {
        active->raise();
        area.setActiveSubWindow(active);
    }
}

void KeepInsideArea(QMdiArea &area, QMdiSubWindow &window)
{
    if (!area.isVisible())
        return;
    const QRect frame = area.viewport()->rect();
    QRect place = window.geometry();
    // The size is bounded first so that the clamp's upper limit, frame minus width, is never below
    // zero.
    place.setSize(place.size().boundedTo(frame.size()));
    place.moveLeft(std::clamp(place.left(), 0, frame.width() - place.width()));
    place.moveTop(std::clamp(place.top(), 0, frame.height() - place.height()));
    window.setGeometry(place);
}

} // namespace vellum::gui
