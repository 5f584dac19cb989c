// A course or invitation row of the class settings pane: the course name, a
// status text, a spinner while an accepted invitation waits for the teacher,
// an indicator while a teacher views the screen, an information accessory
// for enrolled courses. The pane sets status and observing before it shows.
#pragma once

#include "Settings/SHTableCell.h"
#include "UI/ActivityIndicatorView.h"
#include "UI/Button.h"

class PUPCourseCell : public SHTableCell {
public:
    enum Status : std::int64_t { Invitation = 0, InvitationAccepted = 1, Enrolled = 2 };

    PUPCourseCell(vorn::ui::TableViewCellStyle style, std::string reuseIdentifier, std::shared_ptr<SHSpecifier> specifier);

    std::int64_t courseStatus() const { return courseStatus_; }
    void setCourseStatus(std::int64_t status);
    bool isObserving() const { return isObserving_; }
    void setIsObserving(bool observing);
    const std::shared_ptr<vorn::ui::ActivityIndicatorView>& spinner() const { return spinner_; }
    std::shared_ptr<vorn::ui::Button> screenObservationIndicator() const { return screenObservationIndicator_.lock(); }

    void layoutSubviews() override;
    std::string accessibilityLabel() const;

private:
    void updateAccessibilityLabel();

    bool isObserving_ = false;
    std::int64_t courseStatus_ = Invitation;
    std::shared_ptr<vorn::ui::ActivityIndicatorView> spinner_;
    std::weak_ptr<vorn::ui::Button> screenObservationIndicator_;
};
