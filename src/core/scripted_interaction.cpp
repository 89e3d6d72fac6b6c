// Scripted answers for tests and unattended runs.
#include "core/scripted_interaction.h"

namespace vellum::core {

Answer ScriptedInteraction::Ask(MessageKind kind, const std::string &text, Buttons buttons)
{
    m_asked.push_back({kind, text, buttons});
    if (buttons == Buttons::Ok)
        return Answer::Ok; // a plain message needs no prepared answer
    if (m_answers.empty()) {
        ++m_unanswered;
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
    return ChooseOpenFile(choice);
}

std::vector<std::string> ScriptedInteraction::TakeTexts()
{
    std::vector<std::string> texts;
    for (; m_taken < m_asked.size(); ++m_taken)
        texts.push_back(m_asked[m_taken].text);
    return texts;
}

void ScriptedInteraction::Reset()
{
    *this = ScriptedInteraction();
}

} // namespace vellum::core
