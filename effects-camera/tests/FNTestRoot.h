// A fresh root for one camera test: a temporary folder with the photo
// library of user "tester", the camera's preferences, cameras that deliver
// nothing (tests hand their frames in), a portrait interface and the drag
// coefficient at 1; everything is put back and removed afterwards.
//
//   struct MyTest : ::testing::Test {
//       TestRunLoop loop;
//       UITestEnvironment ui{loop};
//       FNTestRoot fresh{"fn-my"};
//       void SetUp() override { fresh.setUp(); }
//       void TearDown() override { ...; fresh.tearDown(); }
//   };
#pragma once

#include "Media/CaptureDevice.h"
#include "Photos/PhotoLibrary.h"

#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"
#include "UI/Application.h"
#include "UI/BasicAnimation.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

struct FNTestRoot {
    std::filesystem::path root;

    explicit FNTestRoot(const std::string& prefix)
        : root(std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(getpid()) + "-" +
                                                         ::testing::UnitTest::GetInstance()->current_test_info()->name())) {}

    void setUp() {
        using namespace vorn;
        std::filesystem::remove_all(root);
        VornRoot::setPath(root.string());
        setenv("VORN_USER", "tester", 1);
        PhotoLibrary::resetSharedPhotoLibrary();
        CaptureDevice::resetToDefaults();
        CaptureDevice::setSource(1, *CaptureSource::parse("file:" + (root / "none.avi").string()));
        CaptureDevice::setSource(0, *CaptureSource::parse("file:" + (root / "none.avi").string()));
        UserDefaults::setStandardUserDefaults(*UserDefaults::make("com.quorvin.Flashnook", (root / "prefs").string()));
        ui::Application::shared().setInterfaceOrientation(ui::InterfaceOrientation::Portrait);
        ui::Application::shared().setStatusBarHidden(false);
        ui::Application::shared().setApplicationState(ui::ApplicationState::Active);
        ui::BasicAnimation::setDragCoefficient(1);
    }

    void tearDown() {
        using namespace vorn;
        PhotoLibrary::sharedPhotoLibrary()->drain();
        UserDefaults::setStandardUserDefaults(nullptr);
        PhotoLibrary::resetSharedPhotoLibrary();
        ui::Application::shared().setInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft);
        VornRoot::setPath("");
        unsetenv("VORN_USER");
        std::filesystem::remove_all(root);
    }
};
