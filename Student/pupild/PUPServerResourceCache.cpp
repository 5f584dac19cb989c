#include "PUPServerResourceCache.h"

#include "PUPConfigurationManager.h"
#include "PUPDaemon.h"
#include "PUPDeckhallFileCacheBackedKeyedDataStore.h"
#include "PUPUserAdditions.h"
#include "StudentAdditions.h"

#include "Foundation/Assert.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKHelpers.h"
#include "OrvelleKit/OVKKeychain.h"
#include "OrvelleKit/OVKKeychainProvider.h"
#include "OrvelleKit/OVKURLSession.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

namespace {
const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "General");
    return logger;
}
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}
// "host" of "https://host[:port]/…" in lower case, with no port.
std::optional<std::string> hostOf(const std::string& url) {
    auto host = PUPUserAdditions::httpsURLHost(url);
    if (!host) return std::nullopt;
    std::string name = *host;
    if (name.starts_with('[')) name = name.substr(0, name.find(']') + 1);
    else name = name.substr(0, name.find(':'));
    return lower(name);
}
}  // namespace

const std::shared_ptr<PUPServerResourceCache>& PUPServerResourceCache::sharedCache() {
    static const auto cache = std::make_shared<PUPServerResourceCache>();
    return cache;
}

std::shared_ptr<PUPConfigurationManager> PUPServerResourceCache::configurationManager() const {
    if (auto manager = manager_.lock()) return manager;
    auto daemon = PUPDaemon::sharedDaemon();
    return daemon ? daemon->configurationManager() : nullptr;
}

std::string PUPServerResourceCache::keyForURL(const std::string& url) { return ovk_sha1Hash(url); }

std::optional<std::string> PUPServerResourceCache::trustAnchorsPath() {
    auto container = StudentAdditions::systemContainerURL();
    if (!container) return std::nullopt;
    return *container + "/Library/pupild/" + kTrustAnchorsFileName + ".pem";
}

std::set<std::string> PUPServerResourceCache::allowedHostsForConfiguration(const std::optional<vorn::Dictionary>& configuration) {
    std::set<std::string> hosts;
    if (!configuration) return hosts;
    if (const auto* users = configuration->array(kOVKEDUUsersKey))
        for (const auto& user : *users)
            if (const auto* d = user.asDictionary())
                for (const char* key : {kOVKEDUUserImageURLKey, kOVKEDUUserFullScreenImageURLKey})
                    if (auto url = d->string(key))
                        if (auto host = hostOf(*url)) hosts.insert(*host);
    if (const auto* extra = configuration->array(kResourceHostsKey))
        for (const auto& host : *extra)
            if (auto name = host.asString(); name && !name->empty()) hosts.insert(lower(*name));
    return hosts;
}

bool PUPServerResourceCache::isResourceURLAllowed(const std::string& url, const std::set<std::string>& hosts) {
    auto host = hostOf(url);  // https only, no user info, no spaces or controls
    return host && hosts.count(*host) != 0;
}

OVKKeyedDataStoreProtocol* PUPServerResourceCache::store() {
    // One store per root: tests move the root.
    if (!store_ || storeRoot_ != vorn::VornRoot::path()) {
        auto container = StudentAdditions::systemContainerURL();
        if (!container) return nullptr;
        store_ = PUPDeckhallFileCacheBackedKeyedDataStore::make(*container + "/Library/Caches/Resources", kMaximumTotalBytes, kMaximumFileCount);
        storeRoot_ = vorn::VornRoot::path();
    }
    return store_.get();
}

void PUPServerResourceCache::reset() {
    store_.reset();
    storeRoot_.clear();
    credential_.reset();
    resourcePersistentID_.reset();
    session_.reset();
    downloads_ = 0;
}

void PUPServerResourceCache::updateCredential() {
    auto manager = configurationManager();
    std::optional<vorn::Data> persistentID = manager ? manager->resourcePersistentID() : std::nullopt;
    if (credential_ && persistentID == resourcePersistentID_) return;
    credential_.reset();
    session_.reset();
    resourcePersistentID_ = persistentID;
    if (!persistentID) return;
    auto keychain = OVKKeychainProvider::sharedProvider().keychain();
    auto identity = keychain ? keychain->identityWithPersistentID(*persistentID) : nullptr;
    if (!identity || !identity->certificate()) return;
    credential_ = identity;
    OVKURLSessionConfiguration configuration;
    configuration.clientIdentity = identity;
    configuration.timeout = 300;
    configuration.maximumBytes = kMaximumResourceBytes;
    struct stat st {};
    if (auto anchors = trustAnchorsPath(); anchors && ::stat(anchors->c_str(), &st) == 0) configuration.caFile = *anchors;
    session_ = OVKURLSession::make(std::move(configuration));
}

void PUPServerResourceCache::fetchResourceFromURL(const std::string& url,
                                                  std::function<void(std::optional<vorn::Data>, std::optional<vorn::Error>)> completion) {
    VORN_ASSERT_MAIN_THREAD();
    VORN_PARAMETER_ASSERT(completion);
    auto manager = configurationManager();
    if (!isResourceURLAllowed(url, allowedHostsForConfiguration(manager ? manager->effectiveManagedConfiguration() : std::nullopt))) {
        log().error("Refusing to fetch %{public}@: not an https URL of a host the configuration names", OVKURLSession::loggableURL(url));
        return completion(std::nullopt, OVKInvalidParameterError("request.resourceURL"));
    }
    updateCredential();
    if (!credential_) return completion(std::nullopt, OVKErrorWithCodeAndUserInfo(OVKErrorCodeNoClientCredential));
    const auto loggable = OVKURLSession::loggableURL(url);
    if (auto* cache = store()) {
        auto cached = cache->dataForKey(keyForURL(url));
        if (!cached) log().error("Failed to fetch %{public}@ from data store: %{public}@", loggable, cached.error().description());
        else if (*cached) {
            log().info("Resource cache hit %{public}@", loggable);
            return completion(std::move(**cached), std::nullopt);
        }
    }
    log().info("Downloading %{public}@", loggable);
    ++downloads_;
    session_->download(url, [weak = weak_from_this(), url, loggable, completion](OVKURLResponse response) {
        VORN_ASSERT_MAIN_THREAD();
        if (response.error) return completion(std::nullopt, response.error);
        if (response.statusCode != 200) return completion(std::nullopt, vorn::Error("HTTP", response.statusCode));
        if (auto self = weak.lock())
            if (auto* cache = self->store())
                if (auto stored = cache->setData(response.data, keyForURL(url)); !stored)
                    log().error("Failed to store data for %{public}@ in data store: %{public}@", loggable, stored.error().description());
        completion(std::move(response.data), std::nullopt);
    });
}

void PUPServerResourceCache::removeAllCachedResources() {
    VORN_ASSERT_MAIN_THREAD();
    log().error("Removing all cached resources");
    auto* cache = store();
    if (!cache) return;
    if (auto removed = cache->removeAllData(); !removed)
        log().error("Failed to remove all cached resources: %{public}@", removed.error().description());
}
