#pragma once

#include <map>
#include <string>

namespace ExporterTest {

// What the agent tests give both a real snmpd and the exporter: a community and an SNMPv3
// authPriv user, with distinctive secrets so that the log and the answers can be searched for
// them.
inline const char* const kLabAgentUsers = "rocommunity Lab-Community-7x 127.0.0.1\n"
                                          "createUser monitor SHA-256 Core-Auth-Secret-1 AES Core-Priv-Secret-2\n"
                                          "rouser monitor priv\n";

// The exporter's secret files for them.
inline const std::map<std::string, std::string> kLabSecrets = {
    {"lab.community", "Lab-Community-7x"}, {"core.auth", "Core-Auth-Secret-1"}, {"core.priv", "Core-Priv-Secret-2"}};

// The auths lab_v2 (v2c) and core_v3 (authPriv) with short tries, as for devices nearby:
// entries of a configuration's auths map.
inline const char* const kLabAuths = R"(  lab_v2:
    version: 2c
    community_file: lab.community
    timeout_ms: 1000
  core_v3:
    version: 3
    user: monitor
    auth_protocol: SHA-256
    auth_password_file: core.auth
    priv_protocol: AES-128
    priv_password_file: core.priv
    timeout_ms: 1000
)";

// kLabSecrets and one more secret file.
inline std::map<std::string, std::string> LabSecretsAnd(const std::string& AFile, const std::string& ASecret)
{
    std::map<std::string, std::string> secrets = kLabSecrets;
    secrets.emplace(AFile, ASecret);
    return secrets;
}

} // namespace ExporterTest
