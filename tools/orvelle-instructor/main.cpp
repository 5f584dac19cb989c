#include "InstructorTool.h"

#include <iostream>

int main(int argc, char** argv) {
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
