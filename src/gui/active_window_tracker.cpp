// The recent window list fed by the application's focus changes.
#include "gui/active_window_tracker.h"

#include "gui/save_form.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace vellum::gui {

// The frame is the QObject parent, so the tracker is deleted together with the frame.
ActiveWindowTracker::ActiveWindowTracker(QWidget &frame, QMdiArea &documents)
    : QObject(&frame), m_frame(frame), m_documents(documents)
{
    // A document switch and any focus change both run Update, which returns early when the active
    // window is the same.
    connect(&documents, &QMdiArea::subWindowActivated, this, [this] { Update(); });
    connect(qApp, &QApplication::focusChanged, this, [this] { Update(); });
}

QWidget *ActiveWindowTracker::ActiveForm() const
{
    QWidget *active = QApplication::activeWindow();
    // While the frame or no window is active, the active document stands for it: its content
    // widget, or the subwindow itself when that has none.
    if (!active || active == &m_frame) {
        if (QMdiSubWindow *sub = m_documents.activeSubWindow())
            return sub->widget() ? sub->widget() : sub;
        // With no document active, this is the frame or null.
        return active;
    }
    return active;
}

void ActiveWindowTracker::Update()
{
    QWidget *active = ActiveForm();
    // m_last is a QPointer, so a destroyed window reads as null here instead of leaving a dangling
    // pointer.
    if (active == m_last)
        return;
    m_last = active;
    // A null active window is not pushed to the list, but the callback still runs.
    if (active)
        m_recent.Push(WindowId(active));
    if (OnActiveFormChanged)
        OnActiveFormChanged();
}

} // namespace vellum::gui
