#include "KalmeraLog.h"

#include "KalmeraAlg.h"

namespace {
constexpr const char* kSubsystem = "com.quorvin.Digitra.Kalmera";
}

// Function-local statics give the one-time, thread-safe creation.
const vorn::Logger& kmLogGeneral() { static const vorn::Logger l(kSubsystem, "General"); return l; }
const vorn::Logger& kmLogLightClassifier() { static const vorn::Logger l(kSubsystem, "LightClassifier"); return l; }
const vorn::Logger& kmLogMetaClassifier() { static const vorn::Logger l(kSubsystem, "MetaClassifier"); return l; }
const vorn::Logger& kmLogClustering() { static const vorn::Logger l(kSubsystem, "Clustering"); return l; }
const vorn::Logger& kmLogSummary() { static const vorn::Logger l(kSubsystem, "Summary"); return l; }
const vorn::Logger& kmLogFwCompare() { static const vorn::Logger l(kSubsystem, "FwCompare"); return l; }

KM_EXPORT const void* KMLoggingGeneral(void) { return &kmLogGeneral(); }
KM_EXPORT const void* KMLoggingLightClassifier(void) { return &kmLogLightClassifier(); }
KM_EXPORT const void* KMLoggingMetaClassifier(void) { return &kmLogMetaClassifier(); }
KM_EXPORT const void* KMLoggingClustering(void) { return &kmLogClustering(); }
KM_EXPORT const void* KMLoggingSummary(void) { return &kmLogSummary(); }
KM_EXPORT const void* KMLoggingFwCompare(void) { return &kmLogFwCompare(); }
