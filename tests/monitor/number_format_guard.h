#pragma once

#include "util/number_format.h"

namespace MonitorTest {

// Sets the process-wide number format for one test and restores the default afterwards.
class TNumberFormatGuard {
public:
    explicit TNumberFormatGuard(const char* ADecimal, const char* ATime = ":")
    {
        Util::SetNumberFormat({ADecimal, ATime});
    }
    ~TNumberFormatGuard() { Util::SetNumberFormat({}); }
    TNumberFormatGuard(const TNumberFormatGuard&) = delete;
    TNumberFormatGuard& operator=(const TNumberFormatGuard&) = delete;
};

} // namespace MonitorTest
