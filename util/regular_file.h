#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <sys/types.h>

namespace Util {

// A file that cannot be read: what() is "PATH: REASON", the reason German ("Datei nicht
// gefunden", "Zugriff verweigert", "keine normale Datei", "größer als 1 MiB" or the system's
// text).
class EFileReadError : public std::runtime_error {
public:
    EFileReadError(const std::string& APath, const std::string& AReason)
        : std::runtime_error(APath + ": " + AReason), Path(APath), Reason(AReason)
    {
    }
    std::string Path;
    std::string Reason;
};

// The start of a file, as far as it was read.
struct TFileStart {
    std::string Bytes;       // at most the count asked for
    bool Complete = false;   // Bytes hold the whole file
    mode_t Mode = 0;         // the file's type and permission bits
};

// The first AMaxBytes of a file the program is given to read (configurations, secrets). Only a
// regular file is read: a device, a FIFO or a folder could block the program or never end, so
// the file is opened without waiting and refused unless it is a regular one. Everything is
// learnt from the opened file, never again from the path, which may have been replaced
// meanwhile. Raises EFileReadError.
TFileStart ReadFileStart(const std::string& APath, size_t AMaxBytes);

// The whole of such a file; one larger than AMaxBytes is refused as well.
std::string ReadSmallFile(const std::string& APath, size_t AMaxBytes);

} // namespace Util
