// Addresses that the program opens in the desktop's browser: the home page and the HTML help
// at a topic's anchor. Tests replace the opener to see what would be opened.
#pragma once

#include <QUrl>

#include <functional>

namespace vellum::gui {

inline constexpr const char *kHomePage = "https://vellum.example.org/";

using UrlOpener = std::function<void(const QUrl &)>;
// Replaces the opener (the desktop's default when none is set); returns the previous one.
UrlOpener SetUrlOpener(UrlOpener opener);
void OpenUrl(const QUrl &url);

// The help page of the language when it is an HTML file, else program folder +
// "help/index.html"; the topic is the anchor ("#topic-1111").
QUrl HelpUrl(int topic);
void ShowHelpTopic(int topic);
// The help pages' contents and search page.
void ShowHelpContents();

} // namespace vellum::gui
