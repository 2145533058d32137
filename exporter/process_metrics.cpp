/*
 * Reads the exporter's own process figures from procfs and getrlimit, and turns each one into a
 * one-sample family named as Prometheus' process_* metrics. ReadProcStat parses /proc/self/stat
 * once per call. BootTime reads /proc/stat and OpenFileDescriptors counts /proc/self/fd. A figure
 * that cannot be read comes out as 0.
 */
#include "exporter/process_metrics.h"

#include "exporter/metric_sample.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace Exporter {

namespace {

using prometheus::MetricFamily;
using prometheus::MetricType;

struct TProcStat {
    double CpuSeconds = 0;
    double StartTicks = 0;   // clock ticks after boot
    double VirtualBytes = 0;
    double ResidentBytes = 0;
};

TProcStat ReadProcStat()
{
    std::ifstream file("/proc/self/stat");
    std::string text;
    std::getline(file, text);
    // The command name in brackets may hold spaces; the fields after it are plain numbers.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::vector<std::string> values;
    for (std::string value; fields >> value;)
        values.push_back(value);
    TProcStat stat;
    // Field numbers of proc(5), counted from the state, which is field 3.
    const auto field = [&](size_t ANumber) { return values.size() > ANumber - 3 ? std::stod(values[ANumber - 3]) : 0.0; };
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    // utime plus stime come in clock ticks: 250 ticks at 100 per second are 2.5 s.
    stat.CpuSeconds = (field(14) + field(15)) / ticks;
    stat.StartTicks = field(22);
    stat.VirtualBytes = field(23);
    // RSS comes in pages, while vsize is already in bytes.
    stat.ResidentBytes = field(24) * static_cast<double>(::sysconf(_SC_PAGESIZE));
    return stat;
}

double BootTime()
{
    std::ifstream file("/proc/stat");
    std::string key;
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        double value = 0;
        if (words >> key >> value && key == "btime")
            return value;
    }
    return 0;
}

double OpenFileDescriptors()
{
    std::error_code error;
    double count = 0;
    // An error, on opening or while stepping, ends the count with what was counted so far.
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end; it.increment(error))
        ++count;
    return count;
}

} // namespace

std::vector<MetricFamily> ProcessMetricFamilies()
{
    const TProcStat stat = ReadProcStat();
    // It stays zero-initialised if getrlimit fails, so process_max_fds is then 0.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    // The start time is boot time plus the start ticks as seconds: btime 1000 and 500 ticks at 100
    // per second give 1005.
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    return {
        SingleSampleFamily("process_cpu_seconds_total", "Verbrauchte CPU-Zeit (Benutzer und System) in Sekunden",
               MetricType::Counter, stat.CpuSeconds),
        SingleSampleFamily("process_resident_memory_bytes", "Belegter Arbeitsspeicher (RSS) in Bytes", MetricType::Gauge,
               stat.ResidentBytes),
        SingleSampleFamily("process_virtual_memory_bytes", "Virtueller Speicher in Bytes", MetricType::Gauge, stat.VirtualBytes),
        SingleSampleFamily("process_open_fds", "Offene Dateideskriptoren", MetricType::Gauge, OpenFileDescriptors()),
        SingleSampleFamily("process_max_fds", "Höchstzahl offener Dateideskriptoren", MetricType::Gauge,
               static_cast<double>(files.rlim_cur)),
        SingleSampleFamily("process_start_time_seconds", "Startzeit des Prozesses seit der Unix-Epoche in Sekunden",
               MetricType::Gauge, BootTime() + stat.StartTicks / ticks),
    };
}

} // namespace Exporter
