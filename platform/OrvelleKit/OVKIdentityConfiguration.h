// What a new identity is made with: its common name and validity.
//
//   OVKIdentityConfiguration configuration("member: 42 9F1C…");
//   configuration.setValidityInterval(OVKHalfYearInterval);
//   auto identity = keychain->makeIdentityWithConfiguration(configuration);
#pragma once

#include "OrvelleKit/OVKConstants.h"

#include "Foundation/Date.h"

#include <optional>
#include <string>

class OVKIdentityConfiguration {
public:
    explicit OVKIdentityConfiguration(std::string commonName) : commonName_(std::move(commonName)) {}

    const std::string& commonName() const { return commonName_; }
    // Seconds the certificate is valid for, from its start date.
    double validityInterval() const { return validityInterval_; }
    void setValidityInterval(double seconds) { validityInterval_ = seconds; }
    // The certificate's start date; none means now.
    const std::optional<vorn::Date>& startDate() const { return startDate_; }
    void setStartDate(std::optional<vorn::Date> date) { startDate_ = date; }

private:
    std::string commonName_;
    double validityInterval_ = 2 * OVKHalfYearInterval;
    std::optional<vorn::Date> startDate_;
};
