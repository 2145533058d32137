#include "tests/exporter/child_process.h"

#include "tests/support/process.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ExporterTest {

TChildProcess::TChildProcess(const std::vector<std::string>& AArgv, const std::string& ALogFile,
                             const std::map<std::string, std::string>& AEnv)
    : FLogFile(ALogFile)
{
    FPid = ::fork();
    if (FPid < 0)
        throw std::runtime_error("fork failed");
    if (FPid == 0) {
        const int log = ::open(ALogFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(log, 1);
        ::dup2(log, 2);
        for (const auto& [name, value] : AEnv)
            ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& arg : AArgv)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
}

TChildProcess::~TChildProcess()
{
    Stop();
}

bool TChildProcess::Exited(int* AExitCode)
{
    if (FPid > 0) {
        int status = 0;
        if (::waitpid(FPid, &status, WNOHANG) != FPid)
            return false;
        FExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        FPid = -1;
    }
    if (AExitCode != nullptr)
        *AExitCode = FExitCode;
    return true;
}

int TChildProcess::Stop()
{
    if (FPid > 0) {
        ::kill(FPid, SIGCONT);   // a stopped program cannot handle SIGTERM
        ::kill(FPid, SIGTERM);
        int status = 0;
        ::waitpid(FPid, &status, 0);
        FExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        FPid = -1;
    }
    return FExitCode;
}

std::string TChildProcess::Log() const
{
    return TestSupport::ReadTextFile(FLogFile);
}

uint16_t FreeTcpPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("no free TCP port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

double ProcessCpuSeconds(pid_t APid)
{
    const std::string text = TestSupport::ReadTextFile("/proc/" + std::to_string(APid) + "/stat");
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        throw std::runtime_error("no stat of process " + std::to_string(APid));
    // Fields after the command name, starting with field 3 (the state).
    std::istringstream fields(text.substr(close + 2));
    std::string value;
    double ticks = 0;
    for (int field = 3; field <= 15 && fields >> value; ++field) {
        if (field >= 14)
            ticks += std::stod(value);
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

long ProcessStatusKb(pid_t APid, const std::string& AField)
{
    std::ifstream file("/proc/" + std::to_string(APid) + "/status");
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with(AField + ":"))
            return std::stol(line.substr(AField.size() + 1));
    }
    return -1;
}

} // namespace ExporterTest
