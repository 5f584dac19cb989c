// Frame sequences through the loaded library: what a host sees come back.
#include "FrameGenerator.h"
#include "KalmeraHost.h"

#include <map>

namespace kalmera::testing {
namespace {

// Runs the frames and returns the identities of the last frame by path id.
std::map<int, int> lastIdentities(Host& host, const std::vector<FrameSpec>& frames) {
    std::map<int, int> out;
    for (const FrameSpec& spec : frames) {
        std::vector<uint8_t> bytes = encodeFrame(spec);
        EXPECT_EQ(host.process(bytes), 1);
        out.clear();
        for (const Contact& c : spec.contacts) out[c.pathId] = Host::identityOf(bytes, c.pathId);
    }
    return out;
}

TEST(HostScenario, Dump) {
    StderrCapture capture;
    for (const std::string& name : scenarioNames()) {
        Host host;
        auto frames = scenario(name, 40, 3, 5);
        auto ids = lastIdentities(host, *frames);
        std::string line = name + ":";
        for (auto [id, identity] : ids) line += " " + std::to_string(id) + "=" + std::to_string(identity);
        std::fprintf(stdout, "%s\n", line.c_str());
    }
}

}  // namespace
}  // namespace kalmera::testing
