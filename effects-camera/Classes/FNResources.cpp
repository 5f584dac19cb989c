#include "FNResources.h"

#include <cstdlib>

std::string FNResources::folder() {
    if (const char* dir = std::getenv("FLASHNOOK_RESOURCES"); dir && *dir) return dir;
    return FLASHNOOK_RESOURCES_DIR;
}
