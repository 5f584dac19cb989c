#include "PUPAskAlertTextProvider_Vorn.h"

#include "OrvelleKit/OVKHelpers.h"

std::string PUPAskAlertTextProvider_Vorn::localizedFormat(const char* key, const std::string& argument) {
    const std::string format = OVKLocalizedString(key);
    std::string text;
    bool used = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            text += format[i];
            continue;
        }
        if (format[i + 1] == '%') {
            text += '%';
            ++i;
        } else if (format[i + 1] == '@' && !used) {
            text += argument;
            used = true;
            ++i;
        } else if (format.compare(i + 1, 3, "1$@") == 0) {
            text += argument;
            used = true;
            i += 3;
        } else {
            text += format[i];  // a specifier without an argument stays as it is
        }
    }
    return text;
}

std::string PUPAskAlertTextProvider_Vorn::openAppTitle() const {
    return OVKLocalizedString("Your teacher wants to open an app on your Vessa");
}
std::string PUPAskAlertTextProvider_Vorn::openAppMessage() const {
    return OVKLocalizedString(
        "\u201CAlways Allow\u201D will allow any of your teachers to open apps on your Vessa. This can be configured in Settings.");
}
std::string PUPAskAlertTextProvider_Vorn::openURLTitle() const {
    return OVKLocalizedString("Your teacher wants to open a link on your Vessa");
}
std::string PUPAskAlertTextProvider_Vorn::openURLMessage() const {
    return OVKLocalizedString(
        "\u201CAlways Allow\u201D will allow any of your teachers to open links on your Vessa. This can be configured in Settings.");
}
std::string PUPAskAlertTextProvider_Vorn::lockDeviceTitle() const {
    return OVKLocalizedString("Your teacher wants to lock your Vessa");
}
std::string PUPAskAlertTextProvider_Vorn::lockDeviceMessage() const {
    return OVKLocalizedString(
        "\u201CAlways Allow\u201D will allow any of your teachers to lock your Vessa. This can be configured in Settings.");
}
std::string PUPAskAlertTextProvider_Vorn::screenObserveTitle() const {
    return OVKLocalizedString("Your teacher wants to view your screen");
}
std::string PUPAskAlertTextProvider_Vorn::screenObserveMessage() const {
    return OVKLocalizedString("\u201CAlways Allow\u201D will allow any of your teachers to view your screen or Streva your "
                              "Vessa. This can be configured in Settings.");
}
std::string PUPAskAlertTextProvider_Vorn::strevaTitle() const {
    return OVKLocalizedString("Your teacher wants to Streva your Vessa");
}
std::string PUPAskAlertTextProvider_Vorn::strevaMessage() const {
    return OVKLocalizedString("\u201CAlways Allow\u201D will allow any of your teachers to Streva your Vessa or view your "
                              "screen. This can be configured in Settings.");
}
std::string PUPAskAlertTextProvider_Vorn::openAppTitleWithInstructorName(const std::string& name) const {
    return localizedFormat("%@ wants to open an app on your Vessa", name);
}
std::string PUPAskAlertTextProvider_Vorn::openURLTitleWithInstructorName(const std::string& name) const {
    return localizedFormat("%@ wants to open a link on your Vessa", name);
}
std::string PUPAskAlertTextProvider_Vorn::lockDeviceTitleWithInstructorName(const std::string& name) const {
    return localizedFormat("%@ wants to lock your Vessa", name);
}
std::string PUPAskAlertTextProvider_Vorn::screenObserveTitleWithInstructorName(const std::string& name) const {
    return localizedFormat("%@ wants to view your screen", name);
}
std::string PUPAskAlertTextProvider_Vorn::strevaTitleWithInstructorName(const std::string& name) const {
    return localizedFormat("%@ wants to Streva your Vessa", name);
}
