/*
 * Reads the start of a file while refusing anything but a regular file, and words the failures in
 * German. The file is opened non-blocking, checked with fstat on the same descriptor, then read in
 * chunks up to one byte past the limit to learn whether more follows; ReadSmallFile turns an
 * incomplete read into an error.
 */
#include "util/regular_file.h"

#include "util/file_descriptor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Util {

namespace {

std::string ErrnoReason(int AErrno)
{
    switch (AErrno) {
    // A missing file and a path component that is no folder are both worded as not found.
    case ENOENT:
    case ENOTDIR: return "Datei nicht gefunden";
    case EACCES:
    case EPERM: return "Zugriff verweigert";
    default: return std::strerror(AErrno);
    }
}

// "1 MiB", "4 KiB", "100 Bytes".
std::string SizeText(size_t ABytes)
{
    constexpr size_t kKiB = 1024;
    // The largest exact unit is chosen: 1 048 576 gives "1 MiB", 4096 "4 KiB", 1500 "1500 Bytes";
    // 0 gives "0 MiB".
    if (ABytes % (kKiB * kKiB) == 0)
        return std::to_string(ABytes / (kKiB * kKiB)) + " MiB";
    if (ABytes % kKiB == 0)
        return std::to_string(ABytes / kKiB) + " KiB";
    return std::to_string(ABytes) + " Bytes";
}

} // namespace

TFileStart ReadFileStart(const std::string& APath, size_t AMaxBytes)
{
    // Non-blocking, so that opening a FIFO cannot hang before it is recognised as one.
    const TFd fd(::open(APath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    // TFd closes the descriptor on every exit, the throws below included.
    if (fd.Get() < 0)
        throw EFileReadError(APath, ErrnoReason(errno));
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw EFileReadError(APath, "keine normale Datei");
    // One byte more than asked for tells whether the file goes on.
    std::string bytes;
    std::array<char, 65536> buffer{};
    // Reads until AMaxBytes + 1 bytes are held or the file ends, never asking for more than that:
    // with AMaxBytes 4 and a 10-byte file it stops at 5 bytes.
    while (bytes.size() <= AMaxBytes) {
        const size_t wanted = std::min(buffer.size(), AMaxBytes + 1 - bytes.size());
        const ssize_t n = ::read(fd.Get(), buffer.data(), wanted);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EFileReadError(APath, ErrnoReason(errno));
        if (n == 0)
            break;
        bytes.append(buffer.data(), static_cast<size_t>(n));
    }
    TFileStart start;
    // Complete only when the extra byte never arrived; Bytes are then cut back to at most
    // AMaxBytes.
    start.Complete = bytes.size() <= AMaxBytes;
    bytes.resize(std::min(bytes.size(), AMaxBytes));
    start.Bytes = std::move(bytes);
    start.Mode = info.st_mode;
    return start;
}

std::string ReadSmallFile(const std::string& APath, size_t AMaxBytes)
{
    TFileStart start = ReadFileStart(APath, AMaxBytes);
    if (!start.Complete)
        throw EFileReadError(APath, "größer als " + SizeText(AMaxBytes));
    return std::move(start.Bytes);
}

} // namespace Util
