#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets an environment variable for the lifetime of the object and puts the old value back.
class TScopedEnv {
public:
    TScopedEnv(const char* AName, const std::string& AValue) : FName(AName)
    {
        if (const char* old = std::getenv(AName))
            FOld = old;
        ::setenv(AName, AValue.c_str(), 1);
    }
    ~TScopedEnv()
    {
        if (FOld)
            ::setenv(FName.c_str(), FOld->c_str(), 1);
        else
            ::unsetenv(FName.c_str());
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    std::string FName;
    std::optional<std::string> FOld;
};
