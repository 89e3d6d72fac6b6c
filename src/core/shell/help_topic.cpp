// Help topic numbers.
#include "core/shell/help_topic.h"

namespace vellum::core {

int EffectiveHelpTopic(int number)
{
    if (number < 0)
        return -number;
    return number < 100 ? kDefaultHelpTopic : number;
}

std::string HelpTopicAnchor(int topic)
{
    return "topic-" + std::to_string(topic);
}

} // namespace vellum::core
