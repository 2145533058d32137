/*
 * Reads the first line of a secret file through ReadFileStart, strips one trailing carriage
 * return, refuses the line when it is empty or over 4096 bytes, and reports whether group or
 * others may read the file.
 */
#include "util/secret_file.h"

#include "util/regular_file.h"

#include <sys/stat.h>
#include <utility>

namespace Util {

namespace {

constexpr size_t kMaxSecretFile = 4096;

} // namespace

TSecretFile ReadSecretFile(const std::string& APath)
{
    TFileStart file;
    try {
        // One byte over the longest line, to tell a line that is too long.
        file = ReadFileStart(APath, kMaxSecretFile + 1);
    } catch (const EFileReadError& e) {
        throw ESecretFileError(ESecretFileError::TKind::Unreadable, e.Path, e.Reason);
    }
    // Without a newline find gives npos, and the whole read becomes the line.
    std::string line = file.Bytes.substr(0, file.Bytes.find('\n'));
    // A line of exactly 4096 bytes passes; one with no newline in the 4097 bytes read is refused,
    // while anything after the first line is ignored.
    if (line.size() > kMaxSecretFile)
        throw ESecretFileError(ESecretFileError::TKind::Unreadable, APath, "die erste Zeile ist länger als 4 KiB");
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty())
        throw ESecretFileError(ESecretFileError::TKind::Empty, APath, "die erste Zeile ist leer");
    // Only the group and other read bits count; write bits are ignored.
    return {std::move(line), (file.Mode & (S_IRGRP | S_IROTH)) != 0};
}

} // namespace Util
