// The internet date as the platform knows it. On this platform it is the
// system clock unless the OrvelleKit defaults (<root>/system/Library/Preferences/
// com.quorvin.OrvelleKit.plist) say otherwise:
//   "InternetDate" (date)                the date to answer (a device with a fixed clock)
//   "InternetDateUnavailable" (bool)     answer OrvelleKit error 35 instead
//
//   OVKPlatformInternetDateProvider::sharedProvider()->fetchInternetDateWithCompletion(
//       [](vorn::Expected<vorn::Date> date) { ... });            // on the main run loop
//
// Tests put an OVKFakeInternetDateProvider in with setSharedProvider.
#pragma once

#include "OrvelleKit/OVKInternetDateFetching.h"

#include <memory>

inline constexpr const char* OVKInternetDateDefaultsDomain = "com.quorvin.OrvelleKit";
inline constexpr const char* OVKInternetDateKey = "InternetDate";
inline constexpr const char* OVKInternetDateUnavailableKey = "InternetDateUnavailable";

class OVKPlatformInternetDateProvider : public OVKInternetDateFetching {
public:
    static std::shared_ptr<OVKInternetDateFetching> sharedProvider();
    // Replaces the shared provider; nullptr puts the platform's back.
    static void setSharedProvider(std::shared_ptr<OVKInternetDateFetching> provider);

    void fetchInternetDateWithCompletion(Completion completion) override;
    // The answer, synchronously (what the completion gets).
    static vorn::Expected<vorn::Date> currentInternetDate();
};
