// Statistics containers, the pair's usage statistics, the per-stroke
// statistics and the usage analytics manager (numbers of the tables).
#include "DigitraTestSupport.h"

#include "DGAnalyticsFilterManager.h"
#include "DGBin.h"
#include "DGDistribution.h"
#include "DGHistogram.h"
#include "DGHIDEventLumbrelPath.h"
#include "DGLumbrelPathStats.h"
#include "DGLumbrelStats.h"

#include <cfloat>

using namespace digitra;
using namespace digitra::testing;
using vorn::HIDTransducerType;
namespace F = vorn::HIDField;

namespace {

using StatsTest = DigitraFixture;

double reported(const std::vector<vorn::AggregateCounterRecord>& records, const std::string& key, int nth = 0) {
    for (const auto& r : records)
        if (r.key == key && nth-- == 0) return r.value.doubleValue();
    return NAN;
}
std::size_t countOf(const std::vector<vorn::AggregateCounterRecord>& records, const std::string& key) {
    std::size_t n = 0;
    for (const auto& r : records) n += r.key == key;
    return n;
}
const std::string P = "com.quorvin.DigitraSupport.";

TEST_F(StatsTest, Distribution_RunningFiguresAndItsReports) {
    DGDistribution d;
    d.name("LumbrelPressure");
    EXPECT_TRUE(d.data().empty());
    EXPECT_EQ(d.prettyData().real("min"), DBL_MAX);
    EXPECT_EQ(d.prettyData().real("max"), -DBL_MAX);
    for (double v : {2, 4, 4, 4, 5, 5, 7, 9}) d.push(v);
    EXPECT_DOUBLE_EQ(d.average(), 5);
    EXPECT_DOUBLE_EQ(d.stddev(), 2);
    EXPECT_EQ(d.count(), 8u);
    EXPECT_EQ(d.data().real(P + "LumbrelPressure"), 9);
    EXPECT_EQ(d.data().real(P + "LumbrelPressure.min"), 2);
}

TEST_F(StatsTest, Histogram_BinsAndTheirNames) {
    auto h = DGHistogram::histogramWithRanges({DGHistogramRange::rangeWithLow(0, 10, 5)});
    std::vector<std::string> names;
    for (const auto& b : h->bins()) names.push_back(b->name());
    EXPECT_EQ(names, (std::vector<std::string>{"0_2", "2_4", "4_6", "6_8", "8_10"}));
    h->push(10);
    h->push(2);
    EXPECT_EQ(h->bins()[1]->scalar().value(), 1);
    EXPECT_EQ(h->bins()[0]->scalar().value() + h->bins()[4]->scalar().value(), 0);
    EXPECT_EQ(DGHistogramRange::rangeWithLow(3, 3, 2), nullptr);
    EXPECT_EQ(DGHistogramRange::rangeWithLow(0, 3, 0), nullptr);
    EXPECT_TRUE(DGHistogram::histogramWithRanges({})->data().empty());
    EXPECT_EQ(DGBin(10, DBL_MAX).name(), "10_Inf");
    EXPECT_EQ(DGBin(-DBL_MAX, 0).name(), "-Inf_0");
    EXPECT_EQ(DGBin(0.5, 1.5).name(), "0.50_1.50");
}

TEST_F(StatsTest, LumbrelStats_GapsRatioAndTheFiveMinuteReport) {
    DGLumbrelStats stats(nullptr);
    auto penAt = [](double ms) { return contact(ticksAtMs(ms), HIDTransducerType::Stylus, 1, 1); };
    stats.filter(nullptr, penAt(1000));
    stats.filter(nullptr, penAt(11001));  // 10,001 ms: not counted
    EXPECT_EQ(stats.touchTimeMs(), 0u);
    stats.filter(nullptr, penAt(21001));  // 10,000 ms: counted
    EXPECT_EQ(stats.touchTimeMs(), 10000u);
    stats.filter(nullptr, penAt(20000));  // a corrected copy with an older stamp adds nothing
    EXPECT_EQ(stats.touchTimeMs(), 10000u);

    auto forceAt = [](double ms) { return vendor(1, 0xFF00, 0x11, {0x88}, ticksAtMs(ms)); };
    DGLumbrelStats ratio(nullptr);
    ratio.filter(nullptr, penAt(1000));
    ratio.filter(nullptr, penAt(6000));  // 5,000 ms touching
    double t = 1000;
    ratio.filter(nullptr, forceAt(t));
    for (int i = 0; i < 40; ++i) ratio.filter(nullptr, forceAt(t += 100));  // 4,000 ms of reports
    ratio.flush();
    auto r = counters();
    EXPECT_DOUBLE_EQ(reported(r, P + "TouchForceTimeRatio"), 0.99);  // 1.25 capped
    EXPECT_DOUBLE_EQ(reported(r, P + "AggregatedTouchTime"), 5);

    DGLumbrelStats limit(nullptr);
    t = 0;
    limit.filter(nullptr, forceAt(t += 1));
    for (int i = 0; i < 3001; ++i) limit.filter(nullptr, forceAt(t += 100));  // 300,100 ms
    EXPECT_LT(limit.forceTimeMs(), 1000u);  // reported at 300,001 ms and started again
    EXPECT_EQ(countOf(counters(), P + "LumbrelConnectionCount"), 3u);
}

TEST_F(StatsTest, PathStats_CompletedStrokeReportsCoarsenedFiguresAndFirstPressures) {
    auto stats = DGLumbrelPathStats::statsWithQueue(nullptr);
    auto path = DGHIDEventLumbrelPath::make(1);
    DGPathSet set{path.get()};
    for (double p : {120.0, 347.2, 95.0}) {
        auto c = contact(1, HIDTransducerType::Stylus, 1, 1);
        c->setDoubleValue(p, F::DigitizerPressure);
        path->move(c.get());
        stats->pathMoved(set);
    }
    path->setPhase(DGHIDEventPathPhase::Ended);
    stats->pathUpdated(set);
    auto r = counters();
    const vorn::AggregateCounterRecord* batch = nullptr;
    for (const auto& x : r)
        if (x.kind == vorn::AggregateCounterRecord::Kind::Batch) batch = &x;
    ASSERT_NE(batch, nullptr);
    const vorn::Dictionary& d = *batch->value.asDictionary();
    EXPECT_EQ(d.real(P + "LumbrelPressureMin"), 90);
    EXPECT_EQ(d.real(P + "LumbrelPressureMax"), 300);
    EXPECT_EQ(d.real(P + "LumbrelPressureAverage"), 100);
    EXPECT_NEAR(reported(r, P + "2ndPressureValue"), 347.2, 1e-9);
    EXPECT_EQ(countOf(r, P + "3rdPressureValue"), 1u);

    EXPECT_EQ(DGLumbrelPathStats::coarsenPressure(57), 50);
    EXPECT_EQ(DGLumbrelPathStats::coarsenPressure(9.5), 0);
    EXPECT_EQ(DGLumbrelPathStats::coarsenPressure(1234), 1000);
}

TEST_F(StatsTest, PathStats_TheThirtiethEndReportsThirty) {
    {
        auto stats = DGLumbrelPathStats::statsWithQueue(nullptr);
        for (int i = 0; i < 29; ++i) stats->pathEnded({});
    }
    EXPECT_EQ(countOf(counters(), P + "LumbrelTouches"), 0u);
    auto stats = DGLumbrelPathStats::statsWithQueue(nullptr);
    for (int i = 0; i < 30; ++i) stats->pathEnded({});
    EXPECT_EQ(reported(counters(), P + "LumbrelTouches"), 30);
}

class AnalyticsTest : public DigitraFixture {
protected:
    QueueRef session = vorn::DispatchQueue::makeSerial("test.session");
    DGAnalyticsFilterManager manager;
    ServiceRef touch = touchService(0x100);

    void SetUp() override {
        manager.scheduleWithDispatchQueue(session);
        manager.registerService(touch);
        settle();
    }
    void TearDown() override {
        manager.unscheduleWithDispatchQueue(session);
        settle();
    }
    void stylus(std::int64_t identity = 2) {
        manager.filterEvent(touch, hand(nowTicks(), 0x100, {contact(nowTicks(), HIDTransducerType::Stylus, 1, 1, identity)}));
    }
    EventRef display(std::uint8_t state, std::uint32_t version = 1) {
        return manager.filterEvent(touch, vendor(0x100, 0xFF60, 8, {state}, 0, version));
    }
};

TEST_F(AnalyticsTest, GapsFallIntoTheirBucketsAndTheFirstContactOnlySetsThePreference) {
    EXPECT_EQ(display(1), nullptr);
    stylus();  // first ever: the preference only
    EXPECT_EQ(getPrefForAnalytics(kDGScribbetConnectedKey), vorn::Value(1));
    advance(0.5);
    stylus();
    advance(3);
    stylus();
    advance(1200);
    stylus();
    EXPECT_DOUBLE_EQ(manager.bucket(0), 0.5);
    EXPECT_DOUBLE_EQ(manager.bucket(1), 3);
    EXPECT_DOUBLE_EQ(manager.bucket(4), 0);
    EXPECT_EQ(display(255), nullptr);
    auto events = analytics();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, kDGUsageEventName);
    EXPECT_DOUBLE_EQ(*events[0].second.real("Bucket0"), 0.5);
    EXPECT_NEAR(*events[0].second.real("ScreenOnTime"), 1203.5, 1e-6);
}

TEST_F(AnalyticsTest, IdentitySevenIsNeverCounted) {
    display(1);
    stylus(7);
    EXPECT_FALSE(manager.stylusSeen());
}

TEST_F(AnalyticsTest, DisplayOffWithoutOn_SendsNothingAndAVersionTwoMessagePasses) {
    stylus();
    EXPECT_EQ(display(254), nullptr);
    EXPECT_TRUE(analytics().empty());
    EXPECT_NE(display(1, 2), nullptr);
}

TEST_F(AnalyticsTest, DailyTimerMadeWhenTheQueueArrives_ReportsAPeriodADay) {
    DGAnalyticsFilterManager late;
    late.registerService(touch);
    EXPECT_FALSE(late.hasDailyTimer());
    late.scheduleWithDispatchQueue(session);
    EXPECT_TRUE(late.hasDailyTimer());
    late.unscheduleWithDispatchQueue(session);

    stylus();
    display(1);
    advance(86400);
    EXPECT_EQ(analytics().size(), 1u);
    EXPECT_TRUE(manager.screenOn());
}

}  // namespace
