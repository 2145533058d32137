#pragma once

#include <exception>
#include <string>

namespace Ui {

// The German message for a failed ifAlias write: agents that refuse the write or the value get
// a hint on the usual cause, every other failure keeps its own message.
std::string WriteErrorText(const std::exception& AError);

} // namespace Ui
