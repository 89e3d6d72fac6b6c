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

    Answer Ask(MessageKind kind, const std::string &text, Buttons buttons) override;
    std::optional<std::string> ChooseOpenFile(const FileChoice &choice) override;
    std::optional<std::string> ChooseSaveFile(const FileChoice &choice) override;
    void Beep() override { ++m_beeps; }

    // Every message box shown, in order, and the file choices offered.
    const std::vector<Asked> &Questions() const { return m_asked; }
    const std::vector<FileChoice> &FileChoices() const { return m_choices; }
    // Texts of the message boxes shown since the last call, and forgets them.
    std::vector<std::string> TakeTexts();
    int Beeps() const { return m_beeps; }
    // Questions and file choices that found no prepared answer. Unanswered message boxes
    // give the answer that closing the box gives; unanswered file choices are cancelled.
    int Unanswered() const { return m_unanswered; }
    bool AllAnswersUsed() const { return m_answers.empty() && m_files.empty(); }
    void Reset();

private:
    std::deque<Answer> m_answers;
    std::deque<std::optional<std::string>> m_files;
    std::vector<Asked> m_asked;
    std::vector<FileChoice> m_choices;
    std::size_t m_taken = 0;
    int m_beeps = 0;
    int m_unanswered = 0;
};

} // namespace vellum::core
