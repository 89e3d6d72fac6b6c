// A compiled script: its types, global variables and routines as executable trees.
#pragma once

#include "core/script/script_node.h"

#include <memory>
#include <string>
#include <vector>

namespace vellum::core::script {

enum class ParamMode { Value, Var, Const, Out };

struct ProcParam {
    std::string name;
    const TypeInfo *type = nullptr;
    ParamMode mode = ParamMode::Value;
};

struct ProcInfo {
    std::string name; // as written
    int index = 0;
    int level = 0; // 0: main program, 1: a routine of the program, 2: nested in one...
    bool isFunction = false;
    bool defined = false;
    const TypeInfo *result = nullptr;
    std::vector<ProcParam> params; // slots 1..n (slot 0 is the result of functions)
    std::vector<const TypeInfo *> slotTypes;
    std::vector<std::string> slotNames;
    StmtPtr body;
    SourcePos pos;
    // Every node of the routine by codePos; a node that the binder replaced (a folded
    // constant, say) empties its entry when it is freed, so the listing never reads it.
    std::shared_ptr<CodeListing> code = std::make_shared<CodeListing>();
};

struct CompiledProgram {
    std::vector<std::unique_ptr<TypeInfo>> ownedTypes;
    std::vector<std::pair<std::string, const TypeInfo *>> declaredTypes; // for the listing
    std::vector<std::unique_ptr<ProcInfo>> procs; // procs[0] is the main program
    std::vector<const TypeInfo *> globalTypes;
    std::vector<std::string> globalNames;
    std::vector<std::string> files; // files[0] is the main file name
    // Global slots of the host contract's variables.
    int selfSlot = -1, applicationSlot = -1, sourceSlot = -1, targetSlot = -1;
};

} // namespace vellum::core::script
