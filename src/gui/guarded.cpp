// Commands under the application's error handler.
#include "gui/guarded.h"

#include <QEventLoop>
#include <QWidget>

#include <QApplication>

namespace vellum::gui {

bool RunGuarded(core::Interaction &interaction, const std::function<void()> &command)
{
    try {
        command();
        return true;
    } catch (...) {
        // Any exception type goes to ReportException, and false tells the caller that the command
        // did not finish.
        core::ReportException(interaction, std::current_exception());
        return false;
    }
}

WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

void ExecWindowModal(QWidget &window, QEventLoop *&loop)
{
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    window.raise();
    window.activateWindow();
    QEventLoop running;
    // loop points at the local loop only while exec runs, and is reset to null before the loop
    // goes out of scope.
    loop = &running;
    running.exec(QEventLoop::DialogExec);
    loop = nullptr;
    window.setWindowModality(Qt::NonModal);
}

} // namespace vellum::gui
