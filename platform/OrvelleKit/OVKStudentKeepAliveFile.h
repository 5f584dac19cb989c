// The marker that says the daemon keeps class sessions up: a file that exists
// while the session browser runs (<root>/run/pupild.isConnected).
//
//   if (auto made = OVKStudentKeepAliveFile::createWithError(); !made) log(made.error());
//   OVKStudentKeepAliveFile::deleteWithError();
#pragma once

#include "OrvelleKit/OVKMarker.h"

class OVKStudentKeepAliveFile {
public:
    static OVKMarker marker();
    static vorn::Expected<void> createWithError() { return marker().createWithError(); }
    static vorn::Expected<void> deleteWithError() { return marker().deleteWithError(); }
    static bool exists() { return marker().exists(); }
};
