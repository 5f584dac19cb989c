// The given-name and family-name editors stacked in the order the student's
// locale uses, with a separator between them. Reports each committed change
// of one of the four fields to its delegate (the user row).
//
//   auto editor = PUPUserFullNameEditorView::make();
//   editor->setShowFamilyNameFirst(true);     // family editor, separator, given editor
//   editor->setGivenName("Ada");              // not reported
//
// Return walks: first name, its phonetic field when shown, last name, its
// phonetic field when shown, then the keyboard closes. Main thread only.
#pragma once

#include "OVKFullNameEditorViewDelegate.h"
#include "PUPUserNameEditorView.h"

class PUPUserFullNameEditorView : public vorn::ui::View, public PUPUserNameEditorViewDelegate {
public:
    PUPUserFullNameEditorView() = default;
    static std::shared_ptr<PUPUserFullNameEditorView> make();

    const std::shared_ptr<PUPUserNameEditorView>& familyNameEditorView() const { return familyEditor_; }
    const std::shared_ptr<PUPUserNameEditorView>& givenNameEditorView() const { return givenEditor_; }
    const std::shared_ptr<vorn::ui::StackView>& nameEditorsStackView() const { return stack_; }
    const std::shared_ptr<vorn::ui::View>& separatorView() const { return separator_; }
    void setDelegate(std::weak_ptr<OVKFullNameEditorViewDelegate> delegate) { delegate_ = std::move(delegate); }

    bool isEmpty() const { return familyEditor_->isEmpty() && givenEditor_->isEmpty(); }
    std::string familyName() const { return familyEditor_->name(); }
    void setFamilyName(const std::string& v) { familyEditor_->setName(v); }
    std::string givenName() const { return givenEditor_->name(); }
    void setGivenName(const std::string& v) { givenEditor_->setName(v); }
    std::string phoneticFamilyName() const { return familyEditor_->phoneticName(); }
    void setPhoneticFamilyName(const std::string& v) { familyEditor_->setPhoneticName(v); }
    std::string phoneticGivenName() const { return givenEditor_->phoneticName(); }
    void setPhoneticGivenName(const std::string& v) { givenEditor_->setPhoneticName(v); }

    bool shouldShowPhoneticName() const { return showPhoneticName_; }
    void setShowPhoneticName(bool show);
    bool shouldShowFamilyNameFirst() const { return showFamilyNameFirst_; }
    void setShowFamilyNameFirst(bool first);

    PUPUserNameEditorView& firstNameEditorView() const { return showFamilyNameFirst_ ? *familyEditor_ : *givenEditor_; }
    PUPUserNameEditorView& lastNameEditorView() const { return showFamilyNameFirst_ ? *givenEditor_ : *familyEditor_; }

    void userNameEditorViewDidEditName(PUPUserNameEditorView& editor) override;
    void userNameEditorViewDidEditPhoneticName(PUPUserNameEditorView& editor) override;
    bool userNameEditorViewShouldReturn(PUPUserNameEditorView& editor) override;
    void traitCollectionDidChange(const vorn::ui::TraitCollection& previous) override;
    void layoutSubviews() override;
    vorn::ui::Size sizeThatFits(vorn::ui::Size size) const override;

private:
    void commonInit();
    void updateAccessibilityElements();

    std::shared_ptr<PUPUserNameEditorView> familyEditor_;
    std::shared_ptr<PUPUserNameEditorView> givenEditor_;
    std::shared_ptr<vorn::ui::StackView> stack_;
    std::shared_ptr<vorn::ui::View> separator_;
    std::weak_ptr<OVKFullNameEditorViewDelegate> delegate_;
    bool showPhoneticName_ = false;
    bool showFamilyNameFirst_ = false;
};
