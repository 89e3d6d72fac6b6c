// Operators on run-time values, used where the static types leave the choice to run time
// (Variant operands, sets, mixed strings and characters).
#pragma once

#include "core/script/script_value.h"

#include <cstdint>

namespace vellum::core::script {

enum class Op : std::uint8_t {
    Add,
    Sub,
    Mul,
    FDiv,
    IDiv,
    Mod,
    And,
    Or,
    Xor,
    Shl,
    Shr,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    In
};

const char *OpName(Op op);
bool IsComparison(Op op);

// Throws RuntimeFailure for division by zero and operands that do not fit the operator.
Value DynBinary(Op op, const Value &a, const Value &b);
Value DynNegate(const Value &a);
Value DynNot(const Value &a);

// Integer division and modulo with the checks scripts rely on.
std::int64_t IntDiv(std::int64_t a, std::int64_t b);
std::int64_t IntMod(std::int64_t a, std::int64_t b);

// -1, 0, 1 for two strings (byte order).
int CompareStrings(const std::string &a, const std::string &b);

} // namespace vellum::core::script
