#include "PUPUserNameEditorView.h"

#include "PUPColors.h"
#include "UI/Animation.h"

using namespace vorn::ui;

namespace {
constexpr double kFieldSpacing = 10;
constexpr double kSeparatorHeight = 1;
constexpr double kAnimationDuration = 0.2;

// Setting text as the setters do: empty clears; an equal text leaves the field (and its cursor) alone.
bool shouldReplace(const std::string& current, const std::string& value) { return value.empty() ? !current.empty() : current != value; }
}  // namespace

void PUPApplySeparatorColor(View& separator) {
    auto rgba = PUPColors::colors()->userNameEditorViewSeparatorColor().resolved(separator.traitCollection());
    separator.setBackgroundColor(Color::rgb(rgba.r, rgba.g, rgba.b, rgba.a));
}

PUPUserNameEditorView::PUPUserNameEditorView() {}

std::shared_ptr<PUPUserNameEditorView> PUPUserNameEditorView::make() {
    auto editor = std::make_shared<PUPUserNameEditorView>();
    editor->commonInit();
    return editor;
}

void PUPUserNameEditorView::commonInit() {
    auto makeField = [this] {
        auto field = std::make_shared<TextField>();
        field->setDelegate(std::static_pointer_cast<PUPUserNameEditorView>(shared_from_this()));
        field->setFont(Font::preferredFont(TextStyle::Body));
        field->setTextColor(Color::label());
        std::weak_ptr<View> weak = shared_from_this();
        field->addAction([weak](Control& c) {
            if (auto self = std::static_pointer_cast<PUPUserNameEditorView>(weak.lock()))
                self->textFieldDidEditText(static_cast<TextField&>(c));
        }, ControlEvent::EditingChanged);
        return field;
    };
    nameTextField_ = makeField();
    phoneticTextField_ = makeField();
    separator_ = std::make_shared<View>();
    phoneticTextField_->setHidden(!showPhoneticName_);
    separator_->setHidden(!showPhoneticName_);
    stack_ = std::make_shared<StackView>(std::vector<std::shared_ptr<View>>{nameTextField_, separator_, phoneticTextField_});
    stack_->setAxis(LayoutAxis::Vertical);
    stack_->setAlignment(StackAlignment::Fill);
    stack_->setDistribution(StackDistribution::Fill);
    stack_->setSpacing(kFieldSpacing);
    stack_->setFixedSize(separator_.get(), {0, kSeparatorHeight});
    // Both fields are as high as a text field is: the equal-height rule holds by construction.
    double fieldHeight = nameTextField_->intrinsicContentSize().height;
    stack_->setFixedSize(nameTextField_.get(), {0, fieldHeight});
    stack_->setFixedSize(phoneticTextField_.get(), {0, fieldHeight});
    addSubview(stack_);
    setIsAccessibilityElement(false);
    setAccessibilityElements(accessibilityElementsInOrder());
    applySeparatorColor();
}

void PUPUserNameEditorView::applySeparatorColor() { PUPApplySeparatorColor(*separator_); }

void PUPUserNameEditorView::traitCollectionDidChange(const TraitCollection& previous) {
    View::traitCollectionDidChange(previous);
    applySeparatorColor();
}

bool PUPUserNameEditorView::isEmpty() const { return nameTextField_->text().empty() && phoneticTextField_->text().empty(); }

std::string PUPUserNameEditorView::name() const { return nameTextField_->text(); }
void PUPUserNameEditorView::setName(const std::string& name) {
    if (shouldReplace(nameTextField_->text(), name)) nameTextField_->setText(name);
}
std::string PUPUserNameEditorView::namePlaceholder() const { return nameTextField_->placeholder(); }
void PUPUserNameEditorView::setNamePlaceholder(const std::string& placeholder) {
    if (shouldReplace(nameTextField_->placeholder(), placeholder)) nameTextField_->setPlaceholder(placeholder);
}
std::string PUPUserNameEditorView::phoneticName() const { return phoneticTextField_->text(); }
void PUPUserNameEditorView::setPhoneticName(const std::string& name) {
    if (shouldReplace(phoneticTextField_->text(), name)) phoneticTextField_->setText(name);
}
std::string PUPUserNameEditorView::phoneticNamePlaceholder() const { return phoneticTextField_->placeholder(); }
void PUPUserNameEditorView::setPhoneticNamePlaceholder(const std::string& placeholder) {
    if (shouldReplace(phoneticTextField_->placeholder(), placeholder)) phoneticTextField_->setPlaceholder(placeholder);
}

void PUPUserNameEditorView::setShowPhoneticName(bool show) {
    if (show == showPhoneticName_) return;
    showPhoneticName_ = show;
    Animator::animate(kAnimationDuration, [this, show] {
        separator_->setHidden(!show);
        phoneticTextField_->setHidden(!show);
        equalHeightActive_ = show;
        setAccessibilityElements(accessibilityElementsInOrder());
        stack_->setNeedsLayout();
        layoutIfNeeded();
    });
}

bool PUPUserNameEditorView::becomeNameFirstResponder() { return nameTextField_->becomeFirstResponder(); }

std::vector<std::weak_ptr<View>> PUPUserNameEditorView::accessibilityElementsInOrder() const {
    if (showPhoneticName_) return {nameTextField_, phoneticTextField_};
    return {nameTextField_};
}

void PUPUserNameEditorView::textFieldDidEditText(TextField& field) {
    // An input method's composition is not a name yet: only committed text is reported.
    if (!field.markedText().empty()) return;
    auto delegate = delegate_.lock();
    if (!delegate) return;
    if (&field == nameTextField_.get()) delegate->userNameEditorViewDidEditName(*this);
    else delegate->userNameEditorViewDidEditPhoneticName(*this);
}

bool PUPUserNameEditorView::textFieldShouldReturn(TextField& field) {
    if (!field.resignFirstResponder()) return false;
    if (&field == nameTextField_.get() && showPhoneticName_) return phoneticTextField_->becomeFirstResponder();
    auto delegate = delegate_.lock();
    return delegate ? delegate->userNameEditorViewShouldReturn(*this) : true;
}

Size PUPUserNameEditorView::sizeThatFits(Size size) const { return stack_->sizeThatFits(size); }

void PUPUserNameEditorView::layoutSubviews() {
    View::layoutSubviews();
    stack_->setFrame(bounds());
}
