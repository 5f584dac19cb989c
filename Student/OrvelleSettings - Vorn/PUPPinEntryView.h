// The four-digit PIN control of the enrollment sheet: four large digit labels
// that fill from the left as the student types on the number pad, without a
// text field. It reports editing changes as control events and, 1.0 s after
// the fourth digit, the PIN-entered event (editing did end on exit).
//
//   auto pin = std::make_shared<PUPPinEntryView>();
//   pin->addAction([](Control& c) { use(static_cast<PUPPinEntryView&>(c).stringValue()); },
//                  ControlEvent::EditingChanged);
//   pin->becomeFirstResponder();
//
// The digits show in clear but are never logged. Main thread only.
#pragma once

#include "UI/Control.h"
#include "UI/Font.h"
#include "UI/Label.h"
#include "UI/TextInput.h"

#include "Foundation/NotificationCenter.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Parses one typed character into a digit 0-9 and writes digits back: whole
// numbers only, from 0 to 9. Shared by every PIN view.
class PUPDigitFormatter {
public:
    std::optional<int> numberFromString(std::string_view text) const;
    std::optional<std::string> stringFromNumber(int digit) const;
};

class PUPPinEntryView : public vorn::ui::Control, public vorn::ui::KeyInput {
public:
    static constexpr std::size_t kPinLength = 4;

    explicit PUPPinEntryView(vorn::ui::Rect frame = {});
    ~PUPPinEntryView() override;

    static const PUPDigitFormatter& digitFormatter();

    std::string stringValue() const;
    // At most four characters, each a digit; anything else is a programming error.
    void setStringValue(const std::string& value);

    // Key input.
    bool hasText() const override { return !mDigits.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    vorn::ui::TextInputTraits textInputTraits() const override;

    bool canBecomeFirstResponder() const override { return true; }
    bool isTextInput() const override { return true; }
    bool handlesTouches() const override { return false; }  // the tap recognizer takes taps
    void passcodeFieldTapped();
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

    const std::array<std::shared_ptr<vorn::ui::Label>, kPinLength>& digitLabels() const { return mDigitLabels; }
    vorn::ui::Font digitFont() const { return mDigitFont; }
    // The first digit label gives the control's baselines.
    vorn::ui::View& viewForFirstBaselineLayout() const { return *mDigitLabels[0]; }
    vorn::ui::View& viewForLastBaselineLayout() const { return *mDigitLabels[0]; }

    void updateFonts();
    void updateDigitLabelText();
    void sendPinEnteredControlAction();

    void layoutSubviews() override;
    vorn::ui::Size sizeThatFits(vorn::ui::Size size) const override;
    vorn::ui::Size intrinsicContentSize() const override { return sizeThatFits({}); }

private:
    static vorn::ui::Font makeDigitFont();
    void schedulePinEntered();
    void cancelPinEntered();
    double labelWidth(std::size_t index) const;

    std::vector<int> mDigits;
    std::array<std::shared_ptr<vorn::ui::Label>, kPinLength> mDigitLabels;
    vorn::ui::Font mDigitFont;
    vorn::NotificationCenter::ObserverToken mContentSizeObservation;
};
