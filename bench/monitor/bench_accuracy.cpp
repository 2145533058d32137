// How right the rates are against a real agent as it comes: the namespace device with 200
// interfaces and Net-SNMP's default 3 s counter cache (refreshed on the agent's own timer, in
// the middle of cycles as it falls), one port pair carrying a known, steady rate.
// - Starts: `tarnwell-cli watch --interval 1 --count 9`, again and again; the first sample of
//   tA (out) and of tB (in) of each.
// - Runs, side by side: at 1 s for the long time, at 2, 4 and 5 s for the short one; every
//   sample of tA and tB, as the history export holds them.
// Prints per part the samples, the worst deviation from the true rate and how many lie beyond
// ±20 %; exits with 1 when any does. Options: --starts N (20), --long-minutes M (30),
// --minutes K (5), --verbose. Needs root and `ip netns`.
#include "tests/monitor/netns_device.h"
#include "tests/support/built_programs.h"
#include "tests/support/process.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <future>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace MonitorTest;

namespace {

constexpr int32_t kVethPairs = 99;   // 198 veth ends, lo and the traffic link: 200 interfaces
constexpr double kTolerance = 0.20;
bool GVerbose = false;   // --verbose: every sample's deviation in per cent

struct TPart {
    std::string Name;
    std::vector<double> Samples;   // bit/s, of tA out and tB in
    std::string Error;
};

struct TPorts {
    int32_t Sender = 0;
    int32_t Receiver = 0;
};

std::vector<std::string> Cli(const std::vector<std::string>& AArgs)
{
    std::vector<std::string> argv = {TestSupport::CliProgram(), "--host", "127.0.0.1"};
    argv.insert(argv.end(), AArgs.begin(), AArgs.end());
    return argv;
}

TPorts FindPorts(const TNetnsDevice& ADevice)
{
    const auto result = ADevice.Run(Cli({"discover", "--json"}));
    if (result.ExitCode != 0)
        throw std::runtime_error("discover: " + result.Stdout + result.Stderr);
    const nlohmann::json discovery = nlohmann::json::parse(result.Stdout);
    TPorts ports;
    for (const auto& row : discovery.at("interfaces")) {
        if (row.at("descr") == "tA")
            ports.Sender = row.at("ifIndex").get<int32_t>();
        if (row.at("descr") == "tB")
            ports.Receiver = row.at("ifIndex").get<int32_t>();
    }
    if (ports.Sender == 0 || ports.Receiver == 0)
        throw std::runtime_error("tA or tB not found");
    return ports;
}

std::vector<std::string> Fields(const std::string& ALine)
{
    std::vector<std::string> fields;
    std::istringstream stream(ALine);
    std::string field;
    while (std::getline(stream, field, '\t'))
        fields.push_back(field);
    return fields;
}

// The samples of tA out and tB in of a history export (tab-separated): all, or the first of each.
std::vector<double> ReadSamples(const std::string& AFile, const TPorts& APorts, bool AFirstOnly)
{
    std::ifstream in(AFile);
    std::string line;
    std::getline(in, line);   // the header
    std::vector<double> out;
    std::vector<double> incoming;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::vector<std::string> fields = Fields(line);
        if (fields.size() < 8)
            continue;
        const int32_t ifIndex = std::stoi(fields[1]);
        if (ifIndex == APorts.Sender)
            out.push_back(std::stod(fields[7]));
        if (ifIndex == APorts.Receiver)
            incoming.push_back(std::stod(fields[6]));
    }
    if (AFirstOnly) {
        out.resize(std::min<size_t>(out.size(), 1));
        incoming.resize(std::min<size_t>(incoming.size(), 1));
    }
    out.insert(out.end(), incoming.begin(), incoming.end());
    return out;
}

// One watch to its end; the samples of the two ports.
TPart Watch(const TNetnsDevice& ADevice, const TPorts& APorts, const std::string& AName, int32_t AInterval,
            int64_t ACount, bool AFirstOnly, const std::string& AFile)
{
    TPart part{AName, {}, {}};
    const auto result = ADevice.Run(Cli({"watch", "--interval", std::to_string(AInterval), "--count",
                                         std::to_string(ACount), "--history", "100000", "--csv", AFile,
                                         "--csv-separator", "tab"}));
    if (result.ExitCode != 0)
        part.Error = result.Stderr;
    else
        part.Samples = ReadSamples(AFile, APorts, AFirstOnly);
    std::remove(AFile.c_str());
    return part;
}

bool Report(const TPart& APart, double ATrueBps)
{
    if (!APart.Error.empty()) {
        std::cout << APart.Name << ": failed: " << APart.Error << "\n";
        return false;
    }
    double worst = 0;
    size_t beyond = 0;
    for (const double sample : APart.Samples) {
        const double deviation = sample / ATrueBps - 1;
        worst = std::abs(deviation) > std::abs(worst) ? deviation : worst;
        beyond += std::abs(deviation) > kTolerance ? 1 : 0;
    }
    if (GVerbose) {
        for (const double sample : APart.Samples)
            std::printf("%+.0f ", (sample / ATrueBps - 1) * 100);
        std::printf("\n");
    }
    std::printf("%-28s %6zu samples, worst %+6.1f %%, beyond ±20 %%: %zu\n", APart.Name.c_str(), APart.Samples.size(),
                worst * 100, beyond);
    return beyond == 0 && !APart.Samples.empty();
}

int Option(int AArgc, char** AArgv, const std::string& AName, int ADefault)
{
    for (int i = 1; i + 1 < AArgc; ++i) {
        if (AArgv[i] == AName)
            return std::stoi(AArgv[i + 1]);
    }
    return ADefault;
}

} // namespace

int main(int AArgc, char** AArgv)
try {
    if (const std::string reason = TNetnsDevice::Unavailable(); !reason.empty()) {
        std::cout << "skipped: " << reason << "\n";
        return 0;
    }
    GVerbose = std::find(AArgv + 1, AArgv + AArgc, std::string("--verbose")) != AArgv + AArgc;
    const int starts = Option(AArgc, AArgv, "--starts", 20);
    const int longMinutes = Option(AArgc, AArgv, "--long-minutes", 30);
    const int minutes = Option(AArgc, AArgv, "--minutes", 5);

    TNetnsDevice device(kVethPairs, 0);
    device.SetCounterCacheSeconds(3);
    const TPorts ports = FindPorts(device);
    const TestSupport::TTempDir dir;
    TNetnsTraffic traffic(device);
    std::this_thread::sleep_for(std::chrono::seconds(1));

    std::vector<std::future<TPart>> runs;
    runs.push_back(std::async(std::launch::async, [&] {
        return Watch(device, ports, "at 1 s, " + std::to_string(longMinutes) + " min", 1, longMinutes * 60LL, false,
                     dir.Path() + "/long.csv");
    }));
    for (const int interval : {2, 4, 5}) {
        runs.push_back(std::async(std::launch::async, [&, interval] {
            return Watch(device, ports, "at " + std::to_string(interval) + " s, " + std::to_string(minutes) + " min",
                         interval, minutes * 60LL / interval, false, dir.Path() + "/run" + std::to_string(interval) + ".csv");
        }));
    }
    TPart first{"first values of " + std::to_string(starts) + " starts", {}, {}};
    for (int i = 0; i < starts; ++i) {
        TPart start = Watch(device, ports, "", 1, 9, true, dir.Path() + "/start.csv");
        first.Samples.insert(first.Samples.end(), start.Samples.begin(), start.Samples.end());
        if (!start.Error.empty())
            first.Error = start.Error;
    }
    std::vector<TPart> parts;
    for (auto& run : runs)
        parts.push_back(run.get());
    parts.insert(parts.begin(), first);
    traffic.Stop();

    const double trueBps = traffic.WireBps();
    std::printf("true rate %.0f bit/s (%.1f s of traffic)\n", trueBps, traffic.Seconds());
    bool right = true;
    for (const TPart& part : parts)
        right = Report(part, trueBps) && right;
    return right ? 0 : 1;
} catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 2;
}
