// A user's cancel: a silent exception that unwinds an operation without any message.
#pragma once

#include <exception>

namespace vellum::core {

class Abort : public std::exception {
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

} // namespace vellum::core
