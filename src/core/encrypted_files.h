// The build switch under which project files and tool data files are stored encrypted.
#pragma once

namespace vellum::core {

inline constexpr bool kEncryptedFiles = true;

} // namespace vellum::core
