// Errors raised by the data engine: a numeric code and a readable message.
#pragma once

#include <stdexcept>
#include <string>

namespace vellum::engine {

// Codes that callers test for.
inline constexpr int kErrGeneral = 1;
inline constexpr int kErrConversion = 2;       // a value cannot be read or stored as that type
inline constexpr int kErrFieldNotFound = 3;    // no field of that name
inline constexpr int kErrState = 4;            // wrong dataset state (closed, not editing, ...)
inline constexpr int kErrReadOnly = 5;         // the dataset or field cannot be modified
inline constexpr int kErrFilterSyntax = 6;     // a filter text that cannot be parsed
inline constexpr int kErrBadFile = 7;          // a damaged or mismatched table file
inline constexpr int kErrRequired = 8;         // a required field left empty on post
inline constexpr int kErrKeyViolation = 9729;  // a record's primary key is already in the table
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
