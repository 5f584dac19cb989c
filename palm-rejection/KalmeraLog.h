// The library's six log categories under "com.quorvin.Digitra.Kalmera". Each
// logger is made once, on first use; every statement checks its level first,
// so a disabled level formats nothing.
#pragma once

#include "Log/Log.h"

const vorn::Logger& kmLogGeneral();
const vorn::Logger& kmLogLightClassifier();
const vorn::Logger& kmLogMetaClassifier();
const vorn::Logger& kmLogClustering();
const vorn::Logger& kmLogSummary();
const vorn::Logger& kmLogFwCompare();
