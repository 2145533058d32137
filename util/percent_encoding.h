#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Util {

// AText with every byte but the ASCII letters, the digits and those of AKept as %XX (upper case).
std::string PercentEncode(std::string_view AText, std::string_view AKept);
// AText with its %XX escapes decoded (either case), and '+' as a blank where APlusIsBlank;
// nothing for a broken escape.
std::optional<std::string> PercentDecode(std::string_view AText, bool APlusIsBlank);

} // namespace Util
