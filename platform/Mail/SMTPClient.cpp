#include "Mail/SMTPClient.h"

#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <mutex>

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

}  // namespace

PVDeliveryResult SMTPClient::send(const SMTPRequest& request, const Data& body) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    bool implicitTLS = hasPrefix(request.url, "smtps://");
    if (!implicitTLS && !hasPrefix(request.url, "smtp://"))
        return failure(DeliveryStatus::PermanentFailure, 0, "outgoing server URL must be smtp:// or smtps://");
    if (!isSafeAddress(request.from) || request.recipients.empty())
        return failure(DeliveryStatus::PermanentFailure, 0, "invalid sender or no recipients");
    for (const auto& r : request.recipients)
        if (!isSafeAddress(r)) return failure(DeliveryStatus::PermanentFailure, 0, "invalid recipient address");

    CURL* curl = curl_easy_init();
    if (!curl) return failure(DeliveryStatus::TransientFailure, 0, "cannot create transfer");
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
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);

    PVDeliveryResult result;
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
    return result;
}

}  // namespace vorn
