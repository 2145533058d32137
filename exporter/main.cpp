// tarnwell-exporter: Tarnwell's engine behind Prometheus, one device per scrape.
#include "exporter/command_line.h"
#include "exporter/exporter_config.h"
#include "exporter/exporter_service.h"
#include "exporter/http_server.h"
#include "exporter/log.h"

#include <csignal>
#include <iostream>
#include <pthread.h>
#include <sys/resource.h>

namespace {

// Threads of the web server beyond the scrape bound, so that /metrics and scrapes waiting
// for a slot still find a thread.
constexpr int32_t kSpareThreads = 8;

// Each cached device holds a socket; many devices need more descriptors than the usual soft
// limit of 1024, and the hard limit is there to be used.
void RaiseFileLimit()
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

} // namespace

int main(int argc, char** argv)
{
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
        RaiseFileLimit();
        // Every thread started from here on inherits the mask, so only sigwait sees the signals.
        sigset_t stop;
        sigemptyset(&stop);
        sigaddset(&stop, SIGINT);
        sigaddset(&stop, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stop, nullptr);

        const int32_t threads = config.MaxConcurrentScrapes + kSpareThreads;
        Exporter::TExporterService service(std::move(config), log);
        const Exporter::THttpServer server(options.Listen, threads,
                                           [&](const Exporter::THttpRequest& ARequest, Exporter::THttpReply AReply) {
                                               service.Handle(ARequest, AReply);
                                           });
        log.Log(TLogLevel::Info, "tarnwell-exporter lauscht",
                {{"version", TARNWELL_VERSION}, {"address", "http://" + Exporter::HostPortText(options.Listen) + "/"}});
        int signal = 0;
        sigwait(&stop, &signal);
        log.Log(TLogLevel::Info, "tarnwell-exporter beendet", {{"signal", std::to_string(signal)}});
        return 0;
    } catch (const std::exception& error) {
        log.Log(TLogLevel::Error, error.what());
        return 1;
    }
}
