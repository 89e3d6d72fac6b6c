// Loading the icon folders into the shared image lists.
#include "gui/icon_sets.h"

#include "gui/param_form.h"

#include <QDir>
#include <QFileInfo>

#include <map>

namespace vellum::gui {

namespace {

// The image files of a folder by their index (the file name without extension); gaps stay
// empty.
std::vector<QString> IconFiles(const QString &folder)
{
    std::map<int, QString> byIndex;
    const QDir dir(folder);
    for (const QFileInfo &file :
         dir.entryInfoList({QStringLiteral("*.png"), QStringLiteral("*.svg")}, QDir::Files)) {
        bool ok = false;
        // "12.png" gives index 12; names that are not numbers, or that fall outside 0 to 9999, are
        // skipped, and for a repeated index emplace keeps the first file listed.
        const int index = file.completeBaseName().toInt(&ok);
        if (ok && index >= 0 && index < 10000)
            byIndex.emplace(index, file.filePath());
    }
    std::vector<QString> files;
    if (!byIndex.empty())
        files.resize(static_cast<std::size_t>(byIndex.rbegin()->first) + 1);
    for (const auto &[index, path] : byIndex)
        files[static_cast<std::size_t>(index)] = path;
    return files;
}

std::vector<QIcon> &SharedIcons()
{
    static std::vector<QIcon> icons;
    return icons;
}

QString At(const std::vector<QString> &files, std::size_t i)
{
    return i < files.size() ? files[i] : QString();
}

} // namespace

std::vector<QIcon> &SmallImageList()
{
    static std::vector<QIcon> images;
    return images;
}

int LoadIconSets(const std::string &inputDir)
{
    const QString base = QString::fromStdString(inputDir);
    const auto large = IconFiles(base + QLatin1String(kLargeIconFolder));
    const auto disabled = IconFiles(base + QLatin1String(kDisabledIconFolder));
    const auto small = IconFiles(base + QLatin1String(kSmallIconFolder));

    auto &largeList = LargeImageList();
    auto &smallList = SmallImageList();
    auto &shared = SharedIcons();
    largeList.assign(large.size(), QIcon());
    smallList.assign(small.size(), QIcon());
    // The shared list spans the longer of the large and small lists; disabled images do not extend
    // it.
    shared.assign(std::max(large.size(), small.size()), QIcon());
    for (std::size_t i = 0; i < shared.size(); ++i) {
        QIcon icon;
        if (const QString file = At(large, i); !file.isEmpty()) {
            largeList[i].addFile(file, QSize(32, 32));
            icon.addFile(file, QSize(32, 32));
        }
        if (const QString file = At(disabled, i); !file.isEmpty()) {
            // A disabled image is added to the large list only where that index already has a
            // large icon.
            if (!largeList[i].isNull())
                largeList[i].addFile(file, QSize(32, 32), QIcon::Disabled);
            icon.addFile(file, QSize(32, 32), QIcon::Disabled);
        }
        if (const QString file = At(small, i); !file.isEmpty()) {
            smallList[i].addFile(file, QSize(16, 16));
            icon.addFile(file, QSize(16, 16));
        }
        // The shared icon combines the large, disabled and small images of the same index.
        shared[i] = icon;
    }
    // The count includes empty gap slots.
    return static_cast<int>(large.size());
}

QIcon SharedIcon(int index)
{
    const auto &shared = SharedIcons();
    // An index out of range gives a null QIcon.
    if (index < 0 || index >= static_cast<int>(shared.size()))
        return {};
    return shared[static_cast<std::size_t>(index)];
}

} // namespace vellum::gui
