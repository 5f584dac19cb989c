// A date provider for tests: answers the date or error it is given.
//
//   auto fake = std::make_shared<OVKFakeInternetDateProvider>(vorn::Date(800000000));
//   OVKPlatformInternetDateProvider::setSharedProvider(fake);
//   fake->setResult(vorn::makeUnexpected(OVKErrorWithCodeAndUserInfo(35)));
#pragma once

#include "OrvelleKit/OVKInternetDateFetching.h"

#include "Foundation/DispatchQueue.h"

#include <mutex>

class OVKFakeInternetDateProvider : public OVKInternetDateFetching {
public:
    explicit OVKFakeInternetDateProvider(vorn::Expected<vorn::Date> result) : result_(std::move(result)) {}
    void setResult(vorn::Expected<vorn::Date> result) {
        std::lock_guard lock(mutex_);
        result_ = std::move(result);
    }
    int fetchCount() const {
        std::lock_guard lock(mutex_);
        return fetchCount_;
    }
    void fetchInternetDateWithCompletion(Completion completion) override {
        vorn::Expected<vorn::Date> result = vorn::Date();
        {
            std::lock_guard lock(mutex_);
            ++fetchCount_;
            result = result_;
        }
        vorn::DispatchQueue::main().async([completion = std::move(completion), result] { completion(result); });
    }

private:
    mutable std::mutex mutex_;
    vorn::Expected<vorn::Date> result_;
    int fetchCount_ = 0;
};
