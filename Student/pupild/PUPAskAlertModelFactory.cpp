#include "PUPAskAlertModelFactory.h"

#include "PUPAskAlertTextProvider_Vorn.h"

PUPAskAlertModelFactory& PUPAskAlertModelFactory::sharedFactory() {
    static PUPAskAlertModelFactory factory;
    return factory;
}

PUPAskAlertModelFactory::PUPAskAlertModelFactory() : textProvider_(std::make_shared<PUPAskAlertTextProvider_Vorn>()) {}

PUPAskAlertModel PUPAskAlertModelFactory::openAppTextWithInstructorName(const std::string& name) const {
    return {name.empty() ? textProvider_->openAppTitle() : textProvider_->openAppTitleWithInstructorName(name),
            textProvider_->openAppMessage()};
}
PUPAskAlertModel PUPAskAlertModelFactory::openURLTextWithInstructorName(const std::string& name) const {
    return {name.empty() ? textProvider_->openURLTitle() : textProvider_->openURLTitleWithInstructorName(name),
            textProvider_->openURLMessage()};
}
PUPAskAlertModel PUPAskAlertModelFactory::lockTextWithInstructorName(const std::string& name) const {
    return {name.empty() ? textProvider_->lockDeviceTitle() : textProvider_->lockDeviceTitleWithInstructorName(name),
            textProvider_->lockDeviceMessage()};
}
PUPAskAlertModel PUPAskAlertModelFactory::screenObserveTextWithInstructorName(const std::string& name) const {
    return {name.empty() ? textProvider_->screenObserveTitle() : textProvider_->screenObserveTitleWithInstructorName(name),
            textProvider_->screenObserveMessage()};
}
PUPAskAlertModel PUPAskAlertModelFactory::strevaTextWithInstructorName(const std::string& name) const {
    return {name.empty() ? textProvider_->strevaTitle() : textProvider_->strevaTitleWithInstructorName(name),
            textProvider_->strevaMessage()};
}
