#include "Media/EffectsContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numbers>

using namespace vorn;

namespace {

std::shared_ptr<PixelBuffer> chart(int w, int h) {
    auto buffer = *PixelBuffer::make(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = buffer->baseAddress() + y * buffer->bytesPerRow() + 4 * x;
            p[0] = std::uint8_t(x * 255 / (w - 1));
            p[1] = std::uint8_t(y * 255 / (h - 1));
            p[2] = std::uint8_t((x / 8 + y / 8) % 2 ? 200 : 40);
            p[3] = 255;
        }
    return buffer;
}

const std::uint8_t* pixel(const PixelBuffer& b, int x, int y) { return b.baseAddress() + y * b.bytesPerRow() + 4 * x; }

}  // namespace

TEST(EffectFilter, NineFiltersByNameWithInputsAndDefaults) {
    struct Case {
        const char* name;
        bool point, orientation;
    };
    const Case cases[] = {{"Thermal", false, false},     {"Mirror", true, true},        {"X-Ray", false, false},
                          {"Kaleidoscope", true, true},  {"Normal", false, false},      {"Light Tunnel", true, false},
                          {"Squeeze", true, false},      {"Twirl", true, false},        {"Stretch", true, false}};
    for (std::size_t i = 0; i < 9; ++i) {
        auto filter = EffectFilter::make(cases[i].name);
        ASSERT_TRUE(filter) << cases[i].name;
        EXPECT_STREQ(EffectFilter::filterNames()[i], cases[i].name);
        EXPECT_EQ(filter->hasInput("inputPoint"), cases[i].point) << cases[i].name;
        EXPECT_EQ(filter->hasInput("inputOrientation"), cases[i].orientation) << cases[i].name;
    }
    EXPECT_FALSE(EffectFilter::make("Bulge"));
    EXPECT_FALSE(EffectFilter::make(""));

    auto twirl = EffectFilter::make("Twirl");
    twirl->setValue("inputRotation", 1.25);
    twirl->setValue("inputRotation", EffectPoint{1, 1});                       // wrong kind: ignored
    twirl->setValue("inputRadius", std::numeric_limits<double>::quiet_NaN());  // not finite: ignored
    twirl->setValue("inputNothing", 3.0);                                      // unknown: ignored
    EXPECT_EQ(twirl->number("inputRotation"), 1.25);
    EXPECT_EQ(twirl->number("inputRadius"), 0.45);
    EXPECT_FALSE(twirl->hasInput("inputNothing"));
    twirl->setDefaults();
    EXPECT_EQ(twirl->number("inputRotation"), 3.0);
}

TEST(EffectFilter, GesturesMoveThePointAndSetTheRadius) {
    auto squeeze = EffectFilter::make("Squeeze");
    squeeze->handleTapGesture({100, 300}, {400, 600}, false);
    EXPECT_EQ(squeeze->point("inputPoint"), (EffectPoint{0.25, 0.5}));
    squeeze->handleTapGesture({-50, 900}, {400, 600}, true);  // outside: clamped
    EXPECT_EQ(squeeze->point("inputPoint"), (EffectPoint{0, 1}));
    squeeze->handleGestureAtLocations({EffectPoint{100, 100}, EffectPoint{300, 100}}, 2, {}, {400, 600}, true, false);
    EXPECT_DOUBLE_EQ(squeeze->number("inputRadius"), 0.25);
    squeeze->handleGestureAtLocations({EffectPoint{200, 150}, EffectPoint{}}, 1, {}, {400, 600}, false, false);
    EXPECT_EQ(squeeze->point("inputPoint"), (EffectPoint{0.5, 0.25}));
    auto normal = EffectFilter::make("Normal");  // no inputs: nothing to do
    normal->handleTapGesture({1, 1}, {2, 2}, false);
    EXPECT_TRUE(normal->inputKeys().empty());
}

TEST(EffectsContext, NormalKeepsTheFrameAndMirroringFlipsIt) {
    EffectsContext context;
    auto frame = chart(64, 48);
    auto normal = EffectFilter::make("Normal");
    auto same = context.renderToNewBuffer(*normal, *frame, false);
    ASSERT_TRUE(same);
    for (int y = 0; y < 48; y += 7)
        for (int x = 0; x < 64; x += 5) EXPECT_EQ(std::memcmp(pixel(*same, x, y), pixel(*frame, x, y), 4), 0);
    auto mirrored = context.renderToNewBuffer(*normal, *frame, true);
    for (int y = 0; y < 48; y += 7)
        for (int x = 0; x < 64; x += 5) EXPECT_EQ(std::memcmp(pixel(*mirrored, x, y), pixel(*frame, 63 - x, y), 4), 0);
}

TEST(EffectsContext, ColourEffectsFollowLuminanceAndGeometricOnesMoveOnlyTheirArea) {
    EffectsContext context;
    auto frame = chart(90, 120);
    auto thermal = context.renderToNewBuffer(*EffectFilter::make("Thermal"), *frame, false);
    auto xray = context.renderToNewBuffer(*EffectFilter::make("X-Ray"), *frame, false);
    // The dark corner is cold (black) in the thermal picture and bright in the x-ray.
    EXPECT_LT(pixel(*thermal, 0, 0)[0] + pixel(*thermal, 0, 0)[1] + pixel(*thermal, 0, 0)[2], 150);
    EXPECT_GT(pixel(*xray, 0, 0)[0], 200);
    // A twirl leaves the corners (outside its radius) alone and changes the middle.
    auto twirl = context.renderToNewBuffer(*EffectFilter::make("Twirl"), *frame, false);
    EXPECT_EQ(std::memcmp(pixel(*twirl, 1, 1), pixel(*frame, 1, 1), 4), 0);
    int changed = 0;
    for (int y = 40; y < 80; ++y)
        for (int x = 25; x < 65; ++x) changed += std::memcmp(pixel(*twirl, x, y), pixel(*frame, x, y), 3) != 0;
    EXPECT_GT(changed, 400);
    // The light tunnel keeps its inside unchanged.
    auto tunnel = context.renderToNewBuffer(*EffectFilter::make("Light Tunnel"), *frame, false);
    EXPECT_EQ(std::memcmp(pixel(*tunnel, 45, 60), pixel(*frame, 45, 60), 4), 0);
}

TEST(EffectsContext, MosaicPutsCellZeroInTheLastThirdAndLeavesMissingCellsBlack) {
    EffectsContext context;
    auto large = *PixelBufferPool::make(90, 120, 3);
    context.setPools(nullptr, large);
    ImageQueue queue(90, 120, 4);
    std::vector<std::unique_ptr<EffectFilter>> owned;
    std::vector<const EffectFilter*> filters;
    for (const char* name : EffectFilter::filterNames()) {
        owned.push_back(EffectFilter::make(name));
        filters.push_back(owned.back().get());
    }
    filters[8] = nullptr;
    auto frame = *PixelBuffer::make(30, 40);  // black frame: thermal stays black, x-ray turns bright
    ASSERT_TRUE(context.renderMosaic(filters, *frame, queue, false));
    auto mosaic = queue.latest();
    ASSERT_TRUE(mosaic);
    EXPECT_LT(pixel(*mosaic, 15, 100)[0], 10);   // cell 0 (thermal): column 0, bottom third
    EXPECT_LT(pixel(*mosaic, 45, 100)[0], 10);   // cell 1 (mirror) of a black frame: black
    EXPECT_GT(pixel(*mosaic, 75, 100)[0], 200);  // cell 2 (x-ray): bright
    EXPECT_EQ(pixel(*mosaic, 75, 20)[0], 0);     // cell 8 missing: black
}

TEST(EffectsContext, BadFramesAreRefusedUnread) {
    EffectsContext context;
    auto pool = *PixelBufferPool::make(12, 16, 3);
    context.setPools(pool, nullptr);
    ImageQueue queue(12, 16, 4);
    auto normal = EffectFilter::make("Normal");
    auto storage = std::make_shared<std::vector<std::uint8_t>>(8 * 42 + 2);
    auto oddStride = *PixelBuffer::wrap(10, 8, 42, storage->data(), storage->size(), storage);
    auto nv12 = *PixelBuffer::make(16, 16, PixelFormat::NV12FullRange);
    EXPECT_FALSE(context.render(*normal, *oddStride, queue, false));
    EXPECT_FALSE(context.render(*normal, *nv12, queue, false));
    EXPECT_FALSE(context.renderToNewBuffer(*normal, *nv12, false));
    ImageQueue otherSize(20, 20, 4);  // no pool of that size
    EXPECT_FALSE(context.render(*normal, *chart(12, 16), otherSize, false));
    EXPECT_EQ(queue.count(), 0);
    // A frame of another size is scaled into the queue's size.
    EXPECT_TRUE(context.render(*normal, *chart(100, 50), queue, false));
    EXPECT_EQ(queue.latest()->width(), 12);
    for (int i = 0; i < 6; ++i) context.render(*normal, *chart(12, 16), queue, false);
    EXPECT_EQ(queue.count(), 4);
}

TEST(EffectsContext, AKeptSamplingMapFollowsTheInputs) {
    EffectsContext kept;
    auto frame = chart(60, 80);
    auto twirl = EffectFilter::make("Twirl");
    auto target = *PixelBuffer::make(60, 80);
    kept.renderInto(*twirl, *frame, *target, 0, 0, 60, 80, false);
    twirl->setValue("inputRotation", -2.0);
    twirl->setValue("inputPoint", EffectPoint{0.3, 0.6});
    kept.renderInto(*twirl, *frame, *target, 0, 0, 60, 80, false);
    EffectsContext fresh;
    auto expected = fresh.renderToNewBuffer(*twirl, *frame, false);
    for (int y = 0; y < 80; ++y)
        ASSERT_EQ(std::memcmp(pixel(*target, 0, y), pixel(*expected, 0, y), 60 * 4), 0) << y;
    kept.renderInto(*twirl, *chart(30, 40), *target, 0, 0, 60, 80, true);  // another frame size and mirrored
    auto scaled = *PixelBuffer::make(60, 80);
    fresh.renderInto(*twirl, *chart(30, 40), *scaled, 0, 0, 60, 80, true);
    for (int y = 0; y < 80; ++y)
        ASSERT_EQ(std::memcmp(pixel(*target, 0, y), pixel(*scaled, 0, y), 60 * 4), 0) << y;
}
