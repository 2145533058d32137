#pragma once

#include "exporter/allowed_targets.h"
#include "exporter/profile.h"
#include "monitor/records.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace Exporter {

// A configuration that cannot be used. The text (German) names the file, the line where
// there is one, and what is wrong.
class EConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One entry of "auths": how to talk to the devices scraped with it.
struct TAuth {
    Snmp::TSnmpSettings Settings;            // everything but Host and Port
    std::chrono::seconds CacheTime{300};     // how long descriptive columns are reused
    // Some agents answer a walk with OIDs that do not increase; with this set such a table is
    // read row by row with Get instead of failing the scrape.
    bool AllowNonIncreasingOids = false;

    bool operator==(const TAuth&) const = default;
};

struct TExporterConfig {
    TAllowedTargets AllowedTargets;
    int32_t MaxConcurrentScrapes = 1024;   // a scrape waiting for its device costs a timer
    std::map<std::string, TAuth> Auths;
    // Always holds "default", the profile of scrapes that name none: the file's own, or
    // TProfile{} when the file has none of that name.
    std::map<std::string, TProfile> Profiles;
    std::vector<std::string> Warnings;       // German, one line each, never holding a secret
};

// Reads the YAML file. Secret files given by a relative name are looked up in
// $CREDENTIALS_DIRECTORY when set (systemd's LoadCredential=), else beside the file.
TExporterConfig LoadConfig(const std::string& APath);
// The same from text; AFileName is for the messages, ASecretFolder for relative secret names.
TExporterConfig ParseConfig(const std::string& AText, const std::string& AFileName, const std::string& ASecretFolder);

} // namespace Exporter
