#include "util/atomic_file.h"

#include "util/random.h"
#include "util/text_format.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace Util {

namespace {
constexpr int kTempAttempts = 16;
}

TAtomicFile::TAtomicFile(std::filesystem::path ATarget, mode_t APermissions) : FTarget(std::move(ATarget))
{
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
