#include "DeliveryOptions.h"

#include <cstdio>

std::string DeliveryOptions::description() const {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "playSound: %d, forceAll: %d, isUserRequested: %d", playSound ? 1 : 0,
                  forceAll ? 1 : 0, isUserRequested ? 1 : 0);
    return buffer;
}
