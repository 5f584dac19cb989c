// A stylus touch sample: a touch with the update and estimate flags of its
// pressure and attitude, its generation count and the pressure it finally
// got (NaN until a correction arrives when the pressure will update).
#pragma once

#include "DGHIDEventTouch.h"

namespace digitra {

class DGHIDEventLumbrelTouch : public DGHIDEventTouch {
public:
    DGHIDEventLumbrelTouch() = default;
    explicit DGHIDEventLumbrelTouch(const vorn::HIDEvent* event);

    bool pressureWillUpdate() const { return pressureWillUpdate_; }
    bool pressureDidUpdate() const { return pressureDidUpdate_; }
    bool pressureIsEstimated() const { return pressureIsEstimated_; }
    bool attitudeIsEstimated() const { return attitudeIsEstimated_; }
    double attitude() const { return attitude_; }
    double updatedPressure() const { return updatedPressure_; }
    std::int64_t generationCount() const { return generationCount_; }
    bool isLumbrel() const { return isLumbrel_; }

    // Takes the corrected pressure of an event whose pressure did update.
    void update(const vorn::HIDEvent* event);
    std::string description() const;

private:
    bool isLumbrel_ = false;
    bool pressureWillUpdate_ = false;
    bool pressureDidUpdate_ = false;
    bool pressureIsEstimated_ = false;
    bool attitudeIsEstimated_ = false;
    double attitude_ = 0;
    double updatedPressure_ = 0;
    std::int64_t generationCount_ = 0;
};

}  // namespace digitra
