// Base classes of the executable tree: every node knows its place in the source, the routine
// it belongs to and its position in that routine's code listing.
#pragma once

#include "core/script/script_error.h"
#include "core/script/script_value.h"

#include <memory>
#include <string>
#include <vector>

namespace vellum::core::script {

class Runtime;
class Node;

// The nodes of a routine in the order they were made, for the listing.
using CodeListing = std::vector<const Node *>;

class Node {
public:
    virtual ~Node()
    {
        if (listing)
            (*listing)[static_cast<std::size_t>(codePos)] = nullptr;
    }
    virtual const char *Kind() const = 0;

    SourcePos pos;
    int proc = 0;     // index of the routine (0 is the main program)
    int codePos = 0;  // position in the routine's code listing
    std::string info; // what the listing shows besides the kind (names, constants)
    // The listing that holds this node (shared, so that it outlives every node in it).
    std::shared_ptr<CodeListing> listing;
};

class Expr : public Node {
public:
    const TypeInfo *type = nullptr;

    virtual Value Eval(Runtime &rt) = 0;
    virtual std::int64_t EvalInt(Runtime &rt) { return ToInt(Eval(rt)); }
    virtual double EvalFloat(Runtime &rt) { return ToFloat(Eval(rt)); }
    virtual bool EvalBool(Runtime &rt) { return ToBool(Eval(rt)); }
    // The storage of an assignable expression, or nullptr. keep receives the container that
    // must stay alive while the pointer is used (array buffers, records).
    virtual Value *Ref(Runtime &, std::shared_ptr<Compound> *keep)
    {
        (void)keep;
        return nullptr;
    }
    virtual bool IsConstant() const { return false; }
};
using ExprPtr = std::unique_ptr<Expr>;

enum class Flow { Normal, Break, Continue, Exit };

class Stmt : public Node {
public:
    // Statements that start a line of the program are reported to the debugger; blocks are not.
    bool traced = true;

    inline Flow Run(Runtime &rt);
    virtual Flow Exec(Runtime &rt) = 0;
};
using StmtPtr = std::unique_ptr<Stmt>;

} // namespace vellum::core::script
