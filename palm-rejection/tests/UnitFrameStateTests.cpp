// Every double the library keeps, not only the bytes a host gets back: after
// each frame the whole path collection (slots, cluster objects, history), and
// the classification frame as the clustering and cluster features leave it,
// go into one fingerprint per scene. Speed work that computes a value once
// and shares it, or sums in another layout, must leave every one of them as
// it was. (The pinned values are those of glibc's libm on x86-64.)
#include "FrameGenerator.h"
#include "KalmeraUnitFixture.h"
#include "RandomFrames.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Digest {
    std::uint64_t h = 0xcbf29ce484222325ull;
    std::size_t frames = 0;
    void add(const void* data, std::size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    }
    std::string text() const {
        char t[48];
        std::snprintf(t, sizeof t, "%zu:%016llx", frames, static_cast<unsigned long long>(h));
        return t;
    }
};

void observe(const KMPathCollection*, const KMClassificationFrame* frame, void* context) {
    static_cast<Digest*>(context)->add(frame, kKMFrameRecordSize);
}

struct FrameState : KalmeraUnitFixture {
    void TearDown() override {
        kmSetClassificationObserver(nullptr, nullptr);
        KalmeraUnitFixture::TearDown();
    }
    void restart() {
        const int32_t config[2] = {24, 0};
        int32_t echo;
        KMBinaryFilterInit(filter.get(), config, &echo);
    }
    void feed(std::vector<uint8_t> frame, Digest& digest) {
        uint8_t* data = frame.data();
        uint32_t length = static_cast<uint32_t>(frame.size());
        KMBinaryFilterProcessFrame(filter.get(), &data, &length);
        digest.add(&filter->paths, sizeof filter->paths);
        digest.add(frame.data(), frame.size());
        ++digest.frames;
    }
};

struct SceneCase {
    const char* scene;
    const char* fingerprint;
};

void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.scene; }

struct SceneState : FrameState, ::testing::WithParamInterface<SceneCase> {};

// Each scene at 1, 2, 3, 5, 10 and 19 contacts, with and without a stylus
// payload; the greedy estimates as wide as the processor allows and two lanes wide.
TEST_P(SceneState, EveryValueStaysAsItWas) {
    for (int lanes : {0, 2}) {
        Digest digest;
        kmSetClassificationObserver(observe, &digest);
        kmSetGreedyLanes(lanes);
        for (int contacts : {1, 2, 3, 5, 10, 19})
            for (bool stylus : {false, true}) {
                restart();
                auto specs = kalmera::scenario(GetParam().scene, 240, 11, contacts);
                ASSERT_TRUE(specs.has_value());
                for (auto& spec : *specs) {
                    if (stylus) spec.stylus = kalmera::Stylus{100000, 30000, 0.8f, 0.6f, 0, 1, 1};
                    feed(kalmera::encodeFrame(spec), digest);
                }
            }
        kmSetGreedyLanes(0);
        EXPECT_EQ(digest.text(), GetParam().fingerprint) << "lanes " << lanes;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneState,
                         ::testing::Values(SceneCase{"fingers", "2880:3b5d6919024ac95d"}, SceneCase{"thumb", "2880:d5f4dc99e4f1c565"}, SceneCase{"palm", "2880:395b6abf15fe01a5"},
                                           SceneCase{"stylus", "2880:3f4130c2509e94fd"}, SceneCase{"palm-and-finger", "2880:099ae45023679a05"},
                                           SceneCase{"mixed", "2880:c71cb244cbc09db5"}),
                         [](const ::testing::TestParamInfo<SceneCase>& info) {
                             std::string name = info.param.scene;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

// The fuzzer's recorded seed frames and the mixed scene at 19 contacts with
// random fields written over the contact records, extremes included.
TEST_F(FrameState, RandomFramesKeepEveryValue) {
    Digest digest;
    kmSetClassificationObserver(observe, &digest);
    const auto seeds = kalmera::testing::randomFrameSeeds();
    ASSERT_FALSE(seeds.empty());
    std::mt19937_64 random(27);
    for (int run = 0; run < 40; ++run) {
        restart();
        for (int frame = 0; frame < 80; ++frame)
            if (auto bytes = kalmera::testing::randomFrame(seeds, random, frame); !bytes.empty()) feed(bytes, digest);
    }
    EXPECT_EQ(digest.text(), "3200:75c6f1f2ae4ba91c");
}

}  // namespace
