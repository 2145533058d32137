/*
 * Runs the exporter program for tests. Rewrite writes the secret files and the YAML configuration
 * into FDir, and the constructor starts the exporter on a free loopback port. The constructor
 * returns only once the log reports that the exporter is listening. Get sends HTTP GETs to that
 * port. Scrape builds the /snmp query from a URL-encoded target and auth and sends the scrape
 * timeout header. Rewrite can be called again later to change the files of a running exporter.
 */
#include "tests/exporter/exporter_process.h"

#include "tests/support/built_programs.h"
#include "tests/support/loopback_socket.h"

#include <chrono>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

namespace ExporterTest {

void WriteSecretFiles(const std::string& AFolder, const std::map<std::string, std::string>& ASecrets)
{
    // Each secret goes to its own file, which is then set to mode 0600.
    for (const auto& [name, content] : ASecrets) {
        const std::string path = AFolder + "/" + name;
        TestSupport::WriteTextFile(path, content);
        ::chmod(path.c_str(), 0600);
    }
}

TExporterProcess::TExporterProcess(const std::string& AConfigYaml, const std::map<std::string, std::string>& ASecrets,
                                   const std::vector<std::string>& AExtraArgs, const std::string& AListenHost)
{
    Rewrite(AConfigYaml, ASecrets);
    // Addresses containing ':' are IPv6 literals and get brackets, so "::1" becomes "[::1]:port"
    // and the port stays separable.
    const std::string host = AListenHost.find(':') != std::string::npos ? "[" + AListenHost + "]" : AListenHost;
    // A port that was free a moment ago may be taken by a test running in parallel: then the
    // exporter ends at once, and another port is tried. It listens once it says so (plain GETs
    // cannot tell with TLS or a password).
    for (int attempt = 0; attempt < 5; ++attempt) {
        // A fresh port is drawn on every attempt, since the previous one may have been taken.
        FPort = TestSupport::FreeTcpPort();
        std::vector<std::string> argv = {TestSupport::ExporterProgram(), "--config", FDir.File("tarnwell-exporter.yml"), "--listen",
                                         host + ":" + std::to_string(FPort)};
        argv.insert(argv.end(), AExtraArgs.begin(), AExtraArgs.end());
        FProcess = std::make_unique<TestSupport::TChildProcess>(argv, FDir.File("exporter.log"));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Wait with zero time is true once the exporter has ended, usually because the port was
        // taken. This ends the polling loop and moves on to the next attempt. Each attempt waits
        // at most 20 seconds.
        while (!FProcess->Wait(std::chrono::milliseconds(0)) && std::chrono::steady_clock::now() < deadline) {
            if (Log().find(" lauscht auf ") != std::string::npos)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Reached after five attempts without the listening line; the log of the last attempt goes
    // into the message.
    throw std::runtime_error("tarnwell-exporter did not start:\n" + FProcess->Log());
}

void TExporterProcess::Rewrite(const std::string& AConfigYaml, const std::map<std::string, std::string>& ASecrets) const
{
    WriteSecretFiles(FDir.Path(), ASecrets);
    TestSupport::WriteTextFile(FDir.File("tarnwell-exporter.yml"), AConfigYaml);
}

THttpResult TExporterProcess::Get(const std::string& APathAndQuery, const std::map<std::string, std::string>& AHeaders) const
{
    return HttpGet(FPort, APathAndQuery, AHeaders);
}

THttpResult TExporterProcess::Scrape(const std::string& ATarget, const std::string& AAuth, double ATimeoutSeconds) const
{
    // std::to_string formats the timeout with six decimals, so 2.5 is sent as "2.500000".
    return Get(ScrapePath(ATarget, AAuth), {{"X-Prometheus-Scrape-Timeout-Seconds", std::to_string(ATimeoutSeconds)}});
}

std::string ScrapePath(const std::string& ATarget, const std::string& AAuth)
{
    return "/snmp?target=" + UrlEncode(ATarget) + "&auth=" + UrlEncode(AAuth);
}

std::unique_ptr<TExporterProcess> StartNamespaceDeviceExporter(const std::string& AGeneral)
{
    // AGeneral is joined to "auths:" directly, so it must end in a newline for that key to start
    // its own line.
    return std::make_unique<TExporterProcess>(AGeneral +
                                              "auths:\n"
                                              "  lab_v2:\n"
                                              "    version: 2c\n"
                                              "    community_file: lab.community\n"
                                              "    cache_seconds: 3600\n",
                                              std::map<std::string, std::string>{{"lab.community", "public"}});
}

} // namespace ExporterTest
