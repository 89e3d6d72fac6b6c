// Errors of the workbench's own logic: a readable message for the error box or stderr.
#pragma once

#include <stdexcept>
#include <string>

namespace vellum::core {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace vellum::core
