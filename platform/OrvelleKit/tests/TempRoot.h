// A fresh root folder for one test, removed afterwards; the keychain provider
// is reset so it opens its store under it.
#pragma once

#include "OrvelleKit/OVKKeychainProvider.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

class TempRoot {
public:
    TempRoot() {
        char pattern[] = "/tmp/ovk-test-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        path_ = made ? made : "";
        vorn::VornRoot::setPath(path_);
        OVKKeychainProvider::sharedProvider().reset();
    }
    ~TempRoot() {
        OVKKeychainProvider::sharedProvider().reset();
        vorn::VornRoot::setPath("");
        if (!path_.empty()) (void)vorn::removeItem(path_);
    }
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
