#include "OrvelleKit/OVKURLSession.h"

#include "OrvelleKit/OVKError.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <mutex>

namespace {

constexpr const char* kURLSessionErrorDomain = "OVKURLSessionErrorDomain";

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    const OVKURLSessionConfiguration* configuration;
    vorn::Data data;
    bool tooLarge = false;
};

std::size_t writeBody(char* bytes, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    if (transfer->data.size() + n > transfer->configuration->maximumBytes) {
        transfer->tooLarge = true;
        return 0;  // aborts the transfer
    }
    transfer->data.insert(transfer->data.end(), bytes, bytes + n);
    return n;
}

// Hands the identity and the anchors to TLS from memory.
CURLcode configureTLS(CURL*, void* context, void* user) {
    auto* ctx = static_cast<SSL_CTX*>(context);
    const auto* configuration = static_cast<const OVKURLSessionConfiguration*>(user);
    if (const auto& identity = configuration->clientIdentity) {
        if (SSL_CTX_use_certificate(ctx, identity->certificate()->x509()) != 1 || SSL_CTX_use_PrivateKey(ctx, identity->privateKey()) != 1)
            return CURLE_SSL_CERTPROBLEM;
    }
    if (!configuration->trustedAnchors.empty()) {
        X509_STORE* store = X509_STORE_new();
        for (const auto& anchor : configuration->trustedAnchors) X509_STORE_add_cert(store, anchor->x509());
        SSL_CTX_set_cert_store(ctx, store);  // the context owns it now
    }
    return CURLE_OK;
}

}  // namespace

std::string OVKURLSession::loggableURL(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

std::shared_ptr<OVKURLSession> OVKURLSession::make(OVKURLSessionConfiguration configuration) {
    return std::shared_ptr<OVKURLSession>(new OVKURLSession(std::move(configuration)));
}

OVKURLSession::OVKURLSession(OVKURLSessionConfiguration configuration)
    : configuration_(std::move(configuration)), queue_(vorn::DispatchQueue::makeSerial("com.quorvin.OrvelleKit.URLSession")) {
    globalInit();
    CURLSH* share = curl_share_init();
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    share_ = share;
}

OVKURLSession::~OVKURLSession() {
    // Transfers hold the session, so none runs now.
    curl_share_cleanup(static_cast<CURLSH*>(share_));
}

void OVKURLSession::download(std::string url, std::function<void(OVKURLResponse)> completion) {
    ++transfers_;
    queue_->async([self = shared_from_this(), url = std::move(url), completion = std::move(completion)]() mutable {
        auto response = self->perform(url);
        vorn::DispatchQueue::main().async([response = std::move(response), completion = std::move(completion)]() mutable {
            completion(std::move(response));
        });
    });
}

OVKURLResponse OVKURLSession::perform(const std::string& url) {
    OVKURLResponse response;
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.error = vorn::Error(kURLSessionErrorDomain, CURLE_FAILED_INIT);
        return response;
    }
    Transfer transfer{&configuration_, {}};
    char message[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_SHARE, static_cast<CURLSH*>(share_));
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(configuration_.timeout * 1000));
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(configuration_.maximumBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, configuration_.verifyHostName ? 2L : 0L);
    if (!configuration_.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, configuration_.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, configureTLS);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &configuration_);
    CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.statusCode);
    curl_easy_cleanup(curl);
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        response.error = OVKErrorWithCodeAndUserInfo(OVKErrorCodeResourceTooLarge,
                                                     {{kOVKURLStringErrorKey, loggableURL(url)}});
    } else if (code != CURLE_OK) {
        response.error = vorn::Error(kURLSessionErrorDomain, code,
                                     {{vorn::kLocalizedDescriptionKey, *message ? std::string(message) : std::string(curl_easy_strerror(code))}});
    } else {
        response.data = std::move(transfer.data);
    }
    return response;
}
