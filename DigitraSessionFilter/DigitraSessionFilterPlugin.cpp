// The exports of the plug-in file: the factory the event system calls, the
// function table (in the core) and the plug-in's identification.
#include "DGSessionFilter.h"

extern "C" __attribute__((visibility("default"))) const char DigitraSessionFilterVersionString[] =
    "@(#)PROGRAM:DigitraSessionFilter  PROJECT:DigitraSessionFilter-3150.5\n";
extern "C" __attribute__((visibility("default"))) const double DigitraSessionFilterVersionNumber = 3150.5;

extern "C" __attribute__((visibility("default"))) void* DGSessionFilterFactory(const void* allocator,
                                                                               const std::uint8_t typeID[16]) {
    return digitra::DGSessionFilter::factory(allocator, typeID);
}
