// Makes the title and message of each permission question from the text
// provider: the title names the teacher when the name is not empty.
//
//   auto model = PUPAskAlertModelFactory::sharedFactory().openURLTextWithInstructorName(instructorName());
#pragma once

#include "PUPAskAlertModel.h"
#include "PUPAskAlertTextProvider.h"

#include <memory>
#include <string>

class PUPAskAlertModelFactory {
public:
    static PUPAskAlertModelFactory& sharedFactory();
    PUPAskAlertModelFactory();

    const std::shared_ptr<PUPAskAlertTextProvider>& textProvider() const { return textProvider_; }

    PUPAskAlertModel openAppTextWithInstructorName(const std::string& name) const;
    PUPAskAlertModel openURLTextWithInstructorName(const std::string& name) const;
    PUPAskAlertModel lockTextWithInstructorName(const std::string& name) const;
    PUPAskAlertModel screenObserveTextWithInstructorName(const std::string& name) const;
    PUPAskAlertModel strevaTextWithInstructorName(const std::string& name) const;

private:
    std::shared_ptr<PUPAskAlertTextProvider> textProvider_;
};
