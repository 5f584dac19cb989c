// The first row of the enrollment sheet: who invites the student and to
// which class. A circular photo of the teacher (or the teacher's monogram)
// on the left, the class name above the teacher's name on the right.
//
//   cell->setTeacher(teacher);          // photo drawn once the row has a size
//   cell->setCourseName("Biology");
//
// Main thread only.
#pragma once

#include "Contacts/Contact.h"
#include "Contacts/ContactAvatarViewController.h"
#include "OrvelleKit/OVKUser.h"
#include "Settings/SHTableCell.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/StackView.h"

#include <optional>

class PUPTeacherAndClassCell : public SHTableCell {
public:
    PUPTeacherAndClassCell(vorn::ui::TableViewCellStyle style, std::string reuseIdentifier,
                           std::shared_ptr<SHSpecifier> specifier = nullptr);

    const std::optional<OVKUser>& teacher() const { return teacher_; }
    void setTeacher(const OVKUser& teacher);
    const std::string& courseName() const { return courseName_; }
    void setCourseName(const std::string& name);

    // The frame of a view of `size` that covers `frame` completely, centred on it.
    static vorn::ui::Rect aspectFillFrameForViewOfSize(vorn::ui::Size size, const vorn::ui::Rect& frame);

    const std::shared_ptr<vorn::contacts::Contact>& contact() const { return contact_; }
    const std::shared_ptr<vorn::contacts::ContactAvatarViewController>& avatarViewController() const { return avatarViewController_; }
    const std::shared_ptr<vorn::ui::ImageView>& teacherImageView() const { return teacherImageView_; }
    const std::shared_ptr<vorn::ui::StackView>& labelStackView() const { return labelStackView_; }
    const std::shared_ptr<vorn::ui::Label>& classNameLabel() const { return classNameLabel_; }
    const std::shared_ptr<vorn::ui::Label>& teacherNameLabel() const { return teacherNameLabel_; }

    void layoutSubviews() override;
    vorn::ui::Size sizeThatFits(vorn::ui::Size size) const override;

private:
    std::optional<OVKUser> teacher_;
    std::string courseName_;
    std::shared_ptr<vorn::contacts::Contact> contact_;
    std::shared_ptr<vorn::contacts::ContactAvatarViewController> avatarViewController_;
    std::shared_ptr<vorn::ui::ImageView> teacherImageView_;
    std::shared_ptr<vorn::ui::StackView> labelStackView_;
    std::shared_ptr<vorn::ui::Label> classNameLabel_;
    std::shared_ptr<vorn::ui::Label> teacherNameLabel_;
    vorn::ui::Size renderedSize_;
};
