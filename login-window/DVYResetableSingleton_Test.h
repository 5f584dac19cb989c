// The registry of the login window's singletons that tests, and the test
// mode's fast relaunch (DVYTestSupport), reset to their state after setup.
// Each class that adopts it registers its reset once, from its own file:
//
//   static const bool registered = DVYResetableSingleton_Test::registerClass("DVYUIUpdateSupport", [] { ... });
//   DVYResetableSingleton_Test::resetAll();    // every registered reset, on the main thread
#pragma once

#include <functional>
#include <string>
#include <vector>

class DVYResetableSingleton_Test {
public:
    // False (and nothing changes) when the class is registered already.
    static bool registerClass(std::string className, std::function<void()> reset);
    static std::vector<std::string> registeredClassNames();
    // Runs every reset in the order registered on the main queue, and waits for them.
    static void resetAll();
};
