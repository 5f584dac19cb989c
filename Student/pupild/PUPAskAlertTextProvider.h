// The texts of the permission questions, one title without and one with the
// teacher's name, and one message, for each situation.
#pragma once

#include <string>

class PUPAskAlertTextProvider {
public:
    virtual ~PUPAskAlertTextProvider() = default;
    virtual std::string openAppTitle() const = 0;
    virtual std::string openAppMessage() const = 0;
    virtual std::string openURLTitle() const = 0;
    virtual std::string openURLMessage() const = 0;
    virtual std::string lockDeviceTitle() const = 0;
    virtual std::string lockDeviceMessage() const = 0;
    virtual std::string screenObserveTitle() const = 0;
    virtual std::string screenObserveMessage() const = 0;
    virtual std::string strevaTitle() const = 0;
    virtual std::string strevaMessage() const = 0;
    virtual std::string openAppTitleWithInstructorName(const std::string& name) const = 0;
    virtual std::string openURLTitleWithInstructorName(const std::string& name) const = 0;
    virtual std::string lockDeviceTitleWithInstructorName(const std::string& name) const = 0;
    virtual std::string screenObserveTitleWithInstructorName(const std::string& name) const = 0;
    virtual std::string strevaTitleWithInstructorName(const std::string& name) const = 0;
};
