// Scripted answers for tests and unattended runs.
#include "core/scripted_interaction.h"

namespace vellum::core {

Answer ScriptedInteraction::Ask(MessageKind kind, const std::string &text, Buttons buttons)
{
    // Each question is recorded before it is answered, so Questions and TakeTexts also list plain
    // messages and unanswered ones.
    m_asked.push_back({kind, text, buttons});
    // Ok-only boxes never take a queued answer, so PushAnswer only needs answers for boxes that
    // offer a choice.
    if (buttons == Buttons::Ok)
        return Answer::Ok; // a plain message needs no prepared answer
    if (m_answers.empty()) {
        ++m_unanswered;
        // With the queue empty, YesNo gives No and any other button set gives Cancel. Unanswered
        // counts each such case.
        return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    }
    const Answer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedInteraction::ChooseOpenFile(const FileChoice &choice)
{
    m_choices.push_back(choice);
    if (m_files.empty()) {
        ++m_unanswered;
        return std::nullopt;
    }
    auto file = std::move(m_files.front());
    m_files.pop_front();
    return file;
}

std::optional<std::string> ScriptedInteraction::ChooseSaveFile(const FileChoice &choice)
{
    // Save choices share the open queue and record, so PushFile answers open and save dialogs
    // alike, in call order.
    return ChooseOpenFile(choice);
}

std::optional<std::string> ScriptedInteraction::AskText(const std::string &title,
                                                        const std::string &prompt,
                                                        const std::string &)
{
    m_textRequests.emplace_back(title, prompt);
    if (m_texts.empty()) {
        ++m_unanswered;
        return std::nullopt;
    }
    // A queued nullopt counts as an answer (a cancel), not as unanswered.
    std::optional<std::string> answer = std::move(m_texts.front());
    m_texts.pop_front();
    return answer;
}

std::optional<LoginAnswer> ScriptedInteraction::AskLogin(const LoginRequest &request)
{
    m_loginRequests.push_back(request);
    if (m_logins.empty()) {
        ++m_unanswered;
        return std::nullopt;
    }
    std::optional<LoginAnswer> answer = std::move(m_logins.front());
    m_logins.pop_front();
    return answer;
}

std::vector<std::string> ScriptedInteraction::TakeTexts()
{
    std::vector<std::string> texts;
    // m_taken marks how far earlier calls read. After three questions the first call returns three
    // texts, and the next call returns only those asked since.
    for (; m_taken < m_asked.size(); ++m_taken)
        texts.push_back(m_asked[m_taken].text);
    return texts;
}

void ScriptedInteraction::Reset()
{
    *this = ScriptedInteraction();
}

} // namespace vellum::core
