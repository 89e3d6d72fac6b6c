// The semantic pass: turns the syntax tree into executable nodes, resolving every name to a
// slot, a routine or a native member and checking the types of expressions.
#pragma once

#include "core/script/script_ast.h"
#include "core/script/script_program.h"

#include <memory>
#include <string>
#include <vector>

namespace vellum::core::script {

// Throws CompileError at the first semantic error.
std::unique_ptr<CompiledProgram> BindProgram(const Ast &program, std::vector<std::string> files);

} // namespace vellum::core::script
