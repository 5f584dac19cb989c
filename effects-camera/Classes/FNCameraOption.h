// Flashnook's "--camera N=SOURCE" option: device number N (0 to 99) takes its
// frames from SOURCE (test[:PATTERN], file:PATH, v4l2:/dev/videoN).
#pragma once

#include "Media/CaptureSource.h"

#include <string_view>
#include <utility>

vorn::Expected<std::pair<int, vorn::CaptureSource>> FNParseCameraOption(std::string_view text);
