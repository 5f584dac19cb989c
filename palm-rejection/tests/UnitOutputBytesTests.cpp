// The bytes a host gets back: every named scene, and the mixed scene at 1 to
// 19 contacts with and without a stylus payload, run through one filter each;
// the fingerprint of all output frames must stay as it is. Speed work on the
// frame path keeps every identity (and every other byte) unchanged.
#include "FrameGenerator.h"
#include "KalmeraUnitFixture.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct OutputCase {
    const char* scene;
    int contacts;
    bool stylus;
    const char* fingerprint;  // output bytes of 300 frames: count and FNV-1a
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.scene << "/" << c.contacts << (c.stylus ? "/stylus" : ""); }

struct OutputBytes : KalmeraUnitFixture, ::testing::WithParamInterface<OutputCase> {};

TEST_P(OutputBytes, FramesComeBackWithTheSameBytes) {
    const OutputCase& c = GetParam();
    auto specs = kalmera::scenario(c.scene, 300, 11, c.contacts);
    ASSERT_TRUE(specs.has_value());
    std::uint64_t h = 0xcbf29ce484222325ull;
    std::size_t total = 0;
    for (auto& spec : *specs) {
        if (c.stylus) spec.stylus = kalmera::Stylus{100000, 30000, 0.8f, 0.6f, 0, 1, 1};
        std::vector<uint8_t> frame = kalmera::encodeFrame(spec);
        uint8_t* bytes = frame.data();
        uint32_t length = static_cast<uint32_t>(frame.size());
        KMBinaryFilterProcessFrame(filter.get(), &bytes, &length);
        for (uint32_t i = 0; i < length; ++i) h = (h ^ bytes[i]) * 0x100000001b3ull;
        total += length;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%zu:%016llx", total, static_cast<unsigned long long>(h));
    EXPECT_EQ(std::string(text), c.fingerprint);
}

INSTANTIATE_TEST_SUITE_P(Scenes, OutputBytes,
                         ::testing::Values(OutputCase{"fingers", 5, false, "38304:8570d4328a2ea9df"}, OutputCase{"thumb", 5, false, "24000:60c70fca23d1eae4"},
                                           OutputCase{"palm", 5, false, "24000:c5584c97b008cabe"}, OutputCase{"stylus", 5, false, "38208:305bcaf21a8332eb"},
                                           OutputCase{"palm-and-finger", 5, false, "38208:f24d7336bce5bf7a"}, OutputCase{"mixed", 1, true, "34800:0ed74a199f51eeca"},
                                           OutputCase{"mixed", 5, false, "81600:1d64572b8953772e"}, OutputCase{"mixed", 5, true, "92400:97cdd0bba193b0f2"},
                                           OutputCase{"mixed", 10, true, "164400:35e3493c0736fdc8"}, OutputCase{"mixed", 19, false, "283200:6279264e61b0b859"},
                                           OutputCase{"mixed", 19, true, "294000:a7dcbdf8d7b0e5cd"}),
                         [](const ::testing::TestParamInfo<OutputCase>& info) {
                             std::string name = info.param.scene;
                             for (char& ch : name) if (ch == '-') ch = '_';
                             return name + "_" + std::to_string(info.param.contacts) + (info.param.stylus ? "_stylus" : "");
                         });

}  // namespace
