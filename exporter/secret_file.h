#pragma once

#include <stdexcept>
#include <string>

namespace Exporter {

// A secret file that cannot be used; the text (German) names the file and the reason.
class ESecretFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TSecretFile {
    std::string Value;               // the first line, without its line end
    bool ReadableByOthers = false;   // group or others may read the file
};

// Reads the first line of a file that holds a community or a password.
TSecretFile ReadSecretFile(const std::string& APath);

} // namespace Exporter
