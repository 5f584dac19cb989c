// touchhost: loads the palm-rejection library with dlopen, as the device's
// touch-processing host does, feeds it recorded or generated frames and
// prints each contact's identity per frame.
#include "FrameFile.h"
#include "FrameGenerator.h"
#include "Kalmera.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>

namespace {

const char* kUsage =
    "usage: touchhost --library PATH [--family N] [--input FILE | --scene NAME]\n"
    "                 [--frames N] [--seed N] [--contacts N] [--record FILE]\n"
    "\n"
    "Loads the palm-rejection library from PATH, hands it every frame and prints,\n"
    "per frame, each contact's path id and the identity the library wrote back:\n"
    "  frame 12 seq=12 t=1192: 1=palm(6) 2=finger(2)\n"
    "\n"
    "  --library PATH   the shared object, e.g. build/default/palm-rejection/libKalmera.so\n"
    "  --family N       device family given to the init callback (default 24)\n"
    "  --input FILE     replay a recorded frame file (KMFR format, see\n"
    "                   palm-rejection/tools/FrameFile.h)\n"
    "  --scene NAME     generate frames instead: fingers, thumb, palm, stylus,\n"
    "                   palm-and-finger, mixed (default mixed)\n"
    "  --frames N       frames to generate (default 60)\n"
    "  --seed N         generator seed (default 1)\n"
    "  --contacts N     simultaneous contacts of the mixed scene, 1 to 19 (default 5)\n"
    "  --record FILE    also write the frames as fed (before the library rewrote\n"
    "                   them) to FILE, for replay with --input\n"
    "  --help           this text\n"
    "\n"
    "Exit status: 0 done, 1 the library or a file could not be used, 2 bad arguments.\n";

const char* identityName(unsigned identity) {
    switch (identity) {
    case 0: return "undecided";
    case 1: return "thumb";
    case 2: return "finger";
    case 3: return "other-finger";
    case 4: return "stylus";
    case 6: case 8: return "palm";
    default: return identity >= 12 ? "host" : "unknown";
    }
}

bool parseNumber(const char* text, long lo, long hi, long& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 0);
    if (errno || !end || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "touchhost: %s\n%s", message.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string library, input, scene = "mixed", record;
    long family = 24, frames = 60, seed = 1, contacts = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (i + 1 >= argc) return usageError("missing value after " + arg);
        const char* value = argv[++i];
        if (arg == "--library") library = value;
        else if (arg == "--input") input = value;
        else if (arg == "--scene") scene = value;
        else if (arg == "--record") record = value;
        else if (arg == "--family") { if (!parseNumber(value, INT32_MIN, INT32_MAX, family)) return usageError("bad family: " + std::string(value)); }
        else if (arg == "--frames") { if (!parseNumber(value, 1, 1000000, frames)) return usageError("bad frame count: " + std::string(value)); }
        else if (arg == "--seed") { if (!parseNumber(value, 0, UINT32_MAX, seed)) return usageError("bad seed: " + std::string(value)); }
        else if (arg == "--contacts") { if (!parseNumber(value, 1, 19, contacts)) return usageError("contacts must be 1 to 19"); }
        else return usageError("unknown option " + arg);
    }
    if (library.empty()) return usageError("--library is required");

    std::vector<std::vector<uint8_t>> bytes;
    if (!input.empty()) {
        const std::string error = kalmera::readFrameFile(input, bytes);
        if (!error.empty()) {
            std::fprintf(stderr, "touchhost: %s\n", error.c_str());
            return 1;
        }
    } else {
        const auto specs = kalmera::scenario(scene, static_cast<int>(frames), static_cast<uint32_t>(seed), static_cast<int>(contacts));
        if (!specs) return usageError("unknown scene " + scene);
        for (const auto& spec : *specs) bytes.push_back(kalmera::encodeFrame(spec));
    }
    if (!record.empty()) {
        const std::string error = kalmera::writeFrameFile(record, bytes);
        if (!error.empty()) {
            std::fprintf(stderr, "touchhost: %s\n", error.c_str());
            return 1;
        }
    }

    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "touchhost: cannot load %s: %s\n", library.c_str(), dlerror());
        return 1;
    }
    auto create = reinterpret_cast<KMCreateFn>(dlsym(handle, "DGCreateBinaryFilter"));
    if (!create) {
        std::fprintf(stderr, "touchhost: %s has no DGCreateBinaryFilter\n", library.c_str());
        dlclose(handle);
        return 1;
    }
    KMBinaryFilterHost* filter = create();
    if (!filter) {
        std::fprintf(stderr, "touchhost: the library could not create a filter\n");
        dlclose(handle);
        return 1;
    }
    int32_t config[2] = {static_cast<int32_t>(family), 0};
    int32_t echo = 0;
    filter->init(filter, config, &echo);

    size_t index = 0;
    for (std::vector<uint8_t>& frame : bytes) {
        ++index;
        uint8_t* data = frame.data();
        uint32_t length = static_cast<uint32_t>(frame.size());
        filter->processFrame(filter, &data, &length);
        std::string line = "frame " + std::to_string(index);
        if (frame.size() >= 32 && frame[0] == KMFrameFormat) {
            const uint32_t time = frame[4] | frame[5] << 8 | frame[6] << 16 | static_cast<uint32_t>(frame[7]) << 24;
            line += " seq=" + std::to_string(frame[1]) + " t=" + std::to_string(time) + ":";
            const size_t start = 32u + (frame[14] | frame[15] << 8);
            for (size_t k = 0; k < frame[22]; ++k) {
                const size_t at = start + k * KMContactRecordSize;
                if (at + KMContactRecordSize > frame.size()) break;
                line += " " + std::to_string(frame[at]) + "=" + identityName(frame[at + 2]) + "(" + std::to_string(frame[at + 2]) + ")";
            }
        } else {
            line += ": not a precise path frame (" + std::to_string(frame.size()) + " bytes)";
        }
        std::puts(line.c_str());
    }
    filter->free(filter);
    // The library stays loaded until exit, as on the device: its process-wide
    // log state is never torn down, and unloading it would orphan that state.
    return 0;
}
