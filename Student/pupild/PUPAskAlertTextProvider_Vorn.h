// The texts of the permission questions from OrvelleKit's bundle (the key is
// the English text). A name is only ever the argument of the looked-up
// format: a teacher called "%@ %n" shows as written.
//
//   PUPAskAlertTextProvider_Vorn texts;
//   texts.openURLTitleWithInstructorName("Ms Ada");   // "Ms Ada wants to open a link on your Vessa"
#pragma once

#include "PUPAskAlertTextProvider.h"

class PUPAskAlertTextProvider_Vorn : public PUPAskAlertTextProvider {
public:
    std::string openAppTitle() const override;
    std::string openAppMessage() const override;
    std::string openURLTitle() const override;
    std::string openURLMessage() const override;
    std::string lockDeviceTitle() const override;
    std::string lockDeviceMessage() const override;
    std::string screenObserveTitle() const override;
    std::string screenObserveMessage() const override;
    std::string strevaTitle() const override;
    std::string strevaMessage() const override;
    std::string openAppTitleWithInstructorName(const std::string& name) const override;
    std::string openURLTitleWithInstructorName(const std::string& name) const override;
    std::string lockDeviceTitleWithInstructorName(const std::string& name) const override;
    std::string screenObserveTitleWithInstructorName(const std::string& name) const override;
    std::string strevaTitleWithInstructorName(const std::string& name) const override;

    // The localized text of `key` used as a format with `argument` as its one
    // object argument ("%@" or "%1$@"); "%%" is a percent sign. The argument
    // is inserted as it stands and never read as a format.
    static std::string localizedFormat(const char* key, const std::string& argument);
};
