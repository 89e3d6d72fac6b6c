// The resize rules of a scroller: lines "name|V|margin" (the control reaches to `margin` pixels
// from the client's right edge) and "name|A|width|client" (the control keeps `width` until the
// client is `client` pixels wide, then grows with it).
#pragma once

#include <QString>

#include <optional>

namespace vellum::gui {

struct ScrollerResizeRule {
    enum class Mode { V, A };
    QString name;
    Mode mode = Mode::V;
    int first = 0;  // V: the right margin; A: the width below the threshold
    int second = 0; // A: the client width threshold
};

// The rule of one line; nothing for lines of another mode, without a name, or whose numbers
// are missing or not numbers.
std::optional<ScrollerResizeRule> ParseScrollerResizeRule(const QString &line);

// The new width of the control (never negative) at the client width.
int ScrollerRuleWidth(const ScrollerResizeRule &rule, int clientWidth, int controlLeft);

} // namespace vellum::gui
