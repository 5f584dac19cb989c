// The greedy clustering pass scores only the moves that can still win, and a
// path's own log-determinants skip their divisions by 1; the references (every
// move scored exactly, tests/ReferenceClustering.h; the general log-determinant
// form) must give the very same bytes: every cluster bit, sum, log-determinant
// and score, for the states of every named scene at 3 to 19 contacts, random
// frames built on the fuzzer's recorded seed frames, and random states up to
// the limits the frame entry lets through.
#include "FrameGenerator.h"
#include "KalmeraUnitFixture.h"
#include "RandomFrames.h"
#include "ReferenceClustering.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct ClusteringInput {
    KMPathCollection paths;
    KMClassificationFrame frame;
};

struct Comparison {
    int states = 0;     // compared states with three or more paths in range
    int moved = 0;      // of those, states where the clustering moved a path
    int mismatches = 0;
    std::string first;  // where the first mismatch was
};

// A byte-for-byte copy (padding included, which memcmp sees).
std::unique_ptr<ClusteringInput> copyOf(const ClusteringInput& input) {
    auto copy = std::make_unique<ClusteringInput>();
    std::memcpy(static_cast<void*>(copy.get()), &input, sizeof input);
    return copy;
}

// Runs both clusterings on copies of one input, ours with the greedy
// estimates two lanes wide and as wide as the processor allows; the copies
// must end byte for byte alike.
void compare(const ClusteringInput& input, const KMPalmRejectionParams* params, const std::string& where, Comparison& result) {
    auto ours = copyOf(input);
    auto narrow = copyOf(input);
    auto reference = copyOf(input);
    alg_GaussianMixtureModelClustering(&ours->paths, &ours->frame, params);
    kmSetGreedyLanes(2);
    alg_GaussianMixtureModelClustering(&narrow->paths, &narrow->frame, params);
    kmSetGreedyLanes(0);
    kalmera::reference::clustering(&reference->paths, &reference->frame, params);
    if (std::memcmp(narrow.get(), reference.get(), sizeof(ClusteringInput)) != 0 && result.mismatches++ == 0)
        result.first = where + " (two lanes)";
    if (input.frame.numInRange < 3) return;
    ++result.states;
    auto initial = copyOf(input);
    alg_GMMPathInitialization(&initial->paths, &initial->frame, params);
    // The paths' own log-determinants, once more by the general form (divisions by n = 1).
    auto general = copyOf(*initial);
    for (int j = 0; j < input.frame.numInRange; ++j) {
        KMPathSlot& s = general->paths.slots[input.frame.pathIds[input.frame.inRange[j]]];
        alg_updateCovObj2LogDet(&s.cov);
        alg_updateCovObjLogDet(&s.column);
    }
    if (std::memcmp(initial.get(), general.get(), sizeof(ClusteringInput)) != 0 && result.mismatches++ == 0)
        result.first = where + " (path log-determinants)";
    for (int j = 0; j < input.frame.numInRange; ++j) {
        const int id = input.frame.pathIds[input.frame.inRange[j]];
        if (initial->paths.slots[id].clusterBit != reference->paths.slots[id].clusterBit) {
            ++result.moved;
            break;
        }
    }
    if (std::memcmp(ours.get(), reference.get(), sizeof(ClusteringInput)) != 0) {
        if (result.mismatches++ == 0) result.first = where;
    }
}

struct ObserverContext {
    const KMPalmRejectionParams* params;
    Comparison* result;
    std::string where;
};

// Called after the frame's clustering: its inputs (positions, ellipses,
// in-range list) are all there, so both clusterings run again from them.
void observe(const KMPathCollection* paths, const KMClassificationFrame* frame, void* context) {
    auto* o = static_cast<ObserverContext*>(context);
    auto input = std::make_unique<ClusteringInput>();
    std::memcpy(&input->paths, paths, sizeof *paths);
    std::memcpy(&input->frame, frame, sizeof *frame);
    compare(*input, o->params, o->where, *o->result);
}

struct ClusteringIdentity : KalmeraUnitFixture {
    void TearDown() override {
        kmSetClassificationObserver(nullptr, nullptr);
        KalmeraUnitFixture::TearDown();
    }
    void feed(const std::vector<uint8_t>& bytes) {
        std::vector<uint8_t> frame = bytes;
        uint8_t* data = frame.data();
        uint32_t length = static_cast<uint32_t>(frame.size());
        KMBinaryFilterProcessFrame(filter.get(), &data, &length);
    }
    void restart() {
        const int32_t config[2] = {24, 0};
        int32_t echo;
        KMBinaryFilterInit(filter.get(), config, &echo);
    }
};

TEST_F(ClusteringIdentity, EveryScenePassesTheReference) {
    Comparison result;
    ObserverContext context{&filter->geometry.palm, &result, ""};
    kmSetClassificationObserver(observe, &context);
    for (const std::string& scene : kalmera::scenarioNames())
        for (int contacts : {3, 4, 5, 7, 10, 14, 19})
            for (bool stylus : {false, true})
                for (uint32_t seed : {11u, 29u}) {
                    restart();
                    context.where = scene + "/" + std::to_string(contacts) + (stylus ? "/stylus" : "") + "/seed " + std::to_string(seed);
                    auto specs = kalmera::scenario(scene, 240, seed, contacts);
                    ASSERT_TRUE(specs.has_value()) << scene;
                    for (auto& spec : *specs) {
                        if (stylus) spec.stylus = kalmera::Stylus{100000, 30000, 0.8f, 0.6f, 0, 1, 1};
                        feed(kalmera::encodeFrame(spec));
                    }
                }
    EXPECT_EQ(result.mismatches, 0) << "first at " << result.first;
    EXPECT_GT(result.states, 5000);
    EXPECT_GT(result.moved, 500);  // the greedy pass really moved paths
}

// The fuzzer's recorded seed frames and the mixed scene, with random fields
// written over the contact records (positions, velocities, axes, angles,
// strength, density, stage), extremes included: what any host may send.
TEST_F(ClusteringIdentity, RandomFramesPassTheReference) {
    Comparison result;
    ObserverContext context{&filter->geometry.palm, &result, ""};
    kmSetClassificationObserver(observe, &context);
    const auto seeds = kalmera::testing::randomFrameSeeds();
    ASSERT_FALSE(seeds.empty());
    std::mt19937_64 random(18);
    for (int run = 0; run < 60; ++run) {
        restart();
        context.where = "run " + std::to_string(run);
        for (int frame = 0; frame < 80; ++frame)
            if (auto bytes = kalmera::testing::randomFrame(seeds, random, frame); !bytes.empty()) feed(bytes);
    }
    EXPECT_EQ(result.mismatches, 0) << "first at " << result.first;
    EXPECT_GT(result.states, 1000);
}

// Random paths in one to three groups, as the tracking leaves them: finite
// positions up to the frame entry's limit of 1e9, ellipses from nothing to
// palm size, repeated paths (ties), every in-range count.
TEST_F(ClusteringIdentity, RandomStatesPassTheReference) {
    std::mt19937_64 random(20261227);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    Comparison result;
    const KMPalmRejectionParams* params = &filter->geometry.palm;
    auto input = std::make_unique<ClusteringInput>();
    for (int round = 0; round < 12000; ++round) {
        std::memset(static_cast<void*>(input.get()), 0, sizeof *input);
        alg_InitPathCollection(&input->paths);
        alg_InitializePassiveStylusFeatures(&input->frame.passive);
        const int n = 3 + static_cast<int>(random() % (kKMPathSlots - 3));
        const int kind = round % 6;
        const float spread = kind == 0 ? 1e9f : kind == 1 ? 300.0f : 200000.0f;
        float centre[3][2];
        for (auto& c : centre) c[0] = (unit(random) - 0.5f) * spread, c[1] = (unit(random) - 0.5f) * spread;
        input->paths.stylusPresent = round % 2;
        for (int i = 0; i < n; ++i) {
            const int id = i + 1;
            KMPathSlot& s = input->paths.slots[id];
            const int group = static_cast<int>(random() % 3);
            const bool copy = kind == 2 && i > 0 && random() % 2;  // the same path again: equal scores
            if (copy) {
                const KMPathSlot& previous = input->paths.slots[id - 1];
                s.x = previous.x, s.y = previous.y, s.smoothed = previous.smoothed, s.sustained = previous.sustained;
                s.meanLogProbability = previous.meanLogProbability;
            } else {
                s.x = centre[group][0] + (unit(random) - 0.5f) * spread * 0.05f;
                s.y = centre[group][1] + (unit(random) - 0.5f) * spread * 0.05f;
                const float major = kind == 3 ? 0.0f : unit(random) * (group == 0 ? 40000.0f : 9000.0f);
                const float minor = major * unit(random);
                s.smoothed = KMEllipse{unit(random) * 3.1415927f, major, minor, minor > 0 ? major / minor : 1.0f};
                s.sustained = s.smoothed;
                s.meanLogProbability = kind == 4 ? 0.0f : -unit(random) * 20.0f;
            }
            s.frameCount = 1 + static_cast<int>(random() % 50);
            s.stage = 4;
            s.largestSideDist = s.largestTopBottomDist = (unit(random) - 0.3f) * 20000.0f;
            input->frame.pathIds[i] = static_cast<int8_t>(id);
            input->frame.inRange[i] = static_cast<int8_t>(i);
            input->frame.speed[i] = unit(random) * 500.0f;
            input->frame.geoRadius[i] = std::sqrt(s.smoothed.major * s.smoothed.minor);
        }
        input->frame.numActive = input->frame.numInRange = n;
        compare(*input, params, "random round " + std::to_string(round), result);
    }
    EXPECT_EQ(result.mismatches, 0) << "first at " << result.first;
    EXPECT_GT(result.moved, 1000);
}

}  // namespace
