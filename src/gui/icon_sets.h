// The shared image lists: the large toolbar images (with their disabled forms) and the small
// images, loaded from the icon folders of the input folder ("images32_32", "images_gr32_32",
// "images16_16"), each holding "<index>.png" or "<index>.svg" files.
#pragma once

#include <QIcon>

#include <string>
#include <vector>

namespace vellum::gui {

inline constexpr const char *kLargeIconFolder = "images32_32";
inline constexpr const char *kDisabledIconFolder = "images_gr32_32";
inline constexpr const char *kSmallIconFolder = "images16_16";

// The small images (flags of languages, menu images); empty until a set is loaded.
std::vector<QIcon> &SmallImageList();

// Replaces the shared lists with the sets found in the folder (a missing set leaves its list
// empty). Gives the number of large images.
int LoadIconSets(const std::string &inputDir);

// The image of that index for a command: the large image with its small and disabled forms;
// a null icon when no set holds the index.
QIcon SharedIcon(int index);

} // namespace vellum::gui
