// The daemon's paths: its system container (the root's system/ folder), the
// current user's Library folder (<root>/users/<name>/Library) and the daemon's
// folders inside it.
//
//   auto system = StudentAdditions::systemContainerURL();          // none: no container
//   auto images = *StudentAdditions::pupildLibraryURL() + "/UserImages";
//
// The current user is the one StudentAdditions::setCurrentUserName names, else
// $VORN_USER, else the process's login name; per-user paths follow it on every
// call. None when that is no valid user name. Thread-safe.
#pragma once

#include <optional>
#include <string>

class StudentAdditions {
public:
    // Asked once per root and then kept.
    static std::optional<std::string> systemContainerURL();
    static std::optional<std::string> userLibraryURL();
    static std::optional<std::string> pupildLibraryURL();
    static std::optional<std::string> eventDatabaseDirectoryURL();
    // <root>/users/<name>/Downloads, where files the student accepts go.
    static std::optional<std::string> downloadsURL();

    static std::string currentUserName();
    static void setCurrentUserName(std::string name);  // empty: back to the environment's choice
};
