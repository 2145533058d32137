/*
 * Finds the build's own programs by walking up from the running executable to the first folder
 * that holds CMakeCache.txt, then joining a fixed relative path for each program. It also tells
 * whether the AddressSanitizer runtime is loaded.
 */
#include "tests/support/built_programs.h"

#include <dlfcn.h>
#include <filesystem>
#include <stdexcept>

namespace TestSupport {

namespace {

std::filesystem::path BuildTree()
{
    // The search runs once per process because the static local is initialised once; every later
    // call returns the cached path.
    static const std::filesystem::path tree = [] {
        const auto self = std::filesystem::read_symlink("/proc/self/exe");
        // The loop stops before the filesystem root, so the root itself is never checked and the
        // search throws instead.
        for (auto dir = self.parent_path(); dir != dir.root_path(); dir = dir.parent_path())
            if (std::filesystem::exists(dir / "CMakeCache.txt")) return dir;
        throw std::runtime_error(self.string() + " lies in no build tree");
    }();
    return tree;
}

} // namespace

std::string CliProgram()
{
    return (BuildTree() / "cli" / "tarnwell-cli").string();
}

std::string WindowProgram()
{
    return (BuildTree() / "tarnwell").string();
}

std::string ExporterProgram()
{
    return (BuildTree() / "exporter" / "tarnwell-exporter").string();
}

bool UnderAddressSanitizer()
{
    // RTLD_DEFAULT searches every loaded object, and __asan_init is present only when the ASan
    // runtime is linked in.
    return dlsym(RTLD_DEFAULT, "__asan_init") != nullptr;
}

} // namespace TestSupport
