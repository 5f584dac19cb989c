#include "PUPTeacherAndClassCell.h"

#include "PUPUserImage.h"
#include "Settings/SHClassRegistry.h"
#include "UI/Font.h"

using namespace vorn::ui;

namespace {
constexpr double kRowHeight = 81;
constexpr double kAvatarSide = 60;
constexpr double kLabelGap = 10;
}  // namespace

PUPTeacherAndClassCell::PUPTeacherAndClassCell(TableViewCellStyle, std::string reuseIdentifier,
                                               std::shared_ptr<SHSpecifier> specifier)
    : SHTableCell(TableViewCellStyle::Default, std::move(reuseIdentifier), std::move(specifier)) {
    contact_ = vorn::contacts::Contact::make();
    avatarViewController_ = std::make_shared<vorn::contacts::ContactAvatarViewController>();
    avatarViewController_->setContacts({contact_});
    contentView()->addSubview(avatarViewController_->view());
    teacherImageView_ = std::make_shared<ImageView>();
    teacherImageView_->setUserInteractionEnabled(true);
    contentView()->addSubview(teacherImageView_);  // above the avatar
    labelStackView_ = std::make_shared<StackView>();
    labelStackView_->setAxis(LayoutAxis::Vertical);
    contentView()->addSubview(labelStackView_);
    classNameLabel_ = std::make_shared<Label>();
    classNameLabel_->setFont(Font::preferredFont(TextStyle::Body));
    teacherNameLabel_ = std::make_shared<Label>();
    teacherNameLabel_->setFont(Font::preferredFont(TextStyle::Footnote));
    teacherNameLabel_->setTextColor(Color::secondaryLabel());
    labelStackView_->addArrangedSubview(classNameLabel_);
    labelStackView_->addArrangedSubview(teacherNameLabel_);
    setSelectionStyle(TableViewCellSelectionStyle::None);
}

Rect PUPTeacherAndClassCell::aspectFillFrameForViewOfSize(Size size, const Rect& frame) {
    return aspectFillRect(size, frame);
}

void PUPTeacherAndClassCell::setCourseName(const std::string& name) {
    courseName_ = name;
    classNameLabel_->setText(courseName_);
}

void PUPTeacherAndClassCell::setTeacher(const OVKUser& teacher) {
    teacher_ = teacher;
    teacherNameLabel_->setText(teacher.displayName());
    contact_->setGivenName(teacher.givenName());
    contact_->setFamilyName(teacher.familyName());
    contact_->setPhoneticGivenName(teacher.phoneticGivenName());
    contact_->setPhoneticFamilyName(teacher.phoneticFamilyName());
    avatarViewController_->setContacts({contact_->copy()});
    auto avatar = avatarViewController_->view();
    if (auto image = PUPUserImage(teacher)) {
        Rect bounds = avatar->bounds();
        // Before the first layout there is nothing to draw into yet.
        if (bounds.width() == 0 && bounds.height() == 0) return;
        teacherImageView_->setImage(PUPCircularImage(*image, bounds));
        renderedSize_ = bounds.size;
        teacherImageView_->setHidden(false);
        avatar->setHidden(true);
    } else {
        teacherImageView_->setHidden(true);
        avatar->setHidden(false);
    }
}

Size PUPTeacherAndClassCell::sizeThatFits(Size size) const { return {size.width, kRowHeight}; }

void PUPTeacherAndClassCell::layoutSubviews() {
    SHTableCell::layoutSubviews();
    EdgeInsets m = contentView()->layoutMargins();
    Rect content = contentView()->bounds();
    Rect avatar(m.left, m.top, kAvatarSide, kAvatarSide);
    avatarViewController_->view()->setFrame(avatar);
    teacherImageView_->setFrame(avatar);
    double x = avatar.x() + avatar.width() + kLabelGap;
    double w = std::max(0.0, content.width() - m.right - x);
    Size stack = labelStackView_->sizeThatFits({w, 0});
    labelStackView_->setFrame(Rect(x, avatar.y() + (avatar.height() - stack.height) / 2, w, stack.height));
    // A teacher given before the first layout gets its photo once the avatar has a size.
    if (teacher_ && !(avatar.size == renderedSize_)) {
        renderedSize_ = avatar.size;
        setTeacher(*teacher_);
    }
}

SH_REGISTER_CELL_CLASS(PUPTeacherAndClassCell)
