#pragma once

#include <stdexcept>
#include <string>

namespace Util {

// A secret file that cannot be used: what() is "PATH: REASON", the reason German.
class ESecretFileError : public std::runtime_error {
public:
    enum class TKind {
        Unreadable,   // missing, not a regular file, no access, or a first line over 4 KiB
        Empty,        // read, but its first line is empty
    };
    ESecretFileError(TKind AKind, const std::string& APath, const std::string& AReason)
        : std::runtime_error(APath + ": " + AReason), Kind(AKind), Path(APath), Reason(AReason)
    {
    }
    TKind Kind;
    std::string Path;
    std::string Reason;
};

struct TSecretFile {
    std::string Value;               // the first line without its line end; never empty
    bool ReadableByOthers = false;   // the file's mode lets group or others read it
};

// The first line of a file that holds a secret (a community or a password), read as every file
// the programs are given (Util::ReadFileStart: a regular file only), and only its first 4 KiB.
// An empty first line is refused: it is no secret anyone chose, rather a file left empty by
// mistake. Failures raise ESecretFileError.
TSecretFile ReadSecretFile(const std::string& APath);

} // namespace Util
