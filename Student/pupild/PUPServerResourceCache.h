// The one authenticated download cache of the daemon: resources of teachers'
// requests, user photos and the login window's photo downloads. Downloads
// present the configuration's resource identity (a new credential whenever
// that identity changes) and keep what they got in the keyed store
// "Library/Caches/Resources" of the system container (100 MiB, 200 files),
// keyed by the SHA-1 of the URL; a hit is answered before the call returns.
//
//   PUPServerResourceCache::sharedCache()->fetchResourceFromURL(url, [](auto data, auto error) { ... });
//
// Only https URLs of hosts the configuration names (its users' image-URL
// hosts and the profile's "ResourceHosts") are fetched, without user info,
// without redirects, at most 3 MiB; anything else is OrvelleKit error 2
// "request.resourceURL" before any connection. Servers are checked against
// the system's store, or only against the daemon's
// "ResourceServerTrustAnchors" file when it exists; only status 200 is data
// (else error domain "HTTP" with the status). No identity: OrvelleKit error 8.
// Main thread.
#pragma once

#include "OVKKeyedDataStoreProtocol.h"

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

class OVKIdentity;
class OVKURLSession;
class PUPConfigurationManager;

class PUPServerResourceCache : public std::enable_shared_from_this<PUPServerResourceCache> {
public:
    static constexpr std::uint64_t kMaximumTotalBytes = 104857600;
    static constexpr std::uint64_t kMaximumFileCount = 200;
    static constexpr std::uint64_t kMaximumResourceBytes = 3u << 20;
    static constexpr const char* kResourceHostsKey = "ResourceHosts";
    static constexpr const char* kTrustAnchorsFileName = "ResourceServerTrustAnchors";

    static const std::shared_ptr<PUPServerResourceCache>& sharedCache();
    // The daemon's manager by default (PUPDaemon::sharedDaemon()).
    void setConfigurationManager(std::weak_ptr<PUPConfigurationManager> manager) { manager_ = std::move(manager); }

    // The completion is called exactly once.
    void fetchResourceFromURL(const std::string& url, std::function<void(std::optional<vorn::Data>, std::optional<vorn::Error>)> completion);
    void removeAllCachedResources();

    // The hosts a configuration lets the cache fetch from (lower case).
    static std::set<std::string> allowedHostsForConfiguration(const std::optional<vorn::Dictionary>& managedConfiguration);
    static bool isResourceURLAllowed(const std::string& url, const std::set<std::string>& hosts);
    static std::string keyForURL(const std::string& url);
    // Where the trust anchors file is (a PEM file in the system container's Library/pupild).
    static std::optional<std::string> trustAnchorsPath();
    // Downloads started (a hit starts none).
    std::uint64_t downloadCount() const { return downloads_; }
    // Drops the session and the store (a test's root goes away).
    void reset();

private:
    std::shared_ptr<PUPConfigurationManager> configurationManager() const;
    void updateCredential();
    OVKKeyedDataStoreProtocol* store();

    std::weak_ptr<PUPConfigurationManager> manager_;
    std::shared_ptr<OVKKeyedDataStoreProtocol> store_;
    std::string storeRoot_;
    std::optional<vorn::Data> resourcePersistentID_;
    std::shared_ptr<OVKIdentity> credential_;
    std::shared_ptr<OVKURLSession> session_;
    std::uint64_t downloads_ = 0;
};
