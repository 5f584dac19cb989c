// The login window's log: subsystem "com.quorvin.Doorvey", eight categories,
// all made on first use (launch step 1 makes them). User names and photo
// addresses are logged as private values.
#pragma once

#include "Log/Log.h"

enum class DVYLogCategory { Default, WiFi, WiFiUIBehavior, Bluetooth, ImageFetching, Auth, UIBehavior, AttentionAwareIdleTimer };

const vorn::Logger& DVYLog(DVYLogCategory category = DVYLogCategory::Default);
// Makes every category's logger.
void DVYLogCreateAll();
