#include "util/atomic_file.h"

#include "util/random.h"
#include "util/text_format.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Util {

namespace {

constexpr int kTempAttempts = 16;
constexpr int kMaxLinkHops = 40;

// The file a chain of symbolic links ends at (the path itself when it is no link), so that the
// new content replaces the target and the links stay links.
std::filesystem::path ResolveLinks(std::filesystem::path APath)
{
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::error_code error;
        if (!std::filesystem::is_symlink(APath, error))
            return APath;
        const std::filesystem::path target = std::filesystem::read_symlink(APath, error);
        if (error)
            return APath;
        APath = target.is_absolute() ? target : APath.parent_path() / target;
    }
    throw std::system_error(ELOOP, std::generic_category(), "Datei kann nicht geschrieben werden: " + APath.string());
}

} // namespace

TAtomicFile::TAtomicFile(std::filesystem::path ATarget, mode_t APermissions) : FTarget(ResolveLinks(std::move(ATarget)))
{
    // Only a regular file may be replaced: renaming over a device node or a FIFO would destroy
    // it, and a folder would fail only at the very end, after all the work.
    struct stat existing {};
    const bool exists = CheckTarget(&existing);
    const std::filesystem::path folder = FTarget.has_parent_path() ? FTarget.parent_path() : ".";
    for (int attempt = 0; attempt < kTempAttempts && FFd < 0; ++attempt) {
        // A short name of its own, so that any name the target may have still fits.
        FTempPath = (folder / Format(".tw%08x.tmp", RandomInt(0xFFFFFFFFu))).string();
        // O_EXCL: never follows or reuses a name someone else put there.
        FFd = ::open(FTempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, APermissions);
        if (FFd < 0 && errno != EEXIST)
            Fail(FTarget);
    }
    if (FFd < 0)
        Fail(FTarget);
    if (exists) {
        // The replaced file keeps its owner and mode, never wider than this writer allows.
        ::fchmod(FFd, existing.st_mode & APermissions & 07777);
        if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())
            [[maybe_unused]] const int ignored = ::fchown(FFd, existing.st_uid, existing.st_gid);
    }
}

bool TAtomicFile::CheckTarget(struct stat* AInfo) const
{
    if (::stat(FTarget.c_str(), AInfo) != 0)
        return false;
    if (S_ISDIR(AInfo->st_mode)) {
        errno = EISDIR;
        Fail(FTarget);
    }
    if (!S_ISREG(AInfo->st_mode)) {
        errno = ENXIO;
        Fail(FTarget);
    }
    return true;
}

TAtomicFile::~TAtomicFile()
{
    if (FFd >= 0)
        ::close(FFd);
    if (!FCommitted)
        ::unlink(FTempPath.c_str());
}

void TAtomicFile::Fail(const std::filesystem::path& APath) const
{
    throw std::system_error(errno, std::generic_category(), "Datei kann nicht geschrieben werden: " + APath.string());
}

void TAtomicFile::Write(std::string_view AData)
{
    while (!AData.empty()) {
        const ssize_t written = ::write(FFd, AData.data(), AData.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            Fail(FTarget);
        }
        AData.remove_prefix(static_cast<size_t>(written));
    }
}

void TAtomicFile::Commit(TMode AMode)
{
    if (::fsync(FFd) != 0)
        Fail(FTarget);
    // Closing reports late write errors (network file systems).
    const int fd = FFd;
    FFd = -1;
    if (::close(fd) != 0)
        Fail(FTarget);
    // rename() replaces atomically; link() never replaces, which makes "create once" race-free
    // (the temporary name is removed by the destructor).
    if (AMode == TMode::Replace) {
        struct stat existing {};
        CheckTarget(&existing);
        if (::rename(FTempPath.c_str(), FTarget.c_str()) != 0)
            Fail(FTarget);
        FCommitted = true;
    } else if (::link(FTempPath.c_str(), FTarget.c_str()) != 0) {
        Fail(FTarget);
    }
    // Makes the new directory entry itself durable.
    const std::filesystem::path folder = FTarget.has_parent_path() ? FTarget.parent_path() : ".";
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void WriteFileAtomically(const std::filesystem::path& APath, std::string_view AData, TAtomicFile::TMode AMode,
                         mode_t APermissions)
{
    TAtomicFile file(APath, APermissions);
    file.Write(AData);
    file.Commit(AMode);
}

} // namespace Util
