#include "OrvelleKit/OVKHelpers.h"

#include <algorithm>
#include <cctype>

#include "Foundation/FileUtilities.h"
#include "Foundation/LocalizedStrings.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"

#include <openssl/sha.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

std::uint64_t OVKLogAddStateHandler(std::string title, std::function<std::string()> handler) {
    return vorn::LogSystem::addStateHandler(std::move(title), std::move(handler));
}

void OVKLogRemoveStateHandler(std::uint64_t token) { vorn::LogSystem::removeStateHandler(token); }

QNDOperationQueue& ovk_backgroundQueue() {
    static QNDOperationQueue queue("com.quorvin.OrvelleKit.background");
    return queue;
}

bool ovk_isBeingTested() {
    if (std::getenv("VORN_TESTING")) return true;
    return std::getenv("GTEST_OUTPUT") || std::getenv("VORN_TEST_BINARY_DIR");
}

std::string ovk_hexString(const vorn::Data& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

std::string ovk_sha1Hash(std::string_view text) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return ovk_hexString(vorn::Data(digest, digest + SHA_DIGEST_LENGTH));
}

bool ovk_isFourDigitPasscode(std::string_view passcode) {
    if (passcode.size() != 4) return false;
    for (char c : passcode)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string ovk_stringByRemovingSuffix(std::string_view text, std::string_view suffix) {
    if (!suffix.empty() && text.ends_with(suffix)) text.remove_suffix(suffix.size());
    return std::string(text);
}

std::string ovk_JSONStringValue(vorn::Date date) { return date.description(); }

bool ovk_showPhoneticNames() {
    const char* lang = std::getenv("LANG");
    if (!lang) return false;
    return std::strncmp(lang, "ja", 2) == 0 || std::strncmp(lang, "zh", 2) == 0 || std::strncmp(lang, "ko", 2) == 0;
}

vorn::Expected<std::string> ovk_uniqueTemporaryDirectoryURL() {
    std::string base = vorn::VornRoot::path() + "/tmp";
    if (auto made = vorn::VornRoot::ensureFolder(base, 0700); !made) return vorn::makeUnexpected(made.error());
    std::string pattern = base + "/ovk-XXXXXX";
    if (!::mkdtemp(pattern.data())) return vorn::makeUnexpected(vorn::posixError(errno, base));
    return pattern;
}

vorn::Expected<void> ovk_safeRemoveItemAtURL(const std::string& path) { return vorn::removeItem(path); }

std::string ovk_bundleResourcesFolder() {
    return vorn::VornRoot::systemFolder() + "/Library/Frameworks/OrvelleKit.framework/Resources";
}

std::string OVKLocalizedString(std::string_view key, std::string_view table) {
    // One table set per root, read on first use.
    static std::mutex mutex;
    static std::string folder;
    static std::unique_ptr<vorn::LocalizedStrings> strings;
    std::lock_guard lock(mutex);
    if (!strings || folder != ovk_bundleResourcesFolder()) {
        folder = ovk_bundleResourcesFolder();
        strings = std::make_unique<vorn::LocalizedStrings>(folder);
    }
    return strings->localizedString(key, "", table);
}

std::string ovk_fileURLWithPath(std::string_view path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') url += char(c);
        else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

std::optional<std::string> ovk_pathFromFileURL(std::string_view url) {
    constexpr std::string_view scheme = "file://";
    if (url.size() < scheme.size() || !std::equal(scheme.begin(), scheme.end(), url.begin(),
                                                   [](char a, char b) { return std::tolower((unsigned char)b) == a; }))
        return std::nullopt;
    url.remove_prefix(scheme.size());
    if (url.starts_with("localhost")) url.remove_prefix(9);
    if (!url.starts_with('/') || url.find_first_of("?#") != std::string_view::npos) return std::nullopt;
    std::string path;
    for (std::size_t i = 0; i < url.size(); ++i) {
        char c = url[i];
        if (c == '%') {
            if (i + 2 >= url.size() || !std::isxdigit((unsigned char)url[i + 1]) || !std::isxdigit((unsigned char)url[i + 2]))
                return std::nullopt;
            c = char(std::stoi(std::string(url.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        }
        if (c == 0) return std::nullopt;
        path += c;
    }
    return path;
}
