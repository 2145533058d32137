#include "app/atomic_file.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace App {

namespace {

std::system_error FileError(const std::filesystem::path& APath)
{
    return std::system_error(errno, std::generic_category(), "Datei kann nicht geschrieben werden: " + APath.string());
}

// An open temporary file, closed and removed when the object goes unless it was renamed.
class TTempFile {
public:
    TTempFile(std::string APath, int AFd) : FPath(std::move(APath)), FFd(AFd) {}
    ~TTempFile()
    {
        if (FFd >= 0)
            ::close(FFd);
        if (!FRenamed)
            ::unlink(FPath.c_str());
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    const std::string& Path() const { return FPath; }
    bool Write(std::string_view AData) const
    {
        while (!AData.empty()) {
            const ssize_t written = ::write(FFd, AData.data(), AData.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0)
                return false;
            AData.remove_prefix(static_cast<size_t>(written));
        }
        return true;
    }
    // Flushes to disk and closes; closing reports late write errors (network file systems).
    bool Finish()
    {
        const int fd = std::exchange(FFd, -1);
        const bool synced = ::fsync(fd) == 0;
        return ::close(fd) == 0 && synced;
    }

    void Renamed() { FRenamed = true; }

private:
    std::string FPath;
    int FFd;
    bool FRenamed = false;
};

} // namespace

void WriteFileAtomically(const std::filesystem::path& APath, std::string_view AData, TAtomicWrite AMode)
{
    const std::filesystem::path folder = APath.has_parent_path() ? APath.parent_path() : std::filesystem::path(".");
    std::string pattern = (folder / ("." + APath.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        throw FileError(pattern);
    TTempFile temp(pattern, fd);
    if (::fchmod(fd, 0600) != 0 || !temp.Write(AData) || !temp.Finish())
        throw FileError(temp.Path());
    // rename() replaces atomically; link() never replaces, which makes "create once" race-free
    // (the temporary name is removed afterwards).
    if (AMode == TAtomicWrite::Replace) {
        if (::rename(temp.Path().c_str(), APath.c_str()) != 0)
            throw FileError(APath);
        temp.Renamed();
    } else if (::link(temp.Path().c_str(), APath.c_str()) != 0) {
        throw FileError(APath);
    }
    // Makes the new directory entry itself durable.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace App
