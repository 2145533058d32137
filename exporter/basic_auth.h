#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace Exporter {

// User names and passwords of HTTP basic authentication, checked against bcrypt hashes by the
// system's crypt (libxcrypt). A bcrypt takes tens of milliseconds by design, too long for every
// scrape: a pair that passed is remembered, as a salted SHA-256, never in clear. Safe from any
// thread.
class TBasicAuth {
public:
    explicit TBasicAuth(std::map<std::string, std::string> AUsers);

    // True when the pair passed before; costs no bcrypt.
    bool Remembered(const std::string& AUser, const std::string& APassword) const;
    // True when the password is the user's. An unknown user costs a bcrypt as well, so that
    // the time taken does not tell which users exist.
    bool Check(const std::string& AUser, const std::string& APassword);

private:
    using TDigest = std::array<uint8_t, 32>;
    TDigest Digest(const std::string& AUser, const std::string& APassword) const;

    const std::map<std::string, std::string> FUsers;
    std::array<uint8_t, 32> FSalt{};
    mutable std::mutex FLock;
    std::set<TDigest> FPassed;
};

// The user and the password of an Authorization header of basic authentication: "Basic" and
// the base64 of user:password. Nothing when the header is not one (another scheme, broken
// base64, no ':').
std::optional<std::pair<std::string, std::string>> ReadBasicAuthorization(std::string_view AHeader);

} // namespace Exporter
