// Loading and saving tool window places with the merge rule.
#include "core/shell/tool_form_places.h"

#include "core/string_helpers.h"
#include "core/string_holder.h"

#include <charconv>

namespace vellum::core {

namespace {

// Blanks around the number are trimmed: " 12 " gives 12, while "12px" and a missing key (read as
// "") give the fallback.
int ReadInt(const TStringHolder &holder, const std::string &section, const char *key, int fallback)
{
    const std::string text = holder.ReadString(section, key, "");
    const std::string_view t = Trim(text);
    int value = fallback;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    return ec == std::errc() && end == t.data() + t.size() ? value : fallback;
}

} // namespace

std::optional<ToolFormPlace> LoadToolFormPlace(const std::string &file,
                                               const std::string &className, bool encrypted)
{
    TStringHolder holder;
    // A failed load gives nothing rather than the default place of 1, 1 and 100 by 100.
    if (!holder.LoadFromFile(file, encrypted))
        return std::nullopt;
    ToolFormPlace place;
    // Each key falls back on its own: a section with only Left=50 gives 50, 1, 100, 100.
    place.left = ReadInt(holder, className, "Left", 1);
    place.top = ReadInt(holder, className, "Top", 1);
    place.width = ReadInt(holder, className, "Width", 100);
    place.height = ReadInt(holder, className, "Height", 100);
    return place;
}

void SaveToolFormPlace(const std::string &file, const std::string &className,
                       const ToolFormPlace &place, bool encrypted)
{
    TStringHolder holder;
    // Loading first keeps the sections of other classes; the result is ignored, so a file that
    // does not load is still written by the save.
    holder.LoadFromFile(file, encrypted);
    // Clearing first means the saved section holds just what the four writes put there.
    holder.ClearSection(className);
    holder.WriteString(className, "Left", std::to_string(place.left));
    holder.WriteString(className, "Top", std::to_string(place.top));
    holder.WriteString(className, "Width", std::to_string(place.width));
    holder.WriteString(className, "Height", std::to_string(place.height));
    holder.SaveToFile(file, encrypted);
}

} // namespace vellum::core
