#include "PUPUserFullNameEditorView.h"

#include "PUPLocalizedText.h"
#include "UI/Animation.h"

using namespace vorn::ui;

namespace {
constexpr double kEditorSpacing = 10;
constexpr double kSeparatorHeight = 1;
constexpr double kAnimationDuration = 0.2;
}  // namespace

std::shared_ptr<PUPUserFullNameEditorView> PUPUserFullNameEditorView::make() {
    auto editor = std::make_shared<PUPUserFullNameEditorView>();
    editor->commonInit();
    return editor;
}

void PUPUserFullNameEditorView::commonInit() {
    auto self = std::static_pointer_cast<PUPUserFullNameEditorView>(shared_from_this());
    familyEditor_ = PUPUserNameEditorView::make();
    familyEditor_->setNamePlaceholder(PUPLocalizedString("Last Name"));
    familyEditor_->setPhoneticNamePlaceholder(PUPLocalizedString("Phonetic Last Name"));
    familyEditor_->setDelegate(self);
    givenEditor_ = PUPUserNameEditorView::make();
    givenEditor_->setNamePlaceholder(PUPLocalizedString("First Name"));
    givenEditor_->setPhoneticNamePlaceholder(PUPLocalizedString("Phonetic First Name"));
    givenEditor_->setDelegate(self);
    separator_ = std::make_shared<View>();
    stack_ = std::make_shared<StackView>(std::vector<std::shared_ptr<View>>{givenEditor_, separator_, familyEditor_});
    stack_->setAxis(LayoutAxis::Vertical);
    stack_->setSpacing(kEditorSpacing);
    stack_->setFixedSize(separator_.get(), {0, kSeparatorHeight});
    addSubview(stack_);
    setIsAccessibilityElement(false);
    updateAccessibilityElements();
    PUPApplySeparatorColor(*separator_);
}

void PUPUserFullNameEditorView::updateAccessibilityElements() {
    std::vector<std::weak_ptr<View>> order;
    order.push_back(std::static_pointer_cast<View>(firstNameEditorView().shared_from_this()));
    order.push_back(std::static_pointer_cast<View>(lastNameEditorView().shared_from_this()));
    setAccessibilityElements(std::move(order));
}

void PUPUserFullNameEditorView::setShowPhoneticName(bool show) {
    if (show == showPhoneticName_) return;
    showPhoneticName_ = show;
    familyEditor_->setShowPhoneticName(show);
    givenEditor_->setShowPhoneticName(show);
}

void PUPUserFullNameEditorView::setShowFamilyNameFirst(bool first) {
    if (first == showFamilyNameFirst_) return;
    showFamilyNameFirst_ = first;
    auto last = first ? givenEditor_ : familyEditor_;
    Animator::animate(kAnimationDuration, [this, last] {
        stack_->removeArrangedSubview(last.get());
        stack_->removeArrangedSubview(separator_.get());
        stack_->addArrangedSubview(separator_);
        stack_->addArrangedSubview(last);
        layoutIfNeeded();
    });
    updateAccessibilityElements();
}

void PUPUserFullNameEditorView::userNameEditorViewDidEditName(PUPUserNameEditorView& editor) {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    if (&editor == familyEditor_.get()) delegate->userFullNameEditorDidEditFamilyName(*this);
    else delegate->userFullNameEditorDidEditGivenName(*this);
}

void PUPUserFullNameEditorView::userNameEditorViewDidEditPhoneticName(PUPUserNameEditorView& editor) {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    if (&editor == familyEditor_.get()) delegate->userFullNameEditorDidEditPhoneticFamilyName(*this);
    else delegate->userFullNameEditorDidEditPhoneticGivenName(*this);
}

bool PUPUserFullNameEditorView::userNameEditorViewShouldReturn(PUPUserNameEditorView& editor) {
    if (&editor == &lastNameEditorView()) return true;
    return lastNameEditorView().becomeNameFirstResponder();
}

void PUPUserFullNameEditorView::traitCollectionDidChange(const TraitCollection& previous) {
    View::traitCollectionDidChange(previous);
    PUPApplySeparatorColor(*separator_);
}

Size PUPUserFullNameEditorView::sizeThatFits(Size size) const { return stack_->sizeThatFits(size); }

void PUPUserFullNameEditorView::layoutSubviews() {
    View::layoutSubviews();
    stack_->setFrame(bounds());
}
