// Application descriptions from OrvelleKit's application-information service
// (on the screenshot service's connection, made on first use, invalidated
// with the provider). Answers come on the main thread.
#pragma once

#include "PUPApplicationProviding.h"

#include <memory>

class PUPApplicationProvider_Vorn : public PUPApplicationProviding,
                                    public std::enable_shared_from_this<PUPApplicationProvider_Vorn> {
public:
    ~PUPApplicationProvider_Vorn() override;
    const std::shared_ptr<OVKScreenshotServiceConnection>& connection();
    void fetchApplicationWithDescriptor(const OVKApplicationDescriptor& descriptor, Completion completion) override;

    // What the application operations make (tests give their own); none: this class.
    static void setProviderFactory(std::function<std::shared_ptr<PUPApplicationProviding>()> factory);
    static std::shared_ptr<PUPApplicationProviding> makeAppProvider();

private:
    std::shared_ptr<OVKScreenshotServiceConnection> connection_;
};
