// The privacy footer of the sign-in, user-grid and class-table screens (and,
// following its height, of the welcome view): whose device this is, a
// learn-more button, and the found-device note and asset tag the managed
// configuration sets. It follows every profile-list change while it lives:
// this process's (in-process) and every other's (system-wide).
//
//   auto footer = DVYPrivacyView::defaultPrivacyView();   // its delegate: DVYPrivacyController
//   container->addSubview(footer);
//   footer->setFrame(DVYPrivacyView::bottomCenterFrameForPrivacyView(*footer, *container));
//
// Main thread.
#pragma once

#include "Foundation/NotificationCenter.h"
#include "UI/Button.h"
#include "UI/Label.h"
#include "UI/StackView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The organization the device belongs to: the managed configuration's, else the school of the roster's
// class configuration; none when neither names one.
std::optional<std::string> DVYOrganizationName();

class DVYPrivacyViewDelegate {
public:
    virtual ~DVYPrivacyViewDelegate() = default;
    virtual void moreInfoButtonPressed(vorn::ui::Button& sender) = 0;
};

class DVYPrivacyView final : public vorn::ui::View {
public:
    static std::shared_ptr<DVYPrivacyView> defaultPrivacyView();
    static std::shared_ptr<DVYPrivacyView> dynamicHeightPrivacyView();
    // Where the footer stands in the container (our toolkit lays out by frames): its fitting size for a
    // zero size, centred, its bottom privacyViewBaselineToBottomPadding above the container's.
    static vorn::ui::Rect bottomCenterFrameForPrivacyView(const DVYPrivacyView& privacyView, const vorn::ui::View& container);

    // Use the factories: the observation needs the view to be owned by a shared pointer.
    DVYPrivacyView(vorn::ui::Rect frame, bool dynamicHeight);
    ~DVYPrivacyView() override;

    void setDelegate(std::weak_ptr<DVYPrivacyViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::optional<std::string>& privacyText() const { return privacyText_; }
    const std::optional<std::string>& buttonTitle() const { return buttonTitle_; }
    const std::optional<std::string>& ifFoundText() const { return ifFoundText_; }
    const std::optional<std::string>& assetTagText() const { return assetTagText_; }
    bool isDynamicHeightEnabled() const { return dynamicHeightEnabled_; }
    void setPrivacyText(const std::optional<std::string>& text);
    void setButtonTitle(const std::optional<std::string>& title);
    void setIfFoundText(const std::optional<std::string>& text);
    void setAssetTagText(const std::optional<std::string>& text);

    const std::shared_ptr<vorn::ui::Button>& learnMoreButton() const { return button_; }
    // The lines of the footer, top to bottom (the privacy line first).
    const std::shared_ptr<vorn::ui::StackView>& allContentStackView() const { return allContent_; }
    const std::shared_ptr<vorn::ui::Label>& privacyTextLabel() const { return privacyLabel_; }
    std::shared_ptr<vorn::ui::Label> ifFoundLabel() const { return ifFoundLabel_; }
    std::shared_ptr<vorn::ui::Label> assetTagLabel() const { return assetTagLabel_; }

    void moreInfoButtonPressed(vorn::ui::Button& sender);
    vorn::ui::Size sizeThatFits(vorn::ui::Size size) const override;
    void layoutSubviews() override;

private:
    void observeProfileListChanges();
    static void profileListDidChange(const std::weak_ptr<DVYPrivacyView>& weak, const std::string& name);
    void updateFooterText();
    std::shared_ptr<vorn::ui::Label> makeNoteLabel() const;
    void setNoteText(std::optional<std::string>& stored, std::shared_ptr<vorn::ui::Label>& label, const std::optional<std::string>& text);

    std::weak_ptr<DVYPrivacyViewDelegate> delegate_;
    std::optional<std::string> privacyText_, buttonTitle_, ifFoundText_, assetTagText_;
    bool dynamicHeightEnabled_ = false;
    std::shared_ptr<vorn::ui::Label> privacyLabel_, ifFoundLabel_, assetTagLabel_;
    std::shared_ptr<vorn::ui::Button> button_;
    std::shared_ptr<vorn::ui::StackView> privacyLine_, allContent_;
    vorn::NotificationCenter::ObserverToken profileListObserver_;
    std::int32_t systemProfileListObserver_ = -1;
};
