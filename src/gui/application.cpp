// Errors escaping event handlers reach the application's error handler.
#include "gui/application.h"

#include <cstdio>

namespace vellum::gui {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Vellum"));
    setApplicationDisplayName(QStringLiteral("Vellum"));
    setApplicationVersion(QStringLiteral(VELLUM_VERSION));
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        // Any exception thrown while an event is delivered is caught here, so it never leaves the
        // event loop.
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (m_interaction) {
            core::ReportException(*m_interaction, std::current_exception());
        } else {
            try {
                // Rethrowing inside a nested try recovers the type: a std::exception prints its
                // what(), and anything else prints a fixed text.
                throw;
            } catch (const std::exception &e) {
                std::fprintf(stderr, "vellum: %s\n", e.what());
            } catch (...) {
                std::fprintf(stderr, "vellum: unknown error\n");
            }
        }
        // The event counts as not handled.
        return false;
    }
}

} // namespace vellum::gui
