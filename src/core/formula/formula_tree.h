// The parsed form of one formula: a node tree in one array, the assignments that scanning
// announces, and the parse error if any. Built once per formula text and shared.
#pragma once

#include "core/formula/formula_number.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::core::formula {

enum class Op : std::uint8_t {
    Number,
    String,
    Set,
    Name,
    Function,
    Neg,
    Add,
    Sub,
    Mul,
    Div,
    Pow,
    IntDiv,
    Mod,
    Concat,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    And,
    Or,
    In,
    Like,
    Wildcard,
    Seq,
    Comma
};

enum class Fn : std::uint8_t {
    None,
    Abs,
    Sign,
    Sqrt,
    Exp,
    Ln,
    Sin,
    Cos,
    Tg,
    Ctg,
    Arcsin,
    Arccos,
    Arctg,
    Arcctg,
    Sh,
    Ch,
    Th,
    Cth,
    Heaviside,
    Trunc,
    Frac,
    Numeric,
    Logic,
    Not,
    String,
    Eval,
    ExistVar,
    FreeVar,
    Length,
    Trim,
    TrimLeft,
    TrimRight,
    Upper,
    Lower,
    Char,
    Ascii,
    Copy,
    CopyTo,
    Pos,
    Delete,
    Insert,
    Replace,
    Iff,
    MaxVal,
    MinVal,
    SumVal,
    AvgVal,
    NumBase,
    BaseNum,
    LastDay,
    StrToStamp,
    StampToDateStr,
    StampToTimeStr,
    StampToStr,
    Year,
    Month,
    Day,
    Hour,
    Minute,
    Sec,
    WeekDay
};

// The name of a function as the formula writes it, "(" included ("copy(").
std::string_view FunctionName(Fn fn);
// True for the functions that collect their arguments on the parameter stack.
bool IsCollecting(Fn fn);

struct Node {
    Op op = Op::Number;
    Fn fn = Fn::None;
    // A subtree without effects (no assignment, freevar, eval, argument separator or collecting
    // call): evaluating it twice gives the same text and leaves the same state.
    bool pure = true;
    bool hasNumber = false; // number literals: value already read
    std::int32_t left = -1, right = -1;
    Number number = 0;
    std::string text;
};

struct ScanAssignment {
    std::string name, expression;
};

struct ParsedFormula {
    int provisionalType = 1; // 2 when the formula holds a double quote
    std::vector<Node> nodes;
    std::int32_t root = -1;                  // -1: no tree (parse error or unbalanced)
    std::vector<ScanAssignment> assignments; // "@@" variable lines, in scanning order
    std::string error;                       // first parse error; empty when none
};

// Trims, wraps the arguments, scans and parses. Never throws on any input.
ParsedFormula ParseFormula(std::string_view formula);

// Nesting bounds that keep the recursion of parser and evaluator far from the stack's end.
inline constexpr int kMaxParseNesting = 200;
inline constexpr int kMaxTreeDepth = 1500;
inline constexpr const char *kTooDeep = "Formula nested too deeply";

} // namespace vellum::core::formula
