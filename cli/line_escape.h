#pragma once

#include <string>
#include <string_view>

namespace Cli {

// A value for the tool's line output: tab, CR, LF and backslash as \t \r \n \\, the other
// C0 controls and DEL as \xNN, C1 controls and the bidirectional embeddings, overrides and
// isolates as \uXXXX. So one value never spans lines or columns and cannot move the cursor or
// reorder what a terminal shows; every other byte stays as it is.
std::string EscapeForLine(std::string_view AText);

} // namespace Cli
