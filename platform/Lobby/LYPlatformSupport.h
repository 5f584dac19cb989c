// What the login service tells about the build: whether this is one of the
// maker's internal builds. The answer is the system setting "InternalBuild"
// of the domain "com.quorvin.lobbyd" (<root>/system/Library/Preferences),
// read again on every call; anything but a boolean YES means a customer build.
#pragma once

class LYPlatformSupport {
public:
    static bool isInternalBuild();
};

inline constexpr const char* LYPlatformSupportDefaultsDomain = "com.quorvin.lobbyd";
inline constexpr const char* LYInternalBuildDefaultsKey = "InternalBuild";
