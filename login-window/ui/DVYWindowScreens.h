// The login window's screens above the root screen that the window's set-up
// and its tests reach for: the welcome screens of the assigned student and
// the guest, and the getting-ready screen.
#pragma once

#include "DVYAnonymousViewController.h"
#include "DVYAssignedStudentViewController.h"
#include "DVYGettingReadyViewController.h"
#include "DVYMajorViewController.h"
#include "DVYPaneHeaderView.h"
#include "DVYLocalizedString.h"
#include "DVYSetupController.h"
#include "DVYWindowSetupController.h"

#include <cstdint>
#include <memory>
