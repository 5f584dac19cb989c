// The class framework's way to pupild's configuration interface (the
// service "com.quorvin.pupild", for peers holding
// "com.quorvin.pupild.configuration"). Each class call makes one call over
// KIP and answers on the framework's callback queue, never on the caller's.
//
//   OVKPupilDaemonProxy::fetchConfiguration([](std::optional<Dictionary> c, std::optional<Error> e) { ... });
//
// The answer is taken only from a service that holds
// OVKPupilDaemonEntitlement: any other program listening under the name gets
// OrvelleKit error OVKErrorCodeDaemonNotTrusted and its answer is dropped.
// Transport failures reach the caller as their KIP errors.
#pragma once

#include "Foundation/DispatchQueue.h"
#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

inline constexpr const char* OVKPupilDaemonServiceName = "com.quorvin.pupild";
inline constexpr const char* OVKPupilDaemonEntitlement = "com.quorvin.pupild.daemon";
inline constexpr std::int64_t OVKErrorCodeDaemonNotTrusted = 9;

class OVKPupilDaemonProxy {
public:
    using DictionaryReply = std::function<void(std::optional<vorn::Dictionary>, std::optional<vorn::Error>)>;
    using Completion = std::function<void(std::optional<vorn::Error>)>;

    static void fetchConfiguration(DictionaryReply reply);
    static void setActiveStudentIdentifier(std::optional<std::string> identifier, Completion completion);
    static void studentDidAuthenticate(vorn::Dictionary student, Completion completion);
    static void fetchResourceFromURL(std::string url, std::function<void(std::optional<vorn::Data>, std::optional<vorn::Error>)> reply);

    // The queue answers arrive on.
    static std::shared_ptr<vorn::DispatchQueue> callbackQueue();

private:
    static void call(const std::string& operation, vorn::Dictionary arguments,
                     std::function<void(vorn::Expected<vorn::Dictionary>)> reply);
};
