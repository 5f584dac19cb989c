// Errors of the KIP layer: the domain, its codes and the user-info key that
// carries a readable reason.
//
//   connection->call("fetchConfiguration", {}, [](Expected<Dictionary> r) {
//       if (!r && r.error().is(kKIPErrorDomain, kKIPErrorConnectionInterrupted)) retryLater();
//   });
#pragma once

#include "Foundation/Error.h"

#include <cstdint>
#include <string>

namespace vorn {

inline constexpr const char* kKIPErrorDomain = "KIPErrorDomain";

// The peer went away after the connection was set up; a client connection
// stays usable and connects again on its next message.
inline constexpr std::int64_t kKIPErrorConnectionInterrupted = 1;
// The connection is dead for good: refused by the service, service missing,
// invalidated locally, or a server-side connection whose client left.
inline constexpr std::int64_t kKIPErrorConnectionInvalid = 2;
// The peer exports no such operation (or no object at all).
inline constexpr std::int64_t kKIPErrorUnknownOperation = 3;
// A message was not a well-formed property-list dictionary of the protocol.
inline constexpr std::int64_t kKIPErrorMalformedMessage = 4;
// A message was larger than the connection's size cap.
inline constexpr std::int64_t kKIPErrorMessageTooLarge = 5;
// The handler of a call dropped its reply without answering.
inline constexpr std::int64_t kKIPErrorNoReply = 6;

inline constexpr const char* kKIPErrorReasonKey = "KIPErrorReason";

inline Error makeKIPError(std::int64_t code, std::string reason) {
    return Error(kKIPErrorDomain, code, Dictionary{{kKIPErrorReasonKey, std::move(reason)}});
}

}  // namespace vorn
