// tarnwell-exporter: Tarnwell's engine behind Prometheus, one device per scrape.
#include "exporter/command_line.h"
#include "exporter/exporter_config.h"
#include "exporter/exporter_service.h"
#include "exporter/http_server.h"
#include "exporter/log.h"
#include "exporter/web_config.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>

namespace {

// How long scrapes in progress may go on after SIGTERM, and how long the server then has at
// most to send the last answers: systemd waits 90 s, an operator far less.
constexpr std::chrono::milliseconds kShutdownGrace{3000};
constexpr std::chrono::milliseconds kAnswerFlush{1000};


// Every HTTP connection holds a descriptor; thousands of scrapes waiting at once need more
// than the usual soft limit of 1024, and the hard limit is there to be used. The limit in force.
uint64_t RaiseFileLimit()
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0)
        return 1024;
    if (files.rlim_cur < files.rlim_max) {
        const rlim_t before = files.rlim_cur;
        files.rlim_cur = files.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &files) != 0)
            files.rlim_cur = before;
    }
    return files.rlim_cur;
}

// Blocks of 128 KiB and more (the compressor's state, a burst of scrapes handed over at once,
// a large answer) come from the system and go back to it when freed. glibc would otherwise
// raise that bound after the first such block is freed and keep the next ones in the heap,
// where a burst's high-water mark stays in memory for good.
void ReturnLargeBlocks()
{
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

} // namespace

int main(int argc, char** argv)
{
    ReturnLargeBlocks();
    Exporter::TCommandLine options;
    try {
        options = Exporter::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const Util::EUsageError& error) {
        std::cerr << error.what() << "\n\n" << Exporter::UsageText;
        return 2;
    }
    if (options.ShowHelp) {
        std::cout << Exporter::UsageText;
        return 0;
    }
    if (options.ShowVersion) {
        std::cout << "tarnwell-exporter " TARNWELL_VERSION "\n";
        return 0;
    }

    using Exporter::TLogLevel;
    Exporter::TLogger log(options.LogLevel, options.LogFormat);
    try {
        Exporter::TExporterConfig config = Exporter::LoadConfig(options.ConfigPath);
        for (const std::string& warning : config.Warnings)
            log.Log(TLogLevel::Warn, warning);
        if (config.AllowedTargets.Empty())
            log.Log(TLogLevel::Warn, "allowed_targets ist leer, jede Abfrage wird abgewiesen");
        const uint64_t descriptors = RaiseFileLimit();
        const Exporter::THttpLimits limits = Exporter::HttpLimits(config.MaxConcurrentScrapes, descriptors);
        log.Log(TLogLevel::Info, "Grenzen gesetzt",
                {{"descriptors", std::to_string(descriptors)},
                 {"max_concurrent_scrapes", std::to_string(config.MaxConcurrentScrapes)},
                 {"http_connections", std::to_string(limits.Connections)},
                 {"http_reserve_for_few", std::to_string(limits.Reserve)}});
        // Every thread started from here on inherits the mask, so only sigwait sees the signals.
        sigset_t signals;
        sigemptyset(&signals);
        for (const int handled : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2})
            sigaddset(&signals, handled);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);

        const Exporter::TWebConfig web = options.WebConfigPath.empty() ? Exporter::TWebConfig()
                                                                       : Exporter::LoadWebConfig(options.WebConfigPath);
        Exporter::TExporterService service(std::move(config), log,
                                           [&options] { return Exporter::LoadConfig(options.ConfigPath); });
        const Exporter::THttpServer server(
            options.Listen, web, limits, [&](const Exporter::THttpRequest& ARequest, Exporter::THttpReply AReply) {
                service.Handle(ARequest, AReply);
            });
        log.Log(TLogLevel::Info,
                "tarnwell-exporter lauscht auf " + std::string(web.Tls ? "https" : "http") + "://" +
                    Snmp::HostPortText(options.Listen) + "/",
                {{"version", TARNWELL_VERSION}});
        int signal = 0;
        // SIGHUP reads the configuration again; SIGUSR1 and SIGUSR2, which other daemons use
        // for their logs, change nothing here.
        while (sigwait(&signals, &signal) == 0 && signal != SIGINT && signal != SIGTERM) {
            if (signal == SIGHUP)
                service.Reload();
        }
        // Scrapes in progress get a moment to end; every client has its answer before the
        // server goes.
        service.Shutdown(kShutdownGrace);
        server.Drain(kAnswerFlush);
        log.Log(TLogLevel::Info, "tarnwell-exporter beendet", {{"signal", std::to_string(signal)}});
        return 0;
    } catch (const std::exception& error) {
        log.Log(TLogLevel::Error, error.what());
        return 1;
    }
}
