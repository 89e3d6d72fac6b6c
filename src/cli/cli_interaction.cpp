// Terminal questions and messages of the command-line tool.
#include "cli/cli_interaction.h"

#include <iostream>
#include <unistd.h>

namespace vellum::cli {

namespace {

// Removes carriage returns only, so "a\r\nb" prints as "a\nb".
std::string Flatten(const std::string &text)
{
    std::string out;
    for (char c : text)
        if (c != '\r')
            out += c;
    return out;
}

} // namespace

core::Answer CliInteraction::Ask(core::MessageKind kind, const std::string &text,
                                 core::Buttons buttons)
{
    // Errors, warnings and other notices are only printed, with a label by kind, and always
    // answered Ok.
    if (kind != core::MessageKind::Confirmation) {
        const char *label = kind == core::MessageKind::Error     ? "error: "
                            : kind == core::MessageKind::Warning ? "warning: "
                                                                 : "";
        std::cerr << label << Flatten(text) << "\n";
        return core::Answer::Ok;
    }
    // --yes answers every confirmation Yes without reading input.
    if (m_yes) {
        // A problem that the run goes on past is still told.
        if (buttons == core::Buttons::YesAbortAll)
            std::cerr << "warning: " << Flatten(text) << "\n";
        return core::Answer::Yes;
    }
    // A question needs a terminal on both stdin and stderr. Without one the answer is No, and
    // m_refused records it for Refused().
    if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO)) {
        std::cerr << Flatten(text) << "\nerror: no terminal to answer on; run with --yes\n";
        m_refused = true;
        return core::Answer::No;
    }
    std::cerr << Flatten(text) << " [y/N] " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    // Only an answer starting with y or Y is Yes; a bare Enter, another letter or end of input
    // gives No.
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y') ? core::Answer::Yes
                                                                     : core::Answer::No;
}

} // namespace vellum::cli
