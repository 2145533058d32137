#pragma once

#include <string>

namespace TestSupport {

// The programs of the build that the running test or benchmark belongs to, found in its build
// tree (the folder above it that holds CMakeCache.txt): every build tests its own programs.
std::string CliProgram();
std::string WindowProgram();
std::string ExporterProgram();

// True where the running program carries AddressSanitizer's runtime (the sanitizer build),
// whose shadow memory and quarantine make the programs far larger.
bool UnderAddressSanitizer();

} // namespace TestSupport
