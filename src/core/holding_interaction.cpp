#include "core/holding_interaction.h"

namespace vellum::core {

Answer HoldingInteraction::Ask(MessageKind kind, const std::string &text, Buttons buttons)
{
    if (m_holding && buttons == Buttons::Ok) {
        m_held.push_back({kind, text});
        return Answer::Ok;
    }
    return m_target.Ask(kind, text, buttons);
}

void HoldingInteraction::Release()
{
    m_holding = false;
    // A message shown now may lead to more messages: those go straight on, after these.
    std::vector<Held> held;
    held.swap(m_held);
    for (const Held &message : held)
        m_target.Ask(message.kind, message.text, Buttons::Ok);
}

} // namespace vellum::core
