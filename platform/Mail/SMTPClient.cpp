#include "Mail/SMTPClient.h"

#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace vorn {
namespace {

struct Upload {
    const Data* body;
    std::size_t offset = 0;
};

std::size_t readBody(char* buffer, std::size_t size, std::size_t count, void* userdata) {
    auto* upload = static_cast<Upload*>(userdata);
    std::size_t room = size * count;
    std::size_t left = upload->body->size() - upload->offset;
    std::size_t n = left < room ? left : room;
    if (n) std::memcpy(buffer, upload->body->data() + upload->offset, n);
    upload->offset += n;
    return n;
}

bool hasPrefix(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Addresses go into SMTP commands: refuse line breaks and angle brackets.
bool isSafeAddress(const std::string& address) {
    if (address.empty()) return false;
    for (char c : address)
        if (c == '\r' || c == '\n' || c == '<' || c == '>' || c == '\0') return false;
    return true;
}

PVDeliveryResult failure(std::int64_t status, long code, const std::string& text) {
    PVDeliveryResult result(status, Error(kSMTPErrorDomain, code, Dictionary{{kLocalizedDescriptionKey, text}}));
    result.serverResponseCode = code;
    return result;
}

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The refusal for a request that must not reach any server, if it is one.
std::optional<PVDeliveryResult> refusal(const SMTPRequest& request) {
    if (!hasPrefix(request.url, "smtps://") && !hasPrefix(request.url, "smtp://"))
        return failure(DeliveryStatus::PermanentFailure, 0, "outgoing server URL must be smtp:// or smtps://");
    if (!isSafeAddress(request.from) || request.recipients.empty())
        return failure(DeliveryStatus::PermanentFailure, 0, "invalid sender or no recipients");
    for (const auto& r : request.recipients)
        if (!isSafeAddress(r)) return failure(DeliveryStatus::PermanentFailure, 0, "invalid recipient address");
    return std::nullopt;
}

struct CurlCleanup {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;

struct Attempt {
    PVDeliveryResult result;
    bool reusedConnection = false;
};

// One message through `curl`; connections the handle holds from earlier
// messages are used again when they match and are still alive.
Attempt perform(CURL* curl, const SMTPRequest& request, const Data& body) {
    curl_easy_reset(curl);  // options only: live connections stay
    curl_slist* recipients = nullptr;
    for (const auto& r : request.recipients) recipients = curl_slist_append(recipients, ("<" + r + ">").c_str());
    std::string from = "<" + request.from + ">";
    Upload upload{&body};
    char errorBuffer[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    if (!request.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, request.caFile.c_str());
    if (!request.username.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, request.username.c_str());
        if (request.password) curl_easy_setopt(curl, CURLOPT_PASSWORD, request.password->reveal().c_str());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readBody);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, request.timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);

    auto start = std::chrono::steady_clock::now();
    CURLcode rc = curl_easy_perform(curl);
    double duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    curl_off_t sent = 0;
    curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &sent);
    long newConnections = 0;
    curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &newConnections);
    curl_slist_free_all(recipients);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);

    Attempt attempt;
    PVDeliveryResult& result = attempt.result;
    if (rc == CURLE_OK && code >= 200 && code < 300) {
        result = PVDeliveryResult(DeliveryStatus::Success);
    } else {
        std::string text = curl_easy_strerror(rc);
        if (errorBuffer[0]) text += std::string(": ") + errorBuffer;
        if (code >= 500 && code < 600) result = failure(DeliveryStatus::PermanentFailure, code, text);
        else result = failure(DeliveryStatus::TransientFailure, code, text);
        if (code == 0 && result.error) result.error->code = -long(rc);
    }
    result.serverResponseCode = code;
    result.duration = duration;
    result.bytesSent = static_cast<std::uint64_t>(sent);
    attempt.reusedConnection = newConnections == 0;
    return attempt;
}

}  // namespace

PVDeliveryResult SMTPClient::send(const SMTPRequest& request, const Data& body) {
    initialiseOnce();
    if (auto refused = refusal(request)) return *refused;
    CurlHandle curl(curl_easy_init());
    if (!curl) return failure(DeliveryStatus::TransientFailure, 0, "cannot create transfer");
    return perform(curl.get(), request, body).result;
}

struct SMTPConnectionCache::Connections {
    std::mutex mutex;
    std::map<std::string, CurlHandle> byServer;  // url, login and trust anchors
};

SMTPConnectionCache::SMTPConnectionCache() : connections_(std::make_unique<Connections>()) {}

SMTPConnectionCache::~SMTPConnectionCache() = default;

std::size_t SMTPConnectionCache::openConnections() const {
    std::lock_guard lock(connections_->mutex);
    return connections_->byServer.size();
}

PVDeliveryResult SMTPConnectionCache::send(const SMTPRequest& request, const Data& body) {
    initialiseOnce();
    if (auto refused = refusal(request)) return *refused;
    std::string key = request.url + '\n' + request.username + '\n' + request.caFile;
    std::lock_guard lock(connections_->mutex);
    auto& handle = connections_->byServer[key];
    if (!handle) handle.reset(curl_easy_init());
    if (!handle) {
        connections_->byServer.erase(key);
        return failure(DeliveryStatus::TransientFailure, 0, "cannot create transfer");
    }
    Attempt attempt = perform(handle.get(), request, body);
    PVDeliveryResult& result = attempt.result;
    // A kept connection the server closed or is closing, before any of the
    // body went out: the server cannot have taken the message.
    bool serverLetGo = result.serverResponseCode == 0 || result.serverResponseCode == 421;
    if (result.status != DeliveryStatus::Success && attempt.reusedConnection && result.bytesSent == 0 && serverLetGo) {
        double first = result.duration;
        handle.reset(curl_easy_init());
        if (!handle) {
            connections_->byServer.erase(key);
            return result;
        }
        attempt = perform(handle.get(), request, body);
        result.duration += first;
    }
    if (result.status != DeliveryStatus::Success) connections_->byServer.erase(key);  // the next message starts afresh
    return result;
}

}  // namespace vorn
