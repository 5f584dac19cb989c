// Small helpers of the framework that several deliverables share.
//
//   auto token = OVKLogAddStateHandler("pupild", [this] { return stateDump(); });
//   ovk_backgroundQueue().addOperation(operation);
//   ovk_safeRemoveItemAtURL(path);               // a missing file is no error
//   ovk_hexString(bytes);                        // "0A1B…" (upper case)
#pragma once

#include "Foundation/Date.h"
#include "Foundation/Error.h"
#include "Foundation/Value.h"
#include "Quendle/QNDOperationQueue.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// State handlers: the text they give is written to the log when a state dump
// is asked for (LogSystem::dumpState). Answers a token for OVKLogRemoveStateHandler.
std::uint64_t OVKLogAddStateHandler(std::string title, std::function<std::string()> handler);
void OVKLogRemoveStateHandler(std::uint64_t token);

// The framework's shared operation queue for work that must not hold up a caller.
QNDOperationQueue& ovk_backgroundQueue();

// True when the process runs under a test harness ($VORN_TESTING set, or a
// GoogleTest program), so it leaves out work that reaches outside.
bool ovk_isBeingTested();

std::string ovk_hexString(const vorn::Data& bytes);
// Upper-case hexadecimal SHA-1 of the text's bytes.
std::string ovk_sha1Hash(std::string_view text);
bool ovk_isFourDigitPasscode(std::string_view passcode);
std::string ovk_stringByRemovingSuffix(std::string_view text, std::string_view suffix);
// "file:///a%20b.txt" for "/a b.txt" (an absolute path; bytes outside the
// unreserved set and '/' are percent-encoded), and back: none for anything
// but a file: URL of an absolute path without NUL bytes (host empty or
// "localhost", no query or fragment).
std::string ovk_fileURLWithPath(std::string_view path);
std::optional<std::string> ovk_pathFromFileURL(std::string_view url);
// ISO 8601 in UTC, as dates are written in JSON ("2026-12-21T13:07:25Z").
std::string ovk_JSONStringValue(vorn::Date date);
// Whether names are shown with phonetic fields for the current locale ($LANG).
bool ovk_showPhoneticNames();

// A text of OrvelleKit's bundle (default table): the key is the English text,
// so without a translation the key itself is shown. Tables live in
// <root>/system/Library/Frameworks/OrvelleKit.framework/Resources/<language>.lproj/Localizable.strings.
// Another table of the bundle by name, such as "Plural".
std::string OVKLocalizedString(std::string_view key, std::string_view table = "Localizable");
std::string ovk_bundleResourcesFolder();

// A new private folder (mode 0700) under the root's temporary folder.
vorn::Expected<std::string> ovk_uniqueTemporaryDirectoryURL();
// Removes a file or folder; a missing one is no error.
vorn::Expected<void> ovk_safeRemoveItemAtURL(const std::string& path);

// Maps each element, leaving out those for which the callback gives nothing.
template <class T, class F>
auto ovk_mapUsingBlock(const std::vector<T>& items, F&& block) {
    using R = typename std::invoke_result_t<F, const T&>::value_type;
    std::vector<R> out;
    for (const auto& item : items)
        if (auto mapped = block(item)) out.push_back(std::move(*mapped));
    return out;
}
