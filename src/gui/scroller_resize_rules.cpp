// Parsing and evaluation of the scroller's resize rules.
#include "gui/scroller_resize_rules.h"

#include <QStringList>

#include <algorithm>

namespace vellum::gui {

namespace {

std::optional<int> Number(const QStringList &fields, int index)
{
    // Nothing for a missing field or for text that is not an integer; surrounding whitespace is
    // ignored, so " 12 " gives 12.
    if (index >= fields.size())
        return std::nullopt;
    bool ok = false;
    const int value = fields[index].trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

std::optional<ScrollerResizeRule> ParseScrollerResizeRule(const QString &line)
{
    const QStringList fields = line.split(QLatin1Char('|'));
    // Fewer than three fields leaves no first number, as in "Grid|V".
    if (fields.size() < 3)
        return std::nullopt;
    ScrollerResizeRule rule;
    rule.name = fields[0].trimmed();
    if (rule.name.isEmpty())
        return std::nullopt;
    const QString mode = fields[1].trimmed();
    const auto first = Number(fields, 2);
    if (!first)
        return std::nullopt;
    rule.first = *first;
    // Modes are compared case-sensitively after trimming; a V rule ignores any field after the
    // third.
    if (mode == QLatin1String("V")) {
        rule.mode = ScrollerResizeRule::Mode::V;
        return rule;
    }
    if (mode == QLatin1String("A")) {
        // An A rule such as "Grid|A|200|600" also needs the fourth field, the threshold.
        const auto second = Number(fields, 3);
        if (!second)
            return std::nullopt;
        rule.mode = ScrollerResizeRule::Mode::A;
        rule.second = *second;
        return rule;
    }
    return std::nullopt;
}

int ScrollerRuleWidth(const ScrollerResizeRule &rule, int clientWidth, int controlLeft)
{
    int width = 0;
    switch (rule.mode) {
    case ScrollerResizeRule::Mode::V:
        // Client 800, left 10, margin 20 gives 800 - 10 - 20 = 770.
        width = clientWidth - controlLeft - rule.first;
        break;
    case ScrollerResizeRule::Mode::A:
        // With first 200 and second 600, client 500 gives 200 and client 700 gives 700 + 200 - 600
        // = 300, so above the threshold the width grows pixel for pixel with the client.
        width = clientWidth < rule.second ? rule.first : clientWidth + rule.first - rule.second;
        break;
    }
    // A V rule at client 20, left 10, margin 20 would give -10, which becomes 0.
    return std::max(width, 0);
}

} // namespace vellum::gui
