// GStreamer set-up shared by the capture classes: initialised once per process.
#pragma once

#include "Foundation/Error.h"

namespace vorn {

Expected<void> ensureGStreamer();

}  // namespace vorn
