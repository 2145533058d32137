#pragma once

#include <string>

namespace Util {

// Why a file or folder could not be written or made, in German, for a system error number.
std::string FileErrorText(int AErrno);

} // namespace Util
