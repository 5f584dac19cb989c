// Text-input traits and the key-input protocol: a view that takes typed text
// without being a text field (a PIN pad, a passcode keypad) adopts KeyInput;
// while it is first responder, typed keys reach insertText and deleteBackward.
#pragma once

#include <string>

namespace vorn::ui {

enum class KeyboardType { Default = 0, ASCIICapable = 1, NumbersAndPunctuation = 2, URL = 3, NumberPad = 4, PhonePad = 5,
                          NamePhonePad = 6, EmailAddress = 7, DecimalPad = 8 };
enum class KeyboardAppearance { Default = 0, Dark = 1, Light = 2 };
enum class ReturnKeyType { Default = 0, Go = 1, Join = 3, Next = 4, Route = 5, Search = 6, Send = 7, Done = 9, Continue = 11 };
enum class AutocapitalizationType { None = 0, Words = 1, Sentences = 2, AllCharacters = 3 };
enum class AutocorrectionType { Default = 0, No = 1, Yes = 2 };

struct TextInputTraits {
    KeyboardType keyboardType = KeyboardType::Default;
    KeyboardAppearance keyboardAppearance = KeyboardAppearance::Default;
    ReturnKeyType returnKeyType = ReturnKeyType::Default;
    AutocapitalizationType autocapitalizationType = AutocapitalizationType::Sentences;
    AutocorrectionType autocorrectionType = AutocorrectionType::Default;
    bool spellChecking = true;
    bool secureTextEntry = false;
    bool enablesReturnKeyAutomatically = false;  // the return key is off while there is no text
    std::string textContentType;
};

class KeyInput {
public:
    virtual ~KeyInput() = default;
    virtual bool hasText() const = 0;
    virtual void insertText(const std::string& text) = 0;  // "\n" for the return key
    virtual void deleteBackward() = 0;
    virtual TextInputTraits textInputTraits() const { return {}; }
};

}  // namespace vorn::ui
