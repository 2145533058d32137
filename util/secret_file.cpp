#include "util/secret_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Util {

namespace {

constexpr size_t kMaxSecretFile = 4096;

[[noreturn]] void Fail(const std::string& APath, const std::string& AReason)
{
    throw ESecretFileError(ESecretFileError::TKind::Unreadable, APath, AReason);
}

std::string ErrnoReason(int AErrno)
{
    switch (AErrno) {
    case ENOENT:
    case ENOTDIR: return "Datei nicht gefunden";
    case EACCES:
    case EPERM: return "Zugriff verweigert";
    default: return std::strerror(AErrno);
    }
}

} // namespace

TSecretFile ReadSecretFile(const std::string& APath)
{
    // Non-blocking, so that opening a FIFO cannot hang before it is recognised as one.
    const int fd = ::open(APath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        Fail(APath, ErrnoReason(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        Fail(APath, "keine normale Datei");
    }
    std::string content(kMaxSecretFile + 1, '\0');
    size_t got = 0;
    while (got < content.size()) {
        const ssize_t n = ::read(fd, content.data() + got, content.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            Fail(APath, ErrnoReason(error));
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    content.resize(got);
    std::string line = content.substr(0, content.find('\n'));
    if (line.size() > kMaxSecretFile)
        Fail(APath, "die erste Zeile ist länger als 4 KiB");
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty())
        throw ESecretFileError(ESecretFileError::TKind::Empty, APath, "die erste Zeile ist leer");
    return {std::move(line), (info.st_mode & (S_IRGRP | S_IROTH)) != 0};
}

} // namespace Util
