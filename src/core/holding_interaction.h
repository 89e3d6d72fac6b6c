// An interaction that can hold back its plain messages for a while: during start-up, error,
// warning and information boxes wait until the main window is up instead of showing over the
// splash window. Questions, file choices and logins need an answer and always go through.
#pragma once

#include "core/interaction.h"

#include <vector>

namespace vellum::core {

class HoldingInteraction : public Interaction {
public:
    explicit HoldingInteraction(Interaction &target) : m_target(target) {}

    // From now on, messages with only an OK button are kept (and answered OK).
    void Hold() { m_holding = true; }
    // Shows the kept messages in the order they came, and passes later ones straight on.
    void Release();
    bool Holding() const { return m_holding; }

    Answer Ask(MessageKind kind, const std::string &text, Buttons buttons) override;
    std::optional<std::string> ChooseOpenFile(const FileChoice &choice) override
    {
        return m_target.ChooseOpenFile(choice);
    }
    std::optional<std::string> ChooseSaveFile(const FileChoice &choice) override
    {
        return m_target.ChooseSaveFile(choice);
    }
    std::optional<std::string> AskText(const std::string &title, const std::string &prompt,
                                       const std::string &proposed) override
    {
        return m_target.AskText(title, prompt, proposed);
    }
    std::optional<LoginAnswer> AskLogin(const LoginRequest &request) override
    {
        return m_target.AskLogin(request);
    }
    void Beep() override { m_target.Beep(); }

private:
    struct Held {
        MessageKind kind;
        std::string text;
    };
    Interaction &m_target;
    bool m_holding = false;
    std::vector<Held> m_held;
};

} // namespace vellum::core
