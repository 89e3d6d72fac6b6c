// Addresses that the program opens in the desktop's browser: the home page and the HTML help
// pages of the windows. Tests replace the opener to see what would be opened.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace vellum::gui {

inline constexpr const char *kHomePage = "https://vellum.example.org/";

using UrlOpener = std::function<void(const QUrl &)>;
// Replaces the opener (the desktop's default when none is set); returns the previous one.
UrlOpener SetUrlOpener(UrlOpener opener);
void OpenUrl(const QUrl &url);

// The folder of the delivered help, one subfolder per language ("en/", "hu/"); program folder +
// "help" until set. The desktop program sets the installed one.
void SetHelpRoot(const QString &folder);
// The language whose pages are shown (its short name); English when its folder is missing.
void SetHelpLanguage(const QString &shortName);
// The help folder of the shown language, with a trailing "/".
QString HelpFolder();

// The page of the topic's window (the index page for other topics), at the topic's anchor
// ("#topic-1200").
QUrl HelpUrl(int topic);
void ShowHelpTopic(int topic);
// The index of the help pages.
void ShowHelpContents();

// The topic of a window: its own "helpContext" when set, else its class's topic; 0 for a
// widget that is no window with help.
int WindowHelpTopicOf(const QWidget *window);
// The topic of the window that holds a control: the nearest enclosing window with help, else
// the default topic.
int EnclosingWindowHelpTopic(const QWidget *control);

} // namespace vellum::gui
