// The command line of a daemon that takes only the root and --help:
//
//   if (auto status = vorn::parseRootOnlyCommandLine(argc, argv, "lobbyd", printUsage)) return *status;
//
// "--root DIR" and "--root=DIR" set the root (VornRoot::setPath); "--help" or
// "-h" prints the usage on stdout. The answer is the status to exit with (0
// after --help, 64 after an unknown argument, with the usage on stderr), or
// nullopt when the program goes on.
#pragma once

#include <cstdio>
#include <optional>

namespace vorn {

std::optional<int> parseRootOnlyCommandLine(int argc, char** argv, const char* program, void (*printUsage)(FILE*));

}  // namespace vorn
