// Opening the home page and the help pages.
#include "gui/shell_links.h"

#include "core/program_dir.h"
#include "core/shell/help_topic.h"
#include "gui/save_form.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <cstdlib>

namespace vellum::gui {

namespace {

// Function-local statics are created on first use and shared by every call in the program.
UrlOpener &Opener()
{
    static UrlOpener opener;
    return opener;
}

QString &HelpRoot()
{
    static QString root;
    return root;
}

QString &HelpLanguage()
{
    static QString language = QStringLiteral("en");
    return language;
}

// HelpFolder ends with "/", so the page name is appended directly.
QString HelpFile(const std::string &page)
{
    return HelpFolder() + QString::fromStdString(page);
}

} // namespace

// Swapping hands back the previous opener. Setting an empty one makes OpenUrl use the desktop
// again.
UrlOpener SetUrlOpener(UrlOpener opener)
{
    std::swap(Opener(), opener);
    return opener;
}

void OpenUrl(const QUrl &url)
{
    if (Opener())
        Opener()(url);
    else
        QDesktopServices::openUrl(url);
}

void SetHelpRoot(const QString &folder)
{
    HelpRoot() = folder;
}

void SetHelpLanguage(const QString &shortName)
{
    HelpLanguage() = shortName;
}

// For example, with the root "/opt/v/help" and language "hu", an existing "hu" subfolder gives
// "/opt/v/help/hu/". Otherwise the result is "/opt/v/help/en/", whether or not that folder exists.
QString HelpFolder()
{
    QString root = HelpRoot();
    if (root.isEmpty())
        root = QString::fromStdString(core::ProgramDir()) + QLatin1String("help");
    const QDir dir(root);
    const QString language = HelpLanguage();
    if (!language.isEmpty() && dir.exists(language))
        return dir.filePath(language) + QLatin1Char('/');
    return dir.filePath(QStringLiteral("en")) + QLatin1Char('/');
}

QUrl HelpUrl(int topic)
{
    QUrl url = QUrl::fromLocalFile(HelpFile(core::HelpPageOfTopic(topic)));
    url.setFragment(QString::fromStdString(core::HelpTopicAnchor(topic)));
    return url;
}

void ShowHelpTopic(int topic)
{
    OpenUrl(HelpUrl(topic));
}

void ShowHelpContents()
{
    OpenUrl(QUrl::fromLocalFile(HelpFile(core::kHelpIndexPage)));
}

int WindowHelpTopicOf(const QWidget *window)
{
    if (!window)
        return 0;
    // A "helpContext" counts only on TFInh_SaveForm windows. A negative value yields its absolute
    // value.
    if (const int own = window->property("helpContext").toInt();
        own != 0 && qobject_cast<const TFInh_SaveForm *>(window))
        return std::abs(own);
    return core::WindowHelpTopic(FormClassName(window).toStdString());
}

int EnclosingWindowHelpTopic(const QWidget *control)
{
    // Walks up from the control through its parents. The first nonzero topic wins.
    for (const QWidget *w = control; w; w = w->parentWidget())
        if (const int topic = WindowHelpTopicOf(w))
            return topic;
    return core::kDefaultHelpTopic;
}

} // namespace vellum::gui
