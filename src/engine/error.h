// Errors raised by the data engine: a numeric code and a readable message.
#pragma once

#include <stdexcept>
#include <string>

namespace vellum::engine {

// Codes that callers test for.
inline constexpr int kErrGeneral = 1;
inline constexpr int kErrNotSupported = 12289; // the driver cannot do this operation

class Error : public std::runtime_error {
public:
    Error(int code, const std::string &message) : std::runtime_error(message), m_code(code) {}
    explicit Error(const std::string &message) : Error(kErrGeneral, message) {}

    int code() const noexcept { return m_code; }

    static Error notSupported(const std::string &operation)
    {
        return Error(kErrNotSupported, operation + ": not supported by this driver");
    }

private:
    int m_code;
};

} // namespace vellum::engine
