#pragma once

#include "tests/exporter/http_get.h"
#include "tests/support/process.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ExporterTest {

// tarnwell-exporter as a program on a free port of 127.0.0.1 (or of AListenHost), with its
// configuration and secret files (mode 0600) in its own temporary folder; secret names in the
// YAML are relative to that folder. AExtraArgs go on its command line.
class TExporterProcess {
public:
    TExporterProcess(const std::string& AConfigYaml, const std::map<std::string, std::string>& ASecrets,
                     const std::vector<std::string>& AExtraArgs = {}, const std::string& AListenHost = "127.0.0.1");

    uint16_t Port() const { return FPort; }
    pid_t Pid() const { return FProcess->Pid(); }
    std::string Log() const { return FProcess->Log(); }
    // The exit code, or nothing while it still runs after ATimeout.
    std::optional<int> Wait(std::chrono::milliseconds ATimeout) { return FProcess->Wait(ATimeout); }
    // Writes the configuration file and secret files anew, for a reload.
    void Rewrite(const std::string& AConfigYaml, const std::map<std::string, std::string>& ASecrets) const;
    THttpResult Get(const std::string& APathAndQuery, const std::map<std::string, std::string>& AHeaders = {}) const;
    // GET /snmp for a target and an auth, with the time-out header Prometheus sends.
    THttpResult Scrape(const std::string& ATarget, const std::string& AAuth, double ATimeoutSeconds = 5) const;

private:
    TestSupport::TTempDir FDir;
    uint16_t FPort = 0;
    std::unique_ptr<TestSupport::TChildProcess> FProcess;
};

// The path of a scrape of one device.
std::string ScrapePath(const std::string& ATarget, const std::string& AAuth);

// tarnwell-exporter for the agent of a namespace device (community "public") under the auth
// name "lab_v2", its descriptive columns kept for an hour; AGeneral are the configuration's
// keys besides auths, by default 127.0.0.1 as the only allowed target.
std::unique_ptr<TExporterProcess> StartNamespaceDeviceExporter(
    const std::string& AGeneral = "allowed_targets: [\"127.0.0.1\"]\n");

// Writes the secret files of ASecrets (name -> content) into AFolder with mode 0600.
void WriteSecretFiles(const std::string& AFolder, const std::map<std::string, std::string>& ASecrets);

} // namespace ExporterTest
