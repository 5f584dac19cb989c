// The platform's URL session as the class framework uses it: HTTPS GETs on
// one serial queue (so at most one connection per host at a time, kept for
// reuse), a client identity handed to TLS from memory (never a key file),
// servers checked against the system's store, a CA file, or only the given
// anchors, no redirects, a time-out and a size limit.
//
//   OVKURLSessionConfiguration c;
//   c.clientIdentity = identity;                // the course's; optional
//   c.trustedAnchors = anchors;                 // only these; empty: the system store (or c.caFile)
//   auto session = OVKURLSession::make(c);
//   session->download("https://localhost:8443/a.png", [](OVKURLResponse r) { ... });   // main thread
//
// A transfer past maximumBytes is aborted (OrvelleKit error 114). The
// completion is called exactly once, on the main queue.
#pragma once

#include "OrvelleKit/OVKCertificate.h"
#include "OrvelleKit/OVKIdentity.h"

#include "Foundation/DispatchQueue.h"
#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct OVKURLSessionConfiguration {
    std::shared_ptr<OVKIdentity> clientIdentity;
    std::vector<std::shared_ptr<OVKCertificate>> trustedAnchors;  // non-empty: only these
    std::string caFile;                                           // PEM anchors instead of the system store
    bool verifyHostName = true;                                   // off where the anchor alone names the peer
    double timeout = 300;
    std::uint64_t maximumBytes = 3u << 20;
};

struct OVKURLResponse {
    std::optional<vorn::Error> error;  // transport errors (domain "OVKURLSessionErrorDomain", curl's code)
    long statusCode = 0;
    vorn::Data data;
};

class OVKURLSession : public std::enable_shared_from_this<OVKURLSession> {
public:
    static std::shared_ptr<OVKURLSession> make(OVKURLSessionConfiguration configuration);
    ~OVKURLSession();

    void download(std::string url, std::function<void(OVKURLResponse)> completion);
    // Transfers started so far (for the bench and tests: a cache hit starts none).
    std::uint64_t transferCount() const { return transfers_; }
    // URLs as they may be logged: without query and fragment.
    static std::string loggableURL(const std::string& url);

private:
    explicit OVKURLSession(OVKURLSessionConfiguration configuration);
    OVKURLResponse perform(const std::string& url);

    OVKURLSessionConfiguration configuration_;
    std::shared_ptr<vorn::DispatchQueue> queue_;
    void* share_ = nullptr;  // CURLSH: the connection cache of the queue
    std::uint64_t transfers_ = 0;
};
