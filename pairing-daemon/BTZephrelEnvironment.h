// What the daemon needs of the platform, gathered in one place so that the
// process wires in the real services and tests wire in simulated ones: the
// Bluetooth stack, the accessory service, system alerts, the paired-accessory
// store, device capabilities, the service manager and the trace facility.
//
// One environment per daemon, shared by the manager and its wizards. Main
// thread only.
#pragma once

#include "Bluetooth/BluetoothStack.h"
#include "Bluetooth/QAPAccessoryService.h"
#include "SystemAlerts/SystemAlertService.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

class PairedAccessoryStore;

struct BTZephrelEnvironment {
    std::shared_ptr<vorn::BluetoothStack> bluetooth;
    std::shared_ptr<vorn::QAPAccessoryService> accessories;
    std::shared_ptr<vorn::SystemAlertService> alerts;
    std::shared_ptr<PairedAccessoryStore> store;

    // Device-capability queries.
    std::function<bool()> supportsAccessoryPairing = [] { return true; };
    std::function<std::string()> deviceName = [] { return std::string("Vessa"); };
    std::function<long()> deviceClassNumber = [] { return -1L; };

    // Service manager: a named keep-alive transaction (released by dropping it),
    // the request to end the process once no transaction is left, and an exit
    // at once with a status.
    std::function<std::shared_ptr<void>(const std::string& name)> beginTransaction = [](const std::string&) {
        return std::shared_ptr<void>(std::make_shared<int>(0));
    };
    std::function<void()> requestCleanExit = [] {};
    std::function<void(int status)> exitProcess = [](int status) { std::exit(status); };

    // Signposts: the flag read from "EnableSignposts" (read again through
    // readSignposts before each wizard state change) and the trace facility.
    bool signpostsEnabled = false;
    std::function<bool()> readSignposts;
    std::function<void(std::uint32_t code, std::uint64_t argument)> trace = [](std::uint32_t, std::uint64_t) {};

    // Longest wait for the user to answer an alert before the pairing fails.
    double userResponseTimeout = 120.0;
};
