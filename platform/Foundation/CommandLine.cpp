#include "Foundation/CommandLine.h"

#include "Foundation/VornRoot.h"

#include <string>

namespace vorn {

std::optional<int> parseRootOnlyCommandLine(int argc, char** argv, const char* program, void (*printUsage)(FILE*)) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            printUsage(stdout);
            return 0;
        }
        if (argument == "--root" && i + 1 < argc) {
            VornRoot::setPath(argv[++i]);
        } else if (argument.starts_with("--root=")) {
            VornRoot::setPath(argument.substr(7));
        } else {
            std::fprintf(stderr, "%s: unknown argument '%s'\n\n", program, argument.c_str());
            printUsage(stderr);
            return 64;
        }
    }
    return std::nullopt;
}

}  // namespace vorn
