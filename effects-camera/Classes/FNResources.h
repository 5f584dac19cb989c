// Where Flashnook's resources (launch image, toolbar image, string tables) are:
// FLASHNOOK_RESOURCES (environment), else the folder the build names.
#pragma once

#include <string>

class FNResources {
public:
    static std::string folder();
    static std::string path(const std::string& name) { return folder() + "/" + name; }
};
