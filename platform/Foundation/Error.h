// Failures as the platform reports them: a domain, a numeric code and a
// user-info dictionary. Functions that can fail return Expected<T>; completion
// callbacks take std::optional<Error>.
//
//   Expected<Dictionary> readConfig(const std::string& path);
//   if (!result) log.error("read failed: %@", result.error());
#pragma once

#include "Foundation/Value.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace vorn {

struct Error {
    std::string domain;
    std::int64_t code = 0;
    Dictionary userInfo;

    Error() = default;
    Error(std::string domain, std::int64_t code, Dictionary userInfo = {})
        : domain(std::move(domain)), code(code), userInfo(std::move(userInfo)) {}

    // "Error Domain=<domain> Code=<code> "<localized description>" UserInfo={...}"
    std::string description() const;
    // userInfo["VornLocalizedDescription"] when given, else "The operation couldn’t be completed. (<domain> error <code>.)"
    std::string localizedDescription() const;

    bool is(std::string_view d, std::int64_t c) const { return domain == d && code == c; }
    friend bool operator==(const Error&, const Error&) = default;

    // A value form, so errors can cross processes inside property lists.
    Dictionary toDictionary() const;
    static std::optional<Error> fromDictionary(const Dictionary& d);
};

inline constexpr const char* kLocalizedDescriptionKey = "VornLocalizedDescription";
inline constexpr const char* kUnderlyingErrorKey = "VornUnderlyingError";
inline constexpr const char* kFilePathErrorKey = "VornFilePath";
inline constexpr const char* kPOSIXErrorDomain = "VornPOSIXErrorDomain";
inline constexpr const char* kVornFoundationErrorDomain = "VornFoundationErrorDomain";
// URL loading's errors; their codes reach callers of a download unchanged.
inline constexpr const char* kVornURLErrorDomain = "VornURLErrorDomain";
inline constexpr std::int64_t kVornURLErrorTimedOut = -1001;
inline constexpr std::int64_t kVornURLErrorNotConnectedToInternet = -1009;
inline constexpr std::int64_t kVornURLErrorUnsupportedURL = -1002;
inline constexpr std::int64_t kVornURLErrorCannotDecodeContentData = -1016;

template <class T>
using Expected = std::expected<T, Error>;

inline std::unexpected<Error> makeUnexpected(Error e) { return std::unexpected<Error>(std::move(e)); }

// An error of the POSIX domain for errno, with the path (if any) in the user info.
Error posixError(int err, std::string_view path = {});

}  // namespace vorn
