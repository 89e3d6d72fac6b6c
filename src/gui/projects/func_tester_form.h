// TFAlt_FuncTester ("Function tester"): tries the macro or the plug-in function being edited in
// an import/export project on the project's source records, one at a time, and shows the
// variables or the arguments and the result. A view over core::FuncTester.
#pragma once

#include "core/impexp/func_tester.h"
#include "gui/save_form.h"

class QEventLoop;
class QPlainTextEdit;
class QPushButton;

namespace vellum::core {
class Interaction;
}

namespace vellum::gui {

class TFTorzsDBImpExp;

class TFAlt_FuncTester : public TFInh_SaveForm {
    Q_OBJECT
public:
    enum class Mode { Macro, Plugin };

    TFAlt_FuncTester(TFTorzsDBImpExp &project, Mode mode, core::Interaction &interaction);

    // Shows the window modally; it runs as "First" when shown.
    void exec();
    // Moves the project's source and runs again.
    void Run(core::FuncTester::Move move);

    QPlainTextEdit *MemProg() const { return m_program; }
    QPlainTextEdit *MemVars() const { return m_variables; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    TFTorzsDBImpExp &m_project;
    Mode m_mode;
    core::Interaction &m_interaction;
    core::FuncTester m_tester;
    core::FuncTester::Plugin m_plugin;
    QPlainTextEdit *m_program = nullptr;
    QPlainTextEdit *m_variables = nullptr;
    QEventLoop *m_loop = nullptr;
    bool m_shown = false;
};

} // namespace vellum::gui
