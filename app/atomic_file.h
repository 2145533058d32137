#pragma once

#include <filesystem>
#include <string_view>

namespace App {

enum class TAtomicWrite {
    Replace,     // an existing file is replaced
    CreateOnly   // an existing file stays; std::system_error with EEXIST
};

// Writes AData to a temporary file (mode 0600) in APath's folder, flushes it to disk and only
// then puts it in place, so that APath is never seen empty or half written, not even after a
// crash or a full disk. The folder must exist. Throws std::system_error.
void WriteFileAtomically(const std::filesystem::path& APath, std::string_view AData, TAtomicWrite AMode);

} // namespace App
