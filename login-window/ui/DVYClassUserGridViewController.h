// The grid of one class (or of all students): its cells shorten names by
// the class's naming similarity, and a student the device does not know yet
// signs in only while the user limit allows a new one.
//
//   auto grid = DVYClassUserGridViewController::make();
//   grid->setClassID(cls->groupID());
//   grid->setEnableEnglishLocaleNaming(true);
//
// Main thread only.
#pragma once

#include "DVYUserGridViewController.h"

class DVYClassUserGridViewController : public DVYUserGridViewController {
public:
    static std::shared_ptr<DVYClassUserGridViewController> make();
    DVYClassUserGridViewController() : DVYUserGridViewController("DVYClassUserGridView") {}

    std::optional<std::int64_t> classID() const { return classID_; }
    void setClassID(std::optional<std::int64_t> classID) { classID_ = classID; }
    bool enableEnglishLocaleNaming() const { return enableEnglishLocaleNaming_; }
    void setEnableEnglishLocaleNaming(bool enable) { enableEnglishLocaleNaming_ = enable; }
    // Whether the multi-user manager knows an account (its answer unless replaced).
    void setUserExists(std::function<bool(const std::string& username)> userExists) { userExists_ = std::move(userExists); }

    std::int64_t imageTypeForBottomLeftVibrantButton() const override { return 1; }
    void viewDidLoad() override;

protected:
    void configureCell(DVYUserGridViewCell& cell) override;
    bool shouldStartLoginForUser(const LYUser& user) override;

private:
    std::optional<std::int64_t> classID_;
    bool enableEnglishLocaleNaming_ = false;
    std::function<bool(const std::string&)> userExists_;
};
