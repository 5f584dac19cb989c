// A class row of the class roster table: the class's name and an avatar of
// its instructors' pictures (with the group picture when there is one
// instructor, or a silhouette and the group picture when the first is
// missing), with its own thin separator.
//
//   cell->setClassInfo(cls);            // the same object again changes nothing
//   cell->setSeparatorViewHidden(last);
//
// The avatar is drawn again when one of its pictures arrives. Main thread only.
#pragma once

#include "DVYContactImageObservation.h"
#include "DVYUserAvatarView.h"
#include "Lobby/LYClass.h"
#include "UI/TableViewCell.h"

#include <map>

class DVYClassTableViewCell : public vorn::ui::TableViewCell {
public:
    DVYClassTableViewCell(vorn::ui::TableViewCellStyle style = vorn::ui::TableViewCellStyle::Default,
                          std::string reuseIdentifier = "DVYClassTableViewCell");

    bool isSeparatorViewHidden() const { return isSeparatorViewHidden_; }
    void setSeparatorViewHidden(bool hidden);
    const std::shared_ptr<const LYClass>& classInfo() const { return classInfo_; }
    void setClassInfo(std::shared_ptr<const LYClass> classInfo);
    using ContactMap = std::map<std::string, std::shared_ptr<vorn::contacts::Contact>>;
    const ContactMap& contactByIdentifier() const { return contactByIdentifier_; }
    const std::map<std::string, std::shared_ptr<LYUser>>& instructorByIdentifier() const { return instructorByIdentifier_; }
    DVYUserAvatarView& avatarView() const { return *avatarView_; }
    const vorn::ui::View& separatorView() const { return *separatorView_; }
    // How often the pictures were rebuilt.
    int pictureUpdates() const { return pictureUpdates_; }

    void layoutSubviews() override;

private:
    void setContactByIdentifier(ContactMap contacts);
    void updateName();
    void updateImage();

    bool isSeparatorViewHidden_ = true;
    std::shared_ptr<const LYClass> classInfo_;
    std::shared_ptr<vorn::ui::View> separatorView_;
    ContactMap contactByIdentifier_;
    std::map<std::string, std::shared_ptr<LYUser>> instructorByIdentifier_;
    std::shared_ptr<DVYUserAvatarView> avatarView_;
    DVYContactImageObservation imageObservation_;
    int pictureUpdates_ = 0;
};
