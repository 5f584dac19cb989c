// Serves RKMSetStrevaRouteRequest: sends the screen and sound to a Streva
// receiver (no routeUID: back to this device). Asks under the
// screen-observation permission when a route is named, then browses the
// media remote's pickable routes, picks the first that matches the request
// exactly (with the request's password), and ends when the audio system's
// active route is that route, or when the receiver reports a status that ends
// it (1/2: device-management 105 with a password, 104 without; 3: 112;
// 4: OrvelleKit 300; 5: device-management 0). It has no time-out: a cancel
// ends it with Quendle error 404.
//
// A mirroring UID ("<UID>-screen") accepts statuses of "<UID>" as well
// (non-strict) but picks only the exact route (strict). Main thread only;
// the password is never logged.
#pragma once

#include "PUPTaskOperation.h"

#include "Foundation/NotificationCenter.h"

class PUPSetStrevaRouteOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static constexpr const char* kClassName = "PUPSetStrevaRouteOperation";
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    bool requireLoggedInUser() const override { return true; }
    void cancel() override;

    vorn::Dictionary currentRoute() const;
    bool isRequestedRouteEqualToRoute(const vorn::Dictionary& route, bool strictlyCompareUIDs) const;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
    void askOperationDidFinish(PUPAskOperation& askOperation) override;
    void operationWillFinish() override;

private:
    void performRequest();
    bool isAlreadyStrevaingToRouteWithRequest() const;
    void finishWithError(std::optional<vorn::Error> error);
    void pickableRoutesDidChange();
    void subscribeToNotifications();
    void unsubscribeFromNotifications();
    void subscribeToPickableRouteNotifications();
    void unsubscribeFromPickableRouteNotifications();
    void scanPickableRoutesForDesiredRoute();
    void routeStatusDidChange(const vorn::Dictionary& userInfo);
    void strevaActiveAudioRouteDidChange();
    std::shared_ptr<PUPSetStrevaRouteOperation> self();

    bool mIsListeningForPickableRouteChanges = false;
    bool mIsSubscribedForNotifications = false;
    bool mDidPickRoute = false;
    vorn::NotificationCenter::ObserverToken statusToken_;
    vorn::NotificationCenter::ObserverToken activeRouteToken_;
    vorn::NotificationCenter::ObserverToken pickableToken_;
};
