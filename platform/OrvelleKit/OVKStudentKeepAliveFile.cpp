#include "OrvelleKit/OVKStudentKeepAliveFile.h"

#include "Foundation/VornRoot.h"

OVKMarker OVKStudentKeepAliveFile::marker() { return OVKMarker(vorn::VornRoot::runFolder() + "/pupild.isConnected"); }
