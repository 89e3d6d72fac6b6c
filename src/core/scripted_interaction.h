// An interaction that answers from a script of prepared answers and records every question;
// used by tests and by unattended runs.
#pragma once

#include "core/interaction.h"

#include <deque>
#include <vector>

namespace vellum::core {

class ScriptedInteraction : public Interaction {
public:
    struct Asked {
        MessageKind kind;
        std::string text;
        Buttons buttons;
    };

    // Queues the answer to the next message box.
    void PushAnswer(Answer answer) { m_answers.push_back(answer); }
    // Queues the result of the next file choice (nothing = cancelled).
    void PushFile(std::optional<std::string> file) { m_files.push_back(std::move(file)); }

    // Queues the answer to the next input box (nothing = cancelled).
    void PushText(std::optional<std::string> text) { m_texts.push_back(std::move(text)); }
    // Queues the answer to the next login dialog (nothing = cancelled).
    void PushLogin(std::optional<LoginAnswer> login) { m_logins.push_back(std::move(login)); }

    Answer Ask(MessageKind kind, const std::string &text, Buttons buttons) override;
    std::optional<std::string> ChooseOpenFile(const FileChoice &choice) override;
    std::optional<std::string> ChooseSaveFile(const FileChoice &choice) override;
    std::optional<std::string> AskText(const std::string &title, const std::string &prompt,
                                       const std::string &proposed) override;
    std::optional<LoginAnswer> AskLogin(const LoginRequest &request) override;
    void Beep() override { ++m_beeps; }
    // The input boxes shown (title and prompt), in order.
    const std::vector<std::pair<std::string, std::string>> &TextRequests() const
    {
        return m_textRequests;
    }
    // The login dialogs shown, in order.
    const std::vector<LoginRequest> &LoginRequests() const { return m_loginRequests; }

    // Every message box shown, in order, and the file choices offered.
    const std::vector<Asked> &Questions() const { return m_asked; }
    const std::vector<FileChoice> &FileChoices() const { return m_choices; }
    // Texts of the message boxes shown since the last call, and forgets them.
    std::vector<std::string> TakeTexts();
    int Beeps() const { return m_beeps; }
    // Questions and file choices that found no prepared answer. Unanswered message boxes
    // give the answer that closing the box gives; unanswered file choices are cancelled.
    int Unanswered() const { return m_unanswered; }
    bool AllAnswersUsed() const
    {
        return m_answers.empty() && m_files.empty() && m_logins.empty() && m_texts.empty();
    }
    void Reset();

private:
    std::deque<Answer> m_answers;
    std::deque<std::optional<std::string>> m_files;
    std::deque<std::optional<LoginAnswer>> m_logins;
    std::deque<std::optional<std::string>> m_texts;
    std::vector<LoginRequest> m_loginRequests;
    std::vector<std::pair<std::string, std::string>> m_textRequests;
    std::vector<Asked> m_asked;
    std::vector<FileChoice> m_choices;
    std::size_t m_taken = 0;
    int m_beeps = 0;
    int m_unanswered = 0;
};

} // namespace vellum::core
