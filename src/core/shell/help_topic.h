// Help topics: which topic a control's numbers give, and where the HTML help shows it.
#pragma once

#include <string>

namespace vellum::core {

inline constexpr int kDefaultHelpTopic = 1111;

// The topic shown for a found number: a negative number without its sign; 0 to 99 give the
// default topic.
int EffectiveHelpTopic(int number);

// The anchor of a topic in the help pages: "topic-" + number.
std::string HelpTopicAnchor(int topic);

} // namespace vellum::core
