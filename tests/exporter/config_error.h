#pragma once

#include "exporter/exporter_config.h"

#include <string>

namespace ExporterTest {

// The message of the configuration error that AParse raises; empty when it raises none.
template <class F>
std::string ConfigErrorOf(F AParse)
{
    try {
        AParse();
    } catch (const Exporter::EConfigError& e) {
        return e.what();
    }
    return {};
}

} // namespace ExporterTest
