#pragma once

#include <cstdint>
#include <string>

namespace Cli {

// SMI name of a value tag ("Counter32"), or the tag in hex for unknown ones ("0x45").
std::string ValueTypeName(uint8_t ATag);

} // namespace Cli
