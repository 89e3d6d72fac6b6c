// Opening the home page and help topics.
#include "gui/shell_links.h"

#include "core/program_dir.h"
#include "core/shell/help_topic.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace vellum::gui {

namespace {

UrlOpener &Opener()
{
    static UrlOpener opener;
    return opener;
}

QString HelpFile()
{
    return QString::fromStdString(core::ProgramDir()) + QLatin1String("help/index.html");
}

} // namespace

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

QUrl HelpUrl(int topic)
{
    QUrl url = QUrl::fromLocalFile(HelpFile());
    url.setFragment(QString::fromStdString(core::HelpTopicAnchor(topic)));
    return url;
}

void ShowHelpTopic(int topic)
{
    OpenUrl(HelpUrl(topic));
}

void ShowHelpContents()
{
    OpenUrl(QUrl::fromLocalFile(HelpFile()));
}

} // namespace vellum::gui
