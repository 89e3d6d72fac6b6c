// Random eight-character names drawn from a seeded generator.
#include "core/file_names.h"

#include "engine/file_io.h"

#include <mutex>
#include <random>

namespace vellum::core {

std::string RandomNameStem()
{
    // The generator is shared by every caller and seeded once from random_device; the mutex
    // serialises draws across threads.
    static std::mutex mutex;
    static std::mt19937 generator{std::random_device{}()};
    std::lock_guard lock(mutex);
    std::uniform_int_distribution<int> coin(0, 1), letter(0, 25), digit(0, 9);
    std::string stem(8, ' ');
    for (char &c : stem)
        c = coin(generator) ? static_cast<char>('A' + letter(generator))
                            : static_cast<char>('0' + digit(generator));
    return stem;
}

std::string RandomFileName(const std::string &folder, const std::string &extension)
{
    std::string base = folder;
    // An empty folder gives a name relative to the working directory.
    if (!base.empty() && base.back() != '/')
        base += '/';
    // Draws again until the path does not exist; there is no limit on attempts.
    for (;;) {
        std::string path = base + RandomNameStem() + extension;
        if (!engine::FileExists(path))
            return path;
    }
}

} // namespace vellum::core
