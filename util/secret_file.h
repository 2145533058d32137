#pragma once

#include <stdexcept>
#include <string>

namespace Util {

// A secret file that cannot be used: what() is "PATH: REASON", the reason German.
class ESecretFileError : public std::runtime_error {
public:
    ESecretFileError(const std::string& APath, const std::string& AReason)
        : std::runtime_error(APath + ": " + AReason), Path(APath), Reason(AReason)
    {
    }
    std::string Path;
    std::string Reason;
};

// The first line of a file that holds a secret (a community or a password), without its line
// end. Only a regular file is read, and only its first 4 KiB: a device, a FIFO or a folder
// could block the program or never end. Failures raise ESecretFileError.
std::string ReadSecretFile(const std::string& APath);

} // namespace Util
