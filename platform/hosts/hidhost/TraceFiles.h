// The trace files hidhost replays, line by line: each file in turn ('-' is
// standard input), skipping blank and comment lines.
#pragma once

#include "HID/HIDTraceReader.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

// Calls `each(path, line number, text)` for every line that carries something;
// answers false when a file could not be read (said on stderr).
inline bool forEachTraceLine(const std::vector<std::string>& paths,
                             const std::function<void(const std::string&, std::size_t, const std::string&)>& each) {
    bool ok = true;
    for (const std::string& path : paths) {
        std::ifstream file;
        std::istream* in = &std::cin;
        if (path != "-") {
            file.open(path);
            if (!file) {
                std::fprintf(stderr, "hidhost: cannot read %s\n", path.c_str());
                ok = false;
                continue;
            }
            in = &file;
        }
        std::string line;
        std::size_t number = 0;
        while (std::getline(*in, line)) {
            ++number;
            if (!vorn::HIDTraceReader::isIgnorable(line)) each(path, number, line);
        }
    }
    return ok;
}
