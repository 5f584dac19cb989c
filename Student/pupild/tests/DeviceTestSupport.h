// A test on the manual clock with a fresh temporary root of its own (the
// device state, preferences and system-wide notifications live there).
#pragma once

#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace puptest {

class TemporaryRootFixture : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    std::string root;

    void SetUp() override {
        char pattern[] = "/tmp/pupild-device-XXXXXX";
        root = ::mkdtemp(pattern);
        vorn::VornRoot::setPath(root);
    }
    void TearDown() override {
        loop.runUntilIdle();
        vorn::VornRoot::setPath("");
        std::filesystem::remove_all(root);
    }
    bool pumpUntil(const std::function<bool()>& done) { return loop.runUntil(done, 10.0); }
};

}  // namespace puptest
