#include "OrvelleKit/OVKDeviceDisplay.h"

vorn::Dictionary OVKDeviceDisplay::dictionaryValue() const {
    return {{"scaleFactor", scaleFactor_},
            {"width", width_},
            {"height", height_},
            {"frameWidth", frameWidth()},
            {"frameHeight", frameHeight()},
            {"orientation", std::int64_t(orientation_)}};
}
