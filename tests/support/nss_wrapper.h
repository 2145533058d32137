#pragma once

#include <map>
#include <string>

namespace TestSupport {

// nss_wrapper resolves host names from a file of its own for the program it is preloaded into.
inline constexpr const char* NssWrapperLibrary = "/usr/lib/x86_64-linux-gnu/libnss_wrapper.so";

// The environment under which a program resolves names from AHostsFile, in the file's order.
// The sanitizers want to come first among the preloaded libraries; here they need not.
inline std::map<std::string, std::string> NssWrapperEnv(const std::string& AHostsFile)
{
    return {{"LD_PRELOAD", NssWrapperLibrary},
            {"NSS_WRAPPER_HOSTS", AHostsFile},
            {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
}

} // namespace TestSupport
