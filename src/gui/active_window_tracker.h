// Follows the window that the user works in: keeps the ids of the five most recently activated
// windows and tells its owner on every change of the active window.
#pragma once

#include "core/shell/recent_windows.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QMdiArea;
class QWidget;

namespace vellum::gui {

class ActiveWindowTracker : public QObject {
    Q_OBJECT
public:
    // The active window is the active document window while the frame (or no window) is
    // active, else the active top-level window.
    ActiveWindowTracker(QWidget &frame, QMdiArea &documents);

    const core::RecentWindowList &RecentWindows() const { return m_recent; }
    QWidget *ActiveForm() const;

    // Called on every change of the active window, after the list was updated.
    std::function<void()> OnActiveFormChanged;

    // Looks at the active window again; runs by itself on focus and document changes.
    void Update();

private:
    QWidget &m_frame;
    QMdiArea &m_documents;
    QPointer<QWidget> m_last;
    core::RecentWindowList m_recent;
};

} // namespace vellum::gui
