// The desktop program's application object: every error that escapes an event handler goes
// to the application's error handler (beep and error box; a cancel shows nothing).
#pragma once

#include "core/interaction.h"

#include <QApplication>

namespace vellum::gui {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    // Where errors are shown; until it is set they go to stderr.
    void SetInteraction(core::Interaction *interaction) { m_interaction = interaction; }

    bool notify(QObject *receiver, QEvent *event) override;

private:
    core::Interaction *m_interaction = nullptr;
};

} // namespace vellum::gui
