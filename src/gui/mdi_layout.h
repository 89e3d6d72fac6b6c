// Placing the document windows of a frame: the cascade, and keeping a new window inside the
// visible part of the frame.
#pragma once

class QMdiArea;
class QMdiSubWindow;

namespace vellum::gui {

// Lays the windows that are not minimised over each other, each offset by a title bar from
// the one below it, all of one workable size (two thirds of the frame, at least their
// minimum size, at most the frame) and inside the frame; when the offsets reach the frame's
// edge they start again from its top left corner. The active window stays on top.
void CascadeSubWindows(QMdiArea &area);

// Moves (and, when larger than the frame, shrinks) a window so that it lies inside the frame.
// Nothing happens while the frame is not shown, as it has no size of its own yet.
void KeepInsideArea(QMdiArea &area, QMdiSubWindow &window);

} // namespace vellum::gui
