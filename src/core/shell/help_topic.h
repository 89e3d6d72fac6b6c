// Help topics: which topic a control's numbers give, which window each topic belongs to, and
// which page of the HTML help shows it.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vellum::core {

inline constexpr int kDefaultHelpTopic = 1111;

// The page that lists every window's page; the default topic and topics of no window show it.
inline constexpr const char *kHelpIndexPage = "index.html";

// The help of one window: its class, its topic number and its page in a language's help folder.
struct WindowHelp {
    std::string_view windowClass;
    int topic;
    std::string_view page;
};

// Every window of the program with its topic and page.
std::span<const WindowHelp> WindowHelpTable();

// The topic of a window class ("TFPar_Options"); 0 for a class without help.
int WindowHelpTopic(std::string_view windowClass);

// The page that shows a topic: the page of the window with that topic, else the index page.
std::string HelpPageOfTopic(int topic);

// The topic shown for a found number: a negative number without its sign; 0 to 99 give the
// default topic.
int EffectiveHelpTopic(int number);

// The anchor of a topic in the help pages: "topic-" + number.
std::string HelpTopicAnchor(int topic);

} // namespace vellum::core
