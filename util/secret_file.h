#pragma once

#include <string>

namespace Util {

// The first line of a file that holds a secret (a community or a password), without its line
// end. Only a regular file is read, and only its first 4 KiB: a device, a FIFO or a folder
// could block the program or never end. Failures raise std::runtime_error with a German text
// that starts with the file's path.
std::string ReadSecretFile(const std::string& APath);

} // namespace Util
