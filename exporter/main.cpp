// tarnwell-exporter: Tarnwell's engine behind Prometheus, one device per scrape.
#include "exporter/command_line.h"
#include "exporter/exporter_config.h"
#include "exporter/exporter_service.h"
#include "exporter/http_server.h"
#include "exporter/web_config.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <sys/resource.h>

namespace {


void LogLine(const std::string& ALine)
{
    static std::mutex lock;
    const std::lock_guard guard(lock);
    std::fprintf(stderr, "%s\n", ALine.c_str());
    std::fflush(stderr);
}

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

    try {
        Exporter::TExporterConfig config = Exporter::LoadConfig(options.ConfigPath);
        for (const std::string& warning : config.Warnings)
            LogLine(warning);
        if (config.AllowedTargets.Empty())
            LogLine("Hinweis: allowed_targets ist leer, jede Abfrage wird abgewiesen");
        RaiseFileLimit();
        // Every thread started from here on inherits the mask, so only sigwait sees the signals.
        sigset_t stop;
        sigemptyset(&stop);
        sigaddset(&stop, SIGINT);
        sigaddset(&stop, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stop, nullptr);

        const Exporter::TWebConfig web = options.WebConfigPath.empty() ? Exporter::TWebConfig()
                                                                       : Exporter::LoadWebConfig(options.WebConfigPath);
        Exporter::TExporterService service(std::move(config), LogLine);
        const Exporter::THttpServer server(
            options.Listen, web, [&](const Exporter::THttpRequest& ARequest, Exporter::THttpReply AReply) {
                service.Handle(ARequest, AReply);
            });
        LogLine("tarnwell-exporter " TARNWELL_VERSION " lauscht auf " + std::string(web.Tls ? "https" : "http") +
                "://" + Exporter::HostPortText(options.Listen) + "/");
        int signal = 0;
        sigwait(&stop, &signal);
        LogLine("tarnwell-exporter beendet (Signal " + std::to_string(signal) + ")");
        return 0;
    } catch (const std::exception& error) {
        LogLine(error.what());
        return 1;
    }
}
