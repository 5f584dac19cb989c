// The switches of one processing run of the delivery queue.
#pragma once

#include <string>

struct DeliveryOptions {
    bool playSound = false;        // play a sound when something was sent
    bool forceAll = false;         // bypass the retry rules
    bool isUserRequested = false;  // the user asked for the run

    std::string description() const;
};
