// Encloses every argument of a call with several arguments in its own parentheses.
#pragma once

#include <string>
#include <string_view>

namespace vellum::core::formula {

// copy(s,1+1,2) becomes copy((s),(1+1),(2)), at every depth, so that an argument may hold "+"
// and "-", which bind more loosely than the argument separator. Commas inside double quotes
// and inside "[" .. "]" do not count. A formula without a comma comes back unchanged; a comma
// outside any parentheses leaves the text unbalanced (the parser then rejects it).
std::string WrapArguments(std::string_view formula);

} // namespace vellum::core::formula
