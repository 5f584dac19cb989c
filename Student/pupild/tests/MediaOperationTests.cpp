// Media on the simulated device: Streva routes through the media remote (the
// receiver's statuses, strict picking of a mirroring UID, nothing to do when
// already there), volume and mute (0.0 mutes, an unmute brings back the
// volume before the mute, bad volumes are refused), Narrix, and pausing.
#include "OperationTestSupport.h"

#include "PUPPauseMediaOperation.h"
#include "PUPSetMuteStateOperation.h"
#include "PUPSetStrevaRouteOperation.h"
#include "PUPSetVolumeOperation.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "DeviceServices/DSMediaRemote.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKMediaRequests.h"
#include "Quendle/QNDError.h"

#include <cmath>

namespace {

using vorn::Array;
using vorn::Dictionary;
using vorn::Value;

Value receiver(const char* uid, bool screen, const char* pin = nullptr) {
    Dictionary d{{vorn::kDSRouteUIDKey, uid}, {vorn::kDSRouteNameKey, std::string("Room ") + uid},
                 {vorn::kDSRouteSupportsWirelessDisplayKey, screen}};
    if (pin) {
        d.set(vorn::kDSRouteRequiresPasswordKey, true);
        d.set(vorn::kDSRoutePasswordTypeKey, 2);
        d.set(vorn::kDSRoutePasswordKey, pin);
    }
    return Value(d);
}

class MediaTest : public puptest::OperationFixture {
protected:
    void SetUp() override {
        OperationFixture::SetUp();
        ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSVolumeKey, 0.4}}, false));
    }
    static std::shared_ptr<RKMSetStrevaRouteRequest> route(std::optional<std::string> uid, std::optional<std::string> password = {}) {
        auto r = std::make_shared<RKMSetStrevaRouteRequest>();
        r->setRouteUID(std::move(uid));
        r->setPassword(std::move(password));
        return r;
    }
    static std::shared_ptr<RKMSetVolumeRequest> volume(double v) {
        auto r = std::make_shared<RKMSetVolumeRequest>();
        r->setVolume(v);
        return r;
    }
    static std::shared_ptr<OVKSetMuteStateRequest> mute(bool m) {
        auto r = std::make_shared<OVKSetMuteStateRequest>();
        r->setMute(m);
        return r;
    }
    static double stateVolume() { return vorn::DSDeviceState::read().real(vorn::kDSVolumeKey).value_or(-1); }
    static std::string picked() {
        auto state = vorn::DSDeviceState::read();
        const auto* p = state.dictionary(vorn::kDSPickedRouteKey);
        return p ? p->string(vorn::kDSRouteUIDKey).value_or("") : "";
    }
};

TEST_F(MediaTest, RouteStatus_EndsOrKeepsWaitingAsTheReceiverSays) {
    struct Row {
        std::int64_t status;
        bool password;
        std::optional<std::pair<const char*, std::int64_t>> error;  // none: keeps waiting
    } rows[] = {
        {-1, false, std::nullopt}, {0, false, std::nullopt}, {1, true, std::pair{RKMErrorDomain, 105}},
        {1, false, std::pair{RKMErrorDomain, 104}}, {2, true, std::pair{RKMErrorDomain, 105}}, {2, false, std::pair{RKMErrorDomain, 104}},
        {3, false, std::pair{RKMErrorDomain, 112}}, {4, false, std::pair{OVKErrorDomain, 300}}, {5, false, std::pair{RKMErrorDomain, 0}},
        {7, false, std::nullopt}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        // No receiver is in sight, so the operation waits; the status names the
        // route without "-screen", which a mirroring request accepts.
        auto op = start<PUPSetStrevaRouteOperation>(route("R-screen", row.password ? std::optional<std::string>("1") : std::nullopt));
        loop.runUntilIdle();
        ASSERT_FALSE(op->isEnded());
        ASSERT_TRUE(vorn::DSMediaRemote::postRouteStatus("R", row.status));
        if (row.error) {
            ASSERT_TRUE(finish(op));
            ASSERT_TRUE(op->error());
            EXPECT_TRUE(op->error()->is(row.error->first, row.error->second)) << op->error()->description();
            continue;
        }
        ASSERT_TRUE(vorn::DSMediaRemote::postRouteStatus("Q", 3));  // another route's status changes nothing
        loop.runUntil([] { return false; }, 0.2);
        EXPECT_FALSE(op->isEnded());
        op->cancel();
        ASSERT_TRUE(finish(op));
        EXPECT_TRUE(op->error()->is(QNDErrorDomain, QNDErrorCodeCancelled));
    }
}

TEST_F(MediaTest, MirroringRequest_PicksOnlyTheExactRouteWithItsPIN) {
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSRoutesKey, Array{receiver("R", true, "4321")}}}, false));
    auto op = start<PUPSetStrevaRouteOperation>(route("R-screen", "4321"));
    ASSERT_TRUE(finish(op));
    EXPECT_FALSE(op->error()) << op->error()->description();
    EXPECT_EQ(picked(), "R-screen");

    // Already there: ends at once, nothing is picked again.
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSRoutesKey, Array{}}}, false));
    auto again = start<PUPSetStrevaRouteOperation>(route("R-screen"));
    ASSERT_TRUE(finish(again));
    EXPECT_FALSE(again->error());

    // Back to the device: the default route is picked while streaming.
    auto home = start<PUPSetStrevaRouteOperation>(route(std::nullopt));
    ASSERT_TRUE(finish(home));
    EXPECT_FALSE(home->error());
    EXPECT_EQ(picked(), "");

    auto wrongPIN = start<PUPSetStrevaRouteOperation>(route("R", "0000"));
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSRoutesKey, Array{receiver("R", true, "4321")}}}));
    ASSERT_TRUE(finish(wrongPIN));
    ASSERT_TRUE(wrongPIN->error());
    EXPECT_TRUE(wrongPIN->error()->is(RKMErrorDomain, 105));
    EXPECT_EQ(picked(), "");
}

TEST_F(MediaTest, RouteWithoutCourse_IsError16) {
    auto op = start<PUPSetStrevaRouteOperation>(route("R"), false);
    ASSERT_TRUE(finish(op));
    EXPECT_TRUE(op->error()->is(OVKErrorDomain, OVKErrorCodeNoEnrollmentRecord));
}

TEST_F(MediaTest, Volume_ZeroMutesAndUnmuteBringsTheOldVolumeBack) {
    struct Row { std::shared_ptr<vorn::Coding> request; double expected; } rows[] = {
        {volume(0.0), 0.0}, {mute(false), 0.4}, {volume(0.01), 0.01}, {mute(true), 0.0}, {mute(false), 0.01}};
    for (const auto& row : rows) {
        auto op = std::dynamic_pointer_cast<RKMSetVolumeRequest>(row.request)
                      ? std::static_pointer_cast<QNDOperation>(start<PUPSetVolumeOperation>(row.request))
                      : std::static_pointer_cast<QNDOperation>(start<PUPSetMuteStateOperation>(row.request));
        ASSERT_TRUE(finish(op));
        EXPECT_FALSE(op->error()) << op->error()->description();
        EXPECT_NEAR(stateVolume(), row.expected, 1e-6);
    }
    // No mute known: full volume.
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSVolumeBeforeMuteKey, Value()}, {vorn::kDSVolumeKey, 0.0}}, false));
    auto unmute = start<PUPSetMuteStateOperation>(mute(false));
    ASSERT_TRUE(finish(unmute));
    EXPECT_DOUBLE_EQ(stateVolume(), 1.0);
}

TEST_F(MediaTest, Volume_OutsideZeroToOneIsRefused) {
    for (double bad : {std::nan(""), 1.5, -0.5, double(INFINITY)}) {
        std::optional<vorn::Error> error;
        EXPECT_FALSE(PUPSetVolumeOperation::validateRequest(volume(bad), error)) << bad;
        ASSERT_TRUE(error);
        EXPECT_EQ(error->userInfo.string(kQNDInvalidParameterErrorKey), "request.volume");
    }
}

TEST_F(MediaTest, Narrix_RefusesVolumeAndMute) {
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSNarrixRunningKey, true}}, false));
    for (auto op : {std::static_pointer_cast<QNDOperation>(start<PUPSetVolumeOperation>(volume(0.2))),
                    std::static_pointer_cast<QNDOperation>(start<PUPSetVolumeOperation>(volume(0.0))),
                    std::static_pointer_cast<QNDOperation>(start<PUPSetMuteStateOperation>(mute(true)))}) {
        ASSERT_TRUE(finish(op));
        ASSERT_TRUE(op->error());
        EXPECT_TRUE(op->error()->is(OVKErrorDomain, 21));
    }
    EXPECT_DOUBLE_EQ(stateVolume(), 0.4);
}

TEST_F(MediaTest, Pause_RefusedWhenNothingPlays) {
    auto refused = start<PUPPauseMediaOperation>(std::make_shared<OVKPauseMediaRequest>());
    ASSERT_TRUE(finish(refused));
    ASSERT_TRUE(refused->error());
    EXPECT_TRUE(refused->error()->is(OVKErrorDomain, 119));

    ASSERT_TRUE(vorn::DSDeviceState::update(
        {{vorn::kDSNowPlayingKey, Dictionary{{vorn::kDSNowPlayingBundleIdentifierKey, "com.quorvin.music"},
                                             {vorn::kDSNowPlayingPlaybackStateKey, "playing"}}}}, false));
    auto paused = start<PUPPauseMediaOperation>(std::make_shared<OVKPauseMediaRequest>());
    ASSERT_TRUE(finish(paused));
    EXPECT_FALSE(paused->error());
    EXPECT_EQ(vorn::DSDeviceState::read().dictionary(vorn::kDSNowPlayingKey)->string(vorn::kDSNowPlayingPlaybackStateKey), "paused");
}

}  // namespace
