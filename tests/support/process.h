#pragma once

#include <map>
#include <string>
#include <vector>

namespace TestSupport {

struct TProcessResult {
    int ExitCode = -1;
    std::string Stdout;
    std::string Stderr;
};

// Runs a program (no shell) to its end and collects its output.
TProcessResult RunProcess(const std::vector<std::string>& AArgv, const std::map<std::string, std::string>& AEnv = {});

// A fresh temporary folder, removed with everything in it when the object goes.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::string& Path() const { return FPath; }
    std::string File(const std::string& AName) const { return FPath + "/" + AName; }

private:
    std::string FPath;
};

void WriteTextFile(const std::string& APath, const std::string& AText);
std::string ReadTextFile(const std::string& APath);

} // namespace TestSupport
