// CliInteraction: the questions and messages of a headless run on the terminal.
#pragma once

#include "core/interaction.h"

#include <optional>
#include <string>

namespace vellum::cli {

// Messages go to stderr; a confirmation is answered by --yes or on a terminal (refused without
// one).
class CliInteraction : public core::Interaction {
public:
    explicit CliInteraction(bool yes) : m_yes(yes) {}

    core::Answer Ask(core::MessageKind kind, const std::string &text, core::Buttons) override;
    std::optional<std::string> ChooseOpenFile(const core::FileChoice &) override { return {}; }
    std::optional<std::string> ChooseSaveFile(const core::FileChoice &) override { return {}; }
    bool Refused() const { return m_refused; }

private:
    bool m_yes;
    bool m_refused = false;
};

} // namespace vellum::cli
