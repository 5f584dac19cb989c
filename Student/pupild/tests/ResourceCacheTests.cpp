// The server resource cache against a loopback HTTPS server that requires a
// client certificate: hits without connecting, HTTP errors not cached, a new
// credential when the identity changes, no identity, refused URLs that never
// connect, and the store's limits.
#include "ConfigurationTestSupport.h"

#include "PUPDeckhallFileCacheBackedKeyedDataStore.h"
#include "PUPServerResourceCache.h"

#include "Foundation/FileUtilities.h"

#include <fstream>
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKIdentityConfiguration.h"
#include "OrvelleKit/OVKKeychain.h"
#include "OrvelleKit/OVKKeychainProvider.h"
#include "OrvelleKit/OVKResourceServer.h"

namespace {

using vorn::Dictionary;
using vorn::Value;

class ResourceCacheTest : public puptest::ConfigurationFixture {
protected:
    std::shared_ptr<OVKKeychain> keychain;
    std::shared_ptr<OVKIdentity> server, student, other;
    vorn::Data studentID, otherID;
    std::shared_ptr<OVKResourceServer> https;
    std::shared_ptr<PUPServerResourceCache> cache = PUPServerResourceCache::sharedCache();

    void SetUp() override {
        ConfigurationFixture::SetUp();
        OVKKeychainProvider::sharedProvider().reset();
        keychain = OVKKeychainProvider::sharedProvider().keychain();
        ASSERT_TRUE(keychain);
        server = *keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("localhost"));
        student = *keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("member: resources"));
        other = *keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("member: resources 2"));
        studentID = *keychain->addIdentity(*student, OVKOrvelleKeychainGroupIdentifier);
        otherID = *keychain->addIdentity(*other, OVKOrvelleKeychainGroupIdentifier);
        // The server is trusted through the daemon's anchors file only.
        auto anchors = PUPServerResourceCache::trustAnchorsPath();
        ASSERT_TRUE(anchors);
        std::filesystem::create_directories(std::filesystem::path(*anchors).parent_path());
        std::ofstream(*anchors) << server->certificate()->pemRepresentation();
        https = *OVKResourceServer::start({server, {student->certificate()}, "127.0.0.1", 0});
        https->addData("/a.png", vorn::Data{1, 2, 3});
        https->addStatus("/missing.png", 404);
        cache->reset();
        cache->setConfigurationManager(manager);
        setRegime({PUPControlGroupEnrollmentRecord::Managed});
        useIdentity(studentID);
    }
    void TearDown() override {
        https->stop();
        cache->reset();
        cache->setConfigurationManager({});
        OVKKeychainProvider::sharedProvider().reset();
        ConfigurationFixture::TearDown();
    }
    void useIdentity(std::optional<vorn::Data> persistentID) {
        auto profile = manager->effectiveManagedConfiguration().value_or(Dictionary{});
        profile.set(PUPServerResourceCache::kResourceHostsKey, vorn::Array{Value("LocalHost")});
        if (persistentID) profile.set(kOVKEDUResourcePayloadCertificatePersistentIDKey, *persistentID);
        else profile.erase(kOVKEDUResourcePayloadCertificatePersistentIDKey);
        ASSERT_TRUE(manager->setProfileConfiguration(profile));
        loop.runUntilIdle();
    }
    std::string url(const std::string& path) const { return "https://localhost:" + std::to_string(https->port()) + path; }
    struct Answer {
        bool done = false;
        std::optional<vorn::Data> data;
        std::optional<vorn::Error> error;
    };
    std::shared_ptr<Answer> fetch(const std::string& u) {
        auto answer = std::make_shared<Answer>();
        cache->fetchResourceFromURL(u, [answer](auto data, auto error) {
            answer->data = std::move(data);
            answer->error = std::move(error);
            answer->done = true;
        });
        return answer;
    }
    std::shared_ptr<Answer> fetchAndWait(const std::string& u) {
        auto answer = fetch(u);
        EXPECT_TRUE(loop.runUntil([&] { return answer->done; }, 20.0));
        return answer;
    }
};

TEST_F(ResourceCacheTest, SecondFetchIsAHitWithoutConnecting) {
    auto first = fetchAndWait(url("/a.png"));
    ASSERT_TRUE(first->data) << first->error->description();
    EXPECT_EQ(*first->data, (vorn::Data{1, 2, 3}));
    auto connections = https->connectionCount();
    auto second = fetch(url("/a.png"));
    EXPECT_TRUE(second->done);  // answered before the call returned
    EXPECT_EQ(second->data, first->data);
    EXPECT_EQ(https->connectionCount(), connections);
}

TEST_F(ResourceCacheTest, HTTPErrorIsItsStatusAndNothingIsStored) {
    auto missing = fetchAndWait(url("/missing.png"));
    ASSERT_TRUE(missing->error);
    EXPECT_TRUE(missing->error->is("HTTP", 404));
    auto again = fetchAndWait(url("/missing.png"));
    EXPECT_TRUE(again->error->is("HTTP", 404));
    EXPECT_EQ(cache->downloadCount(), 2u);
}

TEST_F(ResourceCacheTest, ANewIdentityMakesANewCredential) {
    useIdentity(otherID);  // the server knows only the student's certificate
    auto refused = fetchAndWait(url("/a.png"));
    ASSERT_TRUE(refused->error);
    EXPECT_FALSE(refused->data);
    useIdentity(studentID);
    auto accepted = fetchAndWait(url("/a.png"));
    EXPECT_TRUE(accepted->data) << accepted->error->description();
}

TEST_F(ResourceCacheTest, NoIdentityIsError8) {
    useIdentity(std::nullopt);
    auto answer = fetch(url("/a.png"));
    ASSERT_TRUE(answer->done);
    EXPECT_TRUE(answer->error->is(OVKErrorDomain, OVKErrorCodeNoClientCredential));
    EXPECT_EQ(https->connectionCount(), 0u);
}

TEST_F(ResourceCacheTest, URLsOutsideTheConfigurationAreRefusedWithoutConnecting) {
    const auto port = std::to_string(https->port());
    for (const std::string& bad : std::vector<std::string>{"http://localhost:" + port + "/a.png", "https://user:pw@localhost:" + port + "/a.png",
                                   "https://127.0.0.1:" + port + "/a.png", std::string("https://example.org/a.png"),
                                   "https://localhost:" + port + "/a b.png", std::string("ftp://localhost/a.png"), std::string("https:///a.png"),
                                   std::string("localhost/a.png")}) {
        auto answer = fetch(bad);
        ASSERT_TRUE(answer->done) << bad;
        ASSERT_TRUE(answer->error) << bad;
        EXPECT_EQ(answer->error->userInfo.string(kOVKInvalidParameterErrorKey), "request.resourceURL") << bad;
    }
    EXPECT_EQ(https->connectionCount(), 0u);
    EXPECT_EQ(cache->downloadCount(), 0u);
}

TEST_F(ResourceCacheTest, StoreKeepsAtMost200FilesAnd100MiB) {
    auto folder = root + "/cache-limits";
    auto store = PUPDeckhallFileCacheBackedKeyedDataStore::make(folder, PUPServerResourceCache::kMaximumTotalBytes,
                                                                PUPServerResourceCache::kMaximumFileCount);
    for (int i = 0; i < 210; ++i) ASSERT_TRUE(store->setData(vorn::Data(16, std::uint8_t(i)), "small" + std::to_string(i)));
    auto count = [&] { return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator{}); };
    EXPECT_LE(count(), 200);
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(store->setData(vorn::Data(3u << 20, std::uint8_t(i)), "large" + std::to_string(i)));
    std::uintmax_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) total += entry.file_size();
    EXPECT_LE(total, PUPServerResourceCache::kMaximumTotalBytes);
    auto last = store->dataForKey("large39");
    ASSERT_TRUE(last);
    EXPECT_TRUE(*last);  // the newest stays
}

}  // namespace
