// The interaction of the desktop program: message boxes, file dialogs and the login dialog.
#pragma once

#include "core/interaction.h"

#include <QString>

class QWidget;

namespace vellum::gui {

class DialogInteraction : public core::Interaction {
public:
    // Dialogs are centred on the parent's window, or on the active window when it is null.
    explicit DialogInteraction(QWidget *parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget *parent) { m_parent = parent; }

    core::Answer Ask(core::MessageKind kind, const std::string &text,
                     core::Buttons buttons) override;
    std::optional<std::string> ChooseOpenFile(const core::FileChoice &choice) override;
    std::optional<std::string> ChooseSaveFile(const core::FileChoice &choice) override;
    // An input box with the title, the prompt and the proposed text.
    std::optional<std::string> AskText(const std::string &title, const std::string &prompt,
                                       const std::string &proposed) override;
    // The "Database login" dialog.
    std::optional<core::LoginAnswer> AskLogin(const core::LoginRequest &request) override;
    void Beep() override;

private:
    QWidget *Parent() const;
    QWidget *m_parent;
};

// "Text(*.a)|*.a|All files (*.*)|*.*" as a Qt name filter list: "Text(*.a);;All files (*.*)".
QString QtFileFilter(const std::string &filter);

} // namespace vellum::gui
