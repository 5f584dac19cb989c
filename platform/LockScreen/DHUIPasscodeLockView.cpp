#include "LockScreen/DHUIPasscodeLockView.h"

#include "Log/Log.h"
#include "UI/Animation.h"

#include <QPainter>

#include <cctype>

using namespace vorn::ui;

namespace {

constexpr double kKey = 78;      // round number keys
constexpr double kKeyGapX = 28;
constexpr double kKeyGapY = 16;
constexpr double kDot = 13;
constexpr double kDotGap = 24;

const vorn::Logger& lockLog() {
    static const vorn::Logger logger("com.quorvin.vorn.lockscreen", "Keypad");
    return logger;
}

// The row of dots that fill as digits come.
class PasscodeDots : public View {
public:
    PasscodeDots(std::size_t count, const std::string* entry) : count_(count), entry_(entry) { setUserInteractionEnabled(false); }
    void draw(QPainter& p) override {
        QColor c = Color::whiteColor().toQColor(traitCollection());
        double total = double(count_) * kDot + double(count_ - 1) * kDotGap;
        double x = (bounds().width() - total) / 2;
        double y = (bounds().height() - kDot) / 2;
        for (std::size_t i = 0; i < count_; ++i) {
            QRectF r(x + double(i) * (kDot + kDotGap), y, kDot, kDot);
            p.setPen(QPen(c, 1.2));
            p.setBrush(i < entry_->size() ? QBrush(c) : Qt::NoBrush);
            p.drawEllipse(r.adjusted(0.6, 0.6, -0.6, -0.6));
        }
    }
    std::size_t count_;
    const std::string* entry_;
};

const char* kLetters[] = {"", "", "A B C", "D E F", "G H I", "J K L", "M N O", "P Q R S", "T U V", "W X Y Z"};

}  // namespace

std::shared_ptr<DHUIPasscodeLockView> DHUIPasscodeLockViewFactory::passcodeLockViewForStyle(int style) {
    if (style != 0 && style != 1 && style != 3) {
        lockLog().error("There is no passcode keypad of style %d", style);
        return nullptr;
    }
    return std::make_shared<DHUIPasscodeLockView>(style);
}

DHUIPasscodeLockView::DHUIPasscodeLockView(int style) : View(Rect(0, 0, 1024, 768)), style_(style) {
    setBackgroundColor(Color(RGBA{0.08, 0.1, 0.16, 1}, RGBA{0.05, 0.05, 0.08, 1}));
    setAccessibilityIdentifier("DHUIPasscodeLockView");
    status_ = std::make_shared<Label>();
    status_->setFont(Font(20, FontWeight::Medium));
    status_->setTextColor(Color::whiteColor());
    status_->setTextAlignment(TextAlignment::Center);
    status_->setNumberOfLines(2);
    subtitle_ = std::make_shared<Label>();
    subtitle_->setFont(Font(15));
    subtitle_->setTextColor(Color::white(1, 0.7));
    subtitle_->setTextAlignment(TextAlignment::Center);
    addSubview(status_);
    addSubview(subtitle_);
    keypad_ = std::make_shared<View>();
    addSubview(keypad_);
    if (style_ == 3) {
        field_ = std::make_shared<TextField>(Rect(0, 0, 320, 40));
        field_->setBorderStyle(TextBorderStyle::RoundedRect);
        field_->setSecureTextEntry(true);
        field_->setAccessibilityLabel("Password");
        field_->addAction([this](Control&) { changed(); }, ControlEvent::EditingChanged);
        field_->addAction([this](Control&) { entered(); }, ControlEvent::EditingDidEndOnExit);
        keypad_->addSubview(field_);
    } else {
        dots_ = std::make_shared<PasscodeDots>(requiredLength(), &entry_);
        keypad_->addSubview(dots_);
        for (int d = 0; d <= 9; ++d) {
            auto key = std::make_shared<Button>(ButtonType::Custom, Rect(0, 0, kKey, kKey));
            key->setTitle(std::to_string(d));
            key->setFont(Font(34, FontWeight::Regular));
            key->setTitleColor(Color::whiteColor());
            key->setBackgroundColor(Color::white(1, 0.16));
            key->setCornerRadius(kKey / 2);
            key->setAccessibilityLabel(std::to_string(d));
            key->setAccessibilityHint(kLetters[d]);
            key->addAction([this, d](Control&) { append(char('0' + d)); }, ControlEvent::TouchUpInside);
            keypad_->addSubview(key);
            keys_.push_back(key);
        }
    }
    delete_ = std::make_shared<Button>(ButtonType::Custom);
    delete_->setTitle("Delete");
    delete_->setTitle("Cancel", ControlStateSelected);
    delete_->setTitle("Cancel", ControlStateSelected | ControlStateDisabled);  // an empty entry while keys are off
    delete_->setTitleColor(Color::whiteColor());
    delete_->setSelected(true);  // "Cancel" until there is an entry
    delete_->addAction([this](Control&) {
        // Beside a password field (which deletes by itself) the button only cancels.
        if (field_ || (entry_.empty() && passcode().empty())) {
            if (auto d = delegate_.lock()) d->passcodeLockViewCancelButtonPressed(*this);
        } else {
            deleteBackward();
        }
    }, ControlEvent::TouchUpInside);
    emergency_ = std::make_shared<Button>(ButtonType::Custom);
    emergency_->setTitle("Emergency");
    emergency_->setTitleColor(Color::whiteColor());
    emergency_->addAction([this](Control&) {
        if (auto d = delegate_.lock()) d->passcodeLockViewEmergencyCallButtonPressed(*this);
    }, ControlEvent::TouchUpInside);
    keypad_->addSubview(delete_);
    keypad_->addSubview(emergency_);
    setShowsEmergencyCallButton(false);
}

DHUIPasscodeLockView::~DHUIPasscodeLockView() { backOff_.cancel(); }

std::size_t DHUIPasscodeLockView::requiredLength() const { return style_ == 0 ? 4 : style_ == 1 ? 6 : 0; }

std::string DHUIPasscodeLockView::passcode() const { return field_ ? field_->text() : entry_; }

void DHUIPasscodeLockView::updateStatusText(const std::string& text, const std::string& subtitle, bool animated) {
    auto apply = [&] {
        status_->setText(text);
        subtitle_->setText(subtitle);
        subtitle_->setHidden(subtitle.empty());
    };
    if (animated) {
        status_->setAlpha(0);
        apply();
        Animator::animate(0.2, [&] { status_->setAlpha(1); });
    } else {
        apply();
    }
    layoutSubviews();
}

void DHUIPasscodeLockView::reset() {
    entry_.clear();
    if (field_) field_->setText("");
    delete_->setSelected(true);
    setNeedsDisplay();
}

void DHUIPasscodeLockView::resetForFailedPasscode() {
    reset();
    // A short shake of the entry says "wrong".
    auto target = dots_ ? dots_ : std::static_pointer_cast<View>(field_);
    Rect f = target->frame();
    Animator::animateKeyframes(0.4, [&] {
        double offsets[] = {-18, 14, -9, 5, 0};
        for (int i = 0; i < 5; ++i)
            Animator::addKeyframe(i * 0.2, 0.2, [&, i] { target->setFrame(f.offset(offsets[i], 0)); });
    });
    if (auto d = delegate_.lock()) d->passcodeLockViewPasscodeDidChange(*this);
}

void DHUIPasscodeLockView::setCustomBackgroundColor(const Color& color) {
    background_ = color;
    setBackgroundColor(color);
}

void DHUIPasscodeLockView::setShowsEmergencyCallButton(bool shows) { emergency_->setHidden(!shows); }

void DHUIPasscodeLockView::setKeypadVisible(bool visible, bool animated) {
    keypadVisible_ = visible;
    if (animated) {
        keypad_->setHidden(false);
        Animator::animate(0.25, [&] { keypad_->setAlpha(visible ? 1 : 0); }, [weak = weak_from_this(), visible](bool) {
            if (auto self = weak.lock(); self && !visible) static_cast<DHUIPasscodeLockView&>(*self).keypad_->setHidden(true);
        });
    } else {
        keypad_->setAlpha(visible ? 1 : 0);
        keypad_->setHidden(!visible);
    }
}

void DHUIPasscodeLockView::setKeysEnabled(bool enabled) {
    for (auto& k : keys_) k->setEnabled(enabled);
    delete_->setEnabled(enabled);
    if (field_) field_->setEnabled(enabled);
}

void DHUIPasscodeLockView::setBackOffWait(double seconds) {
    backOff_.cancel();
    if (!(seconds > 0)) {
        setKeysEnabled(true);
        return;
    }
    reset();
    setKeysEnabled(false);
    std::weak_ptr<View> weak = weak_from_this();
    backOff_ = vorn::RunLoop::main().after(seconds, [weak] {
        auto self = std::static_pointer_cast<DHUIPasscodeLockView>(weak.lock());
        if (!self) return;
        self->setKeysEnabled(true);
        if (auto d = self->delegate_.lock()) d->passcodeLockViewBackOffDidEnd(*self);
    });
}

void DHUIPasscodeLockView::append(char digit) {
    if (isBackingOff() || requiredLength() == 0 || entry_.size() >= requiredLength()) return;
    entry_.push_back(digit);
    changed();
    if (entry_.size() == requiredLength()) entered();
}

void DHUIPasscodeLockView::changed() {
    delete_->setSelected(field_ || passcode().empty());
    setNeedsDisplay();
    if (auto d = delegate_.lock()) d->passcodeLockViewPasscodeDidChange(*this);
}

void DHUIPasscodeLockView::entered() {
    if (isBackingOff() || passcode().empty()) return;
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->passcodeLockViewPasscodeEntered(*this);
}

void DHUIPasscodeLockView::insertText(const std::string& text) {
    if (field_) return;  // the field takes its own typing
    for (char c : text)
        if (std::isdigit(static_cast<unsigned char>(c))) append(c);
}

void DHUIPasscodeLockView::deleteBackward() {
    if (isBackingOff()) return;
    if (field_) {
        std::string t = field_->text();
        if (!t.empty()) field_->setText(t.substr(0, t.size() - 1));
    } else if (!entry_.empty()) {
        entry_.pop_back();
    } else {
        return;
    }
    changed();
}

TextInputTraits DHUIPasscodeLockView::textInputTraits() const {
    TextInputTraits t;
    t.keyboardType = style_ == 3 ? KeyboardType::Default : KeyboardType::NumberPad;
    t.keyboardAppearance = KeyboardAppearance::Dark;
    t.secureTextEntry = true;
    t.returnKeyType = ReturnKeyType::Done;
    return t;
}

QWidget* DHUIPasscodeLockView::keyInputWidget() const { return field_ ? field_->keyInputWidget() : widget(); }

void DHUIPasscodeLockView::didBecomeFirstResponder() {
    if (field_) field_->becomeFirstResponder();
}

void DHUIPasscodeLockView::traitCollectionDidChange(const TraitCollection& previous) {
    View::traitCollectionDidChange(previous);
    if (previous.layoutDirection != traitCollection().layoutDirection) setNeedsLayout();
}

void DHUIPasscodeLockView::layoutSubviews() {
    View::layoutSubviews();
    Rect b = bounds();
    // Only a real change: setting the same frame would end a running fade of the keypad.
    if (const Rect whole(0, 0, b.width(), b.height()); !(keypad_->frame() == whole)) keypad_->setFrame(whole);
    double gridW = 3 * kKey + 2 * kKeyGapX;
    double gridH = 4 * kKey + 3 * kKeyGapY;
    double entryH = style_ == 3 ? 40 : kDot + 8;
    double statusH = 56;
    double total = statusH + 12 + entryH + (style_ == 3 ? 0 : 40 + gridH);
    double top = std::max(20.0, (b.height() - total) / 2 - 20);
    status_->setFrame(Rect(20, top, b.width() - 40, 30));
    subtitle_->setFrame(Rect(20, top + 30, b.width() - 40, 22));
    double y = top + statusH + 12;
    if (field_) {
        // Cancel after the field, emergency before it, in the reading direction (the digit keys keep their order).
        const double after = traitCollection().layoutDirection == LayoutDirection::RightToLeft ? -1 : 1;
        field_->setFrame(Rect(b.midX() - 160, y, 320, 40));
        delete_->setFrame(Rect(b.midX() - 45 + after * 215, y, 90, 40));
        emergency_->setFrame(Rect(b.midX() - 45 - after * 215, y, 90, 40));
        return;
    }
    dots_->setFrame(Rect(b.midX() - 150, y, 300, entryH));
    y += entryH + 40;
    double x0 = b.midX() - gridW / 2;
    for (int d = 1; d <= 9; ++d) {
        int row = (d - 1) / 3, col = (d - 1) % 3;
        keys_[std::size_t(d)]->setFrame(Rect(x0 + col * (kKey + kKeyGapX), y + row * (kKey + kKeyGapY), kKey, kKey));
    }
    double lastRow = y + 3 * (kKey + kKeyGapY);
    keys_[0]->setFrame(Rect(x0 + kKey + kKeyGapX, lastRow, kKey, kKey));
    // Centred under the first column, wide enough for its whole title.
    emergency_->setFrame(Rect(x0 + kKey / 2 - 60, lastRow + 20, 120, 40));
    delete_->setFrame(Rect(x0 + 2 * (kKey + kKeyGapX) - 10, lastRow + 20, kKey + 20, 40));
}

void DHUIPasscodeLockView::draw(QPainter&) {}
