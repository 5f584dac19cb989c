// Edits one name with its phonetic reading: two text fields one above the
// other with a separator line between them. Reports committed edits (never
// an input method's pending composition) to its delegate; text set through
// the setters is not reported.
//
//   auto editor = std::make_shared<PUPUserNameEditorView>();
//   editor->setNamePlaceholder("First Name");
//   editor->setShowPhoneticName(true);    // the phonetic field slides in (0.2 s)
//
// Main thread only.
#pragma once

#include "UI/StackView.h"
#include "UI/TextField.h"
#include "UI/View.h"

#include <memory>
#include <string>

class PUPUserNameEditorView;

class PUPUserNameEditorViewDelegate {
public:
    virtual ~PUPUserNameEditorViewDelegate() = default;
    virtual void userNameEditorViewDidEditName(PUPUserNameEditorView& editor) = 0;
    virtual void userNameEditorViewDidEditPhoneticName(PUPUserNameEditorView& editor) = 0;
    virtual bool userNameEditorViewShouldReturn(PUPUserNameEditorView& editor) = 0;
};

class PUPUserNameEditorView : public vorn::ui::View, public vorn::ui::TextFieldDelegate {
public:
    PUPUserNameEditorView();
    static std::shared_ptr<PUPUserNameEditorView> make();

    const std::shared_ptr<vorn::ui::TextField>& nameTextField() const { return nameTextField_; }
    const std::shared_ptr<vorn::ui::StackView>& nameTextFieldsStackView() const { return stack_; }
    const std::shared_ptr<vorn::ui::TextField>& phoneticNameTextField() const { return phoneticTextField_; }
    const std::shared_ptr<vorn::ui::View>& separatorView() const { return separator_; }
    void setDelegate(std::weak_ptr<PUPUserNameEditorViewDelegate> delegate) { delegate_ = std::move(delegate); }

    bool isEmpty() const;
    std::string name() const;
    void setName(const std::string& name);
    std::string namePlaceholder() const;
    void setNamePlaceholder(const std::string& placeholder);
    std::string phoneticName() const;
    void setPhoneticName(const std::string& name);
    std::string phoneticNamePlaceholder() const;
    void setPhoneticNamePlaceholder(const std::string& placeholder);
    bool shouldShowPhoneticName() const { return showPhoneticName_; }
    void setShowPhoneticName(bool show);
    // The equal-height rule of the two fields holds only while both show.
    bool isEqualTextFieldHeightActive() const { return equalHeightActive_; }

    // Puts the cursor in the name field.
    bool becomeNameFirstResponder();

    std::vector<std::weak_ptr<vorn::ui::View>> accessibilityElementsInOrder() const;

    bool textFieldShouldReturn(vorn::ui::TextField& field) override;
    void traitCollectionDidChange(const vorn::ui::TraitCollection& previous) override;
    void layoutSubviews() override;
    vorn::ui::Size sizeThatFits(vorn::ui::Size size) const override;

private:
    void commonInit();
    void textFieldDidEditText(vorn::ui::TextField& field);
    void applySeparatorColor();

    std::shared_ptr<vorn::ui::TextField> nameTextField_;
    std::shared_ptr<vorn::ui::TextField> phoneticTextField_;
    std::shared_ptr<vorn::ui::View> separator_;
    std::shared_ptr<vorn::ui::StackView> stack_;
    std::weak_ptr<PUPUserNameEditorViewDelegate> delegate_;
    bool showPhoneticName_ = false;
    bool equalHeightActive_ = false;
};

// Applies the separator colour, resolved for the view's appearance, to a separator line.
void PUPApplySeparatorColor(vorn::ui::View& separator);
