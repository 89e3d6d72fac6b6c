// The function tester window.
#include "gui/projects/func_tester_form.h"

#include "core/interaction.h"
#include "gui/guarded.h"
#include "gui/projects/torzs_db_impexp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextBlock>
#include <QVBoxLayout>

namespace vellum::gui {

namespace {
// Both text panes use this: read-only, no wrapping, and the system fixed-pitch font so program
// text and variable listings keep their columns.
QPlainTextEdit *Memo(const char *name)
{
    auto *memo = new QPlainTextEdit;
    memo->setObjectName(QString::fromLatin1(name));
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return memo;
}
} // namespace

// m_tester is bound to the project's source and destination datasets here. The panes stay empty
// until the first show, which fills the program pane and makes the first run.
TFAlt_FuncTester::TFAlt_FuncTester(TFTorzsDBImpExp &project, Mode mode,
                                   core::Interaction &interaction)
    : TFInh_SaveForm(&project, Qt::Dialog), m_project(project), m_mode(mode),
      m_interaction(interaction), m_tester(project.SourceDataset(), project.DestinationDataset())
{
    setObjectName(QStringLiteral("FAlt_FuncTester"));
    setWindowTitle(QStringLiteral("Function tester"));
    m_program = Memo("MemProg");
    m_variables = Memo("MemVars");
    auto *programLabel = new QLabel(QStringLiteral("Program:"));
    programLabel->setObjectName(QStringLiteral("LabProg"));
    auto *variablesLabel = new QLabel(QStringLiteral("Variables:"));
    variablesLabel->setObjectName(QStringLiteral("LabVars"));

    auto *split = new QSplitter(Qt::Vertical, this);
    auto *top = new QWidget;
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(programLabel);
    topLayout->addWidget(m_program);
    auto *bottom = new QWidget;
    auto *bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addWidget(variablesLabel);
    bottomLayout->addWidget(m_variables);
    split->addWidget(top);
    split->addWidget(bottom);
    // The variables pane gets the larger share of the extra height when the window grows.
    split->setStretchFactor(1, 2);

    auto *buttons = new QHBoxLayout;
    using Move = core::FuncTester::Move;
    const struct {
        const char *name;
        const char *caption;
        Move move;
    } moves[] = {{"BtnFirst", "First", Move::First},
                 {"BtnPrior", "Prior", Move::Prior},
                 {"BtnNext", "Next", Move::Next},
                 {"BtnLast", "Last", Move::Last}};
    for (const auto &m : moves) {
        auto *button = new QPushButton(QString::fromLatin1(m.caption));
        button->setObjectName(QString::fromLatin1(m.name));
        // The move is copied out of the entry because m refers into a local array that is gone
        // once the constructor returns, while the lambda lives as long as the button.
        const Move move = m.move;
        connect(button, &QPushButton::clicked, this, [this, move] { Run(move); });
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("BtnClose"));
    // Closing goes through closeEvent, which also ends the modal wait of exec().
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    resize(560, 480);
}

void TFAlt_FuncTester::exec()
{
    // The wait ends when closeEvent quits m_loop.
    ExecWindowModal(*this, m_loop);
}

void TFAlt_FuncTester::closeEvent(QCloseEvent *event)
{
    TFInh_SaveForm::closeEvent(event);
    // The null check covers a window closed while no loop is set.
    if (m_loop != nullptr)
        m_loop->quit();
}

void TFAlt_FuncTester::showEvent(QShowEvent *event)
{
    TFInh_SaveForm::showEvent(event);
    ApplyLookOnce();
    // The program pane is filled only on the first show. Later shows keep the text and results the
    // user already has.
    if (m_shown)
        return;
    m_shown = true;
    m_program->clear();
    if (m_mode == Mode::Macro) {
        m_program->setPlainText(m_project.MemParse()->toPlainText());
    } else {
        m_plugin.file = m_project.EditDllname()->text().toStdString();
        m_plugin.function = m_project.CBDLLfuncname()->currentText().toStdString();
        QString text = QStringLiteral("DLL name:=") + m_project.EditDllname()->text() +
                       QStringLiteral("\nDLL function name:=") +
                       m_project.CBDLLfuncname()->currentText();
        // sourceField is set only when the assign-to-field box is ticked; otherwise it keeps its
        // default value.
        if (m_project.ChBoxAssToFld()->isChecked()) {
            m_plugin.sourceField = m_project.CBDLLtoAssFld()->currentText().toStdString();
            text +=
                QStringLiteral("\nSource field name:=") + m_project.CBDLLtoAssFld()->currentText();
        }
        m_program->setPlainText(text);
    }
    Run(core::FuncTester::Move::First);
}

void TFAlt_FuncTester::Run(core::FuncTester::Move move)
{
    // The pane is cleared before the run, so output from the previous record never stays beside a
    // failed run.
    m_variables->clear();
    RunGuarded(m_interaction, [&] {
        WaitCursor wait;
        // Plugin runs report no error position; the returned text goes straight to the pane.
        if (m_mode == Mode::Plugin) {
            m_variables->setPlainText(QString::fromStdString(m_tester.RunPlugin(m_plugin, move)));
            return;
        }
        // The macro runs as the program pane holds it. The variables are shown even when the run
        // failed, before the error message.
        const std::string variables =
            m_tester.RunMacro(m_program->toPlainText().toStdString(), move);
        m_variables->setPlainText(QString::fromStdString(variables));
        if (!m_tester.Failed())
            return;
        m_interaction.ShowMessage(m_tester.ErrorText());
        m_program->setFocus();
        QTextCursor cursor = m_program->textCursor();
        // Puts the cursor one before ErrorPosition and keeps it inside the text. A position of 5
        // gives offset 4, a position of 0 gives 0, and a position past the end gives the text's
        // length.
        cursor.setPosition(std::clamp(m_tester.ErrorPosition() - 1, 0,
                                      static_cast<int>(m_program->toPlainText().size())));
        m_program->setTextCursor(cursor);
    });
}

} // namespace vellum::gui
