/*
 * Builds a reference list of interfaces by running snmpbulkwalk once per column and parsing its
 * text output, and converts the two outputs of the code under test into the same TReferencePort
 * form, so tests can compare them with ==. Walk turns each output line into a row of instance
 * arcs, type and value. ReferenceInterfaces seeds one port per row of the description column, lets
 * every later column fill only ports already seeded, and then gathers IP addresses from two
 * address tables. A failing tool run throws std::runtime_error, and the std::sto* calls throw on
 * values that are not numbers.
 */
#include "tests/monitor/reference_interfaces.h"

#include "tests/support/process.h"

#include <algorithm>
#include <arpa/inet.h>
#include <bit>
#include <map>
#include <sstream>
#include <stdexcept>

namespace MonitorTest {

namespace {

// One parsed output line: for `.1.3.6.1.2.1.2.2.1.2.1 = STRING: "lo"` walked under that ten-arc
// column, Instance is {1}, Type "STRING" and Value "lo" without its quotes.
struct TToolRow {
    std::vector<uint32_t> Instance;   // arcs below the column
    std::string Type;                 // "STRING", "Gauge32", ... ("" for an empty string)
    std::string Value;
};

// Splits dotted text into numbers; the empty piece before a leading dot is skipped, so ".1.3.6"
// and "1.3.6" both give {1, 3, 6}, and std::stoul throws on a piece that is not a number.
std::vector<uint32_t> Arcs(const std::string& AText)
{
    std::vector<uint32_t> arcs;
    std::istringstream parts(AText);
    std::string part;
    while (std::getline(parts, part, '.')) {
        if (!part.empty())
            arcs.push_back(static_cast<uint32_t>(std::stoul(part)));
    }
    return arcs;
}

// Lines such as `.1.3.6.1.2.1.2.2.1.2.1 = STRING: "lo"` or `.1.3...18.1 = ""`.
std::vector<TToolRow> Walk(const std::vector<std::string>& APrefix, const std::string& ATarget, const std::string& AColumn)
{
    std::vector<std::string> argv = APrefix;
    // -On keeps the OIDs numeric so Arcs can split them, and -Ot prints time ticks as plain
    // numbers.
    for (const char* arg : {"snmpbulkwalk", "-v2c", "-c", "public", "-On", "-Ot", "-Cr25"})
        argv.emplace_back(arg);
    argv.push_back(ATarget);
    argv.push_back(AColumn);
    const auto result = TestSupport::RunProcess(argv, {{"MIBS", ""}});
    // A nonzero exit is turned into an exception carrying the tool's stderr, so a test fails
    // instead of comparing against an empty walk.
    if (result.ExitCode != 0)
        throw std::runtime_error("snmpbulkwalk failed: " + result.Stderr);
    const size_t columnArcs = Arcs(AColumn).size();
    std::vector<TToolRow> rows;
    std::istringstream lines(result.Stdout);
    std::string line;
    while (std::getline(lines, line)) {
        // Lines without " = " are skipped, such as continuation lines of a value that spans
        // several lines.
        const auto equals = line.find(" = ");
        if (equals == std::string::npos)
            continue;
        const std::vector<uint32_t> arcs = Arcs(line.substr(0, equals));
        // A row needs at least one arc below the column, because callers read Instance.back() and
        // Instance[0..1] without checking for an empty Instance.
        if (arcs.size() <= columnArcs)
            continue;   // "No Such Object available on this agent at this OID"
        TToolRow row{{arcs.begin() + static_cast<std::ptrdiff_t>(columnArcs), arcs.end()}, "", line.substr(equals + 3)};
        const auto colon = row.Value.find(": ");
        // A value that begins with a quote is never split, so a quoted string that contains ": "
        // keeps its whole text and Type stays "".
        if (colon != std::string::npos && row.Value.front() != '"') {
            row.Type = row.Value.substr(0, colon);
            row.Value = row.Value.substr(colon + 2);
        }
        // Only one pair of enclosing quotes is removed, and a lone `"` is kept because the size
        // test requires two characters.
        if (row.Value.size() >= 2 && row.Value.front() == '"' && row.Value.back() == '"')
            row.Value = row.Value.substr(1, row.Value.size() - 2);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string Dotted(const std::vector<uint32_t>& AArcs, size_t AFrom, size_t ACount)
{
    std::string text;
    for (size_t i = AFrom; i < AFrom + ACount; ++i)
        text += (text.empty() ? "" : ".") + std::to_string(AArcs[i]);
    return text;
}

// Keeps the first occurrence and its position, so addresses stay in walk order and an address
// reported by both tables is listed once.
void AddUnique(std::vector<std::string>& AList, const std::string& AText)
{
    if (std::find(AList.begin(), AList.end(), AText) == AList.end())
        AList.push_back(AText);
}

} // namespace

// Printer that gtest finds by argument-dependent lookup, so a failed == shows every field, IPs
// included.
void PrintTo(const TReferencePort& APort, std::ostream* AOut)
{
    *AOut << "{" << APort.IfIndex << " descr=" << APort.Descr << " name=" << APort.Name << " alias=" << APort.Alias
          << " speed=" << APort.SpeedBps << " admin=" << APort.AdminStatus << " oper=" << APort.OperStatus
          << " use64=" << APort.Use64 << " ip=[";
    for (const std::string& ip : APort.Ip)
        *AOut << ip << " ";
    *AOut << "]}";
}

std::vector<TReferencePort> ReferenceInterfaces(const std::vector<std::string>& APrefix, const std::string& ATarget)
{
    const auto walk = [&](const char* AColumn) { return Walk(APrefix, ATarget, AColumn); };
    // An ordered map keyed by ifIndex, so the returned list is sorted by ifIndex whatever order
    // the walks return.
    std::map<int32_t, TReferencePort> ports;
    // Only this column creates ports, taking the last instance arc as the ifIndex; every later
    // column is joined against these entries.
    for (const TToolRow& row : walk("1.3.6.1.2.1.2.2.1.2")) {
        TReferencePort& port = ports[static_cast<int32_t>(row.Instance.back())];
        port.IfIndex = static_cast<int32_t>(row.Instance.back());
        port.Descr = row.Value;
    }
    // Applies AApply to each row whose ifIndex already has a port; rows for indexes the
    // description column did not list are dropped.
    const auto each = [&](const char* AColumn, auto AApply) {
        for (const TToolRow& row : walk(AColumn)) {
            const auto port = ports.find(static_cast<int32_t>(row.Instance.back()));
            if (port != ports.end())
                AApply(port->second, row);
        }
    };
    each("1.3.6.1.2.1.2.2.1.5", [](TReferencePort& p, const TToolRow& r) { p.SpeedBps = std::stoull(r.Value); });
    each("1.3.6.1.2.1.2.2.1.7", [](TReferencePort& p, const TToolRow& r) { p.AdminStatus = std::stoi(r.Value); });
    each("1.3.6.1.2.1.2.2.1.8", [](TReferencePort& p, const TToolRow& r) { p.OperStatus = std::stoi(r.Value); });
    each("1.3.6.1.2.1.31.1.1.1.1", [](TReferencePort& p, const TToolRow& r) { p.Name = r.Value; });
    each("1.3.6.1.2.1.31.1.1.1.18", [](TReferencePort& p, const TToolRow& r) { p.Alias = r.Value; });
    // The second speed column is in Mbit/s and the larger of the two readings wins. Example:
    // 4294967295 from the first column and 10000 from this one give 10'000'000'000.
    each("1.3.6.1.2.1.31.1.1.1.15", [](TReferencePort& p, const TToolRow& r) {
        p.SpeedBps = std::max<uint64_t>(p.SpeedBps, std::stoull(r.Value) * 1'000'000);
    });
    // Use64 is true only if this column returned a Counter64 row for the port; a port without any
    // row keeps false.
    each("1.3.6.1.2.1.31.1.1.1.6", [](TReferencePort& p, const TToolRow& r) { p.Use64 = r.Type == "Counter64"; });

    std::map<std::string, int> masks;
    for (const TToolRow& row : walk("1.3.6.1.2.1.4.20.1.3")) {
        in_addr mask{};
        inet_pton(AF_INET, row.Value.c_str(), &mask);
        masks[Dotted(row.Instance, 0, 4)] = std::popcount(mask.s_addr);
    }
    bool ipv4Found = false;
    // This table's value is the ifIndex and its first four instance arcs are the address; masks.at
    // throws if the mask column had no row for that address.
    for (const TToolRow& row : walk("1.3.6.1.2.1.4.20.1.2")) {
        const auto port = ports.find(std::stoi(row.Value));
        if (port == ports.end())
            continue;
        const std::string address = Dotted(row.Instance, 0, 4);
        AddUnique(port->second.Ip, address + "/" + std::to_string(masks.at(address)));
        ipv4Found = true;
    }
    std::map<std::vector<uint32_t>, uint32_t> prefixes;
    // Maps an address-table instance to the last arc of the OID value, used below as the prefix
    // length; rows of any other type are ignored.
    for (const TToolRow& row : walk("1.3.6.1.2.1.4.34.1.5")) {
        if (row.Type == "OID")
            prefixes[row.Instance] = Arcs(row.Value).back();
    }
    for (const TToolRow& row : walk("1.3.6.1.2.1.4.34.1.3")) {
        const auto port = ports.find(std::stoi(row.Value));
        const std::vector<uint32_t>& index = row.Instance;
        // The instance holds an address type, a length and that many address arcs, so its size
        // must be the length plus two; malformed rows are skipped.
        if (port == ports.end() || index.size() < 2 || index.size() != index[1] + 2)
            continue;
        std::string text;
        // Example: instance {2, 16, 0, ..., 0, 1} becomes "::1", and with a prefix of 128 it
        // becomes "::1/128".
        if (index[0] == 2 && index[1] == 16) {
            in6_addr address{};
            for (size_t i = 0; i < 16; ++i)
                address.s6_addr[i] = static_cast<uint8_t>(index[i + 2]);
            char buffer[INET6_ADDRSTRLEN];
            text = inet_ntop(AF_INET6, &address, buffer, sizeof(buffer));
        } else if (index[0] == 1 && index[1] == 4 && !ipv4Found) {
            text = Dotted(index, 2, 4);
        } else {
            continue;
        }
        const auto prefix = prefixes.find(index);
        // A prefix of 0 or no prefix row leaves the address without a suffix.
        if (prefix != prefixes.end() && prefix->second > 0)
            text += "/" + std::to_string(prefix->second);
        AddUnique(port->second.Ip, text);
    }

    std::vector<TReferencePort> list;
    for (auto& [index, port] : ports)
        list.push_back(std::move(port));
    return list;
}

std::vector<TReferencePort> FromDiscoverJson(const nlohmann::json& AOutput)
{
    std::vector<TReferencePort> ports;
    // Each value is read with at(), which throws if a key is missing; the fields follow
    // TReferencePort's declaration order.
    for (const auto& row : AOutput.at("interfaces")) {
        ports.push_back({row.at("ifIndex").get<int32_t>(), row.at("descr").get<std::string>(),
                         row.at("name").get<std::string>(), row.at("alias").get<std::string>(),
                         row.at("speedBps").get<uint64_t>(), row.at("adminStatus").get<int32_t>(),
                         row.at("operStatus").get<int32_t>(), row.at("use64").get<bool>(),
                         row.at("ip").get<std::vector<std::string>>()});
    }
    return ports;
}

// Copies the same fields out of a discovery result, with IpAddresses becoming Ip, so it can be
// compared with the other two sources.
std::vector<TReferencePort> FromPorts(const std::vector<Snmp::TPortInfo>& APorts)
{
    std::vector<TReferencePort> ports;
    for (const Snmp::TPortInfo& p : APorts)
        ports.push_back({p.IfIndex, p.Descr, p.Name, p.Alias, p.SpeedBps, p.AdminStatus, p.OperStatus, p.Use64,
                         p.IpAddresses});
    return ports;
}

} // namespace MonitorTest
