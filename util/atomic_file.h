#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace Util {

// A file written under a temporary name beside its target and put in place only when complete,
// so that the target is never seen empty or half written, not after a crash or a full disk
// either. A symbolic link is followed: its final target gets the content and keeps its owner
// and mode, the link stays. A target that exists but is no regular file is refused from the
// start (EISDIR for a folder, ENXIO for a device, FIFO or socket). Failures throw
// std::system_error naming the file; an uncommitted temporary file is removed again.
class TAtomicFile {
public:
    enum class TMode {
        Replace,     // an existing target is replaced
        CreateOnly   // an existing target stays; std::system_error with EEXIST
    };

    // APermissions before the umask; the folder must exist.
    explicit TAtomicFile(std::filesystem::path ATarget, mode_t APermissions = 0666);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    void Write(std::string_view AData);
    // Flushes to disk and puts the file in place.
    void Commit(TMode AMode = TMode::Replace);

private:
    [[noreturn]] void Fail(const std::filesystem::path& APath) const;
    // False when the target does not exist yet; raises when it is no regular file.
    bool CheckTarget(struct stat* AInfo) const;

    std::filesystem::path FTarget;
    std::string FTempPath;
    int FFd = -1;
    bool FCommitted = false;
};

// The whole content at once: TAtomicFile, written and committed.
void WriteFileAtomically(const std::filesystem::path& APath, std::string_view AData,
                         TAtomicFile::TMode AMode = TAtomicFile::TMode::Replace, mode_t APermissions = 0666);

} // namespace Util
