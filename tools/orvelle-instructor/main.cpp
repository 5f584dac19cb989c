#include "InstructorTool.h"
#include "Foundation/LargeBufferAllocation.h"

#include <iostream>

int main(int argc, char** argv) {
    vorn::keepLargeBuffersInTheHeap();  // observed screen frames are megabytes each
    std::vector<std::string> arguments(argv + 1, argv + argc);
    auto options = instructor::parseOptions(arguments);
    if (!options) {
        std::cerr << "orvelle-instructor: " << options.error().localizedDescription() << "\n"
                  << "Try 'orvelle-instructor --help'.\n";
        return 1;
    }
    if (options->help) {
        std::cout << instructor::usage();
        return 0;
    }
    return instructor::run(*options, std::cout);
}
