// Internal testing's random pictures against a loopback HTTPS server: the
// setting's https addresses only, files named by the address's SHA-1 (never
// by the server's name for them), nothing on a customer build, and failed
// downloads that change nothing.
#include "DVYPersistentImageCache.h"
#include "DVYRandomImageAssignment.h"
#include "DoorveyPhotoTestSupport.h"
#include "DoorveyTestSupport.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/UserDefaults.h"
#include "Lobby/LYPlatformSupport.h"
#include "OrvelleKit/OVKIdentityConfiguration.h"
#include "OrvelleKit/OVKKeychain.h"
#include "OrvelleKit/OVKResourceServer.h"
#include "OrvelleKit/OVKURLSession.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>


#include <filesystem>
#include <set>

namespace {

class RandomImages : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    vorn::ui::UITestEnvironment ui{loop};
    dvytest::TemporaryRoot root;
    std::shared_ptr<OVKResourceServer> https;
    std::shared_ptr<DVYRandomImageAssignment> assignment;
    std::string folder;
    std::vector<std::string> changed;  // users told to the contact cache, on the main thread

    void SetUp() override {
        auto keychain = *OVKKeychain::openAtPath(root.path + "/server.sqlite");
        auto server = *keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("localhost"));
        https = *OVKResourceServer::start({server, {}, "127.0.0.1", 0});
        https->addData("/pictures/a.png", dvytest::photoWithGreyBands(QColor(220, 20, 200)));
        https->addData("/pictures/b.png", dvytest::photoWithGreyBands(QColor(20, 180, 60)));
        // A name the server would suggest that climbs out of the folder.
        https->addData("/pictures/..%2F..%2Fowned.png", dvytest::photoWithGreyBands(QColor(240, 160, 0)));
        https->addData("/pictures/garbage.png", vorn::Data{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
        https->addStatus("/pictures/gone.png", 404);
        OVKURLSessionConfiguration configuration;
        configuration.trustedAnchors = {server->certificate()};
        configuration.timeout = 20;
        folder = root.path + "/system/Containers/com.quorvin.Doorvey/Library";
        assignment = DVYRandomImageAssignment::make(OVKURLSession::make(configuration), folder);
        assignment->setImageDidChangeHandler([this](const LYUser& user) {
            EXPECT_TRUE(vorn::RunLoop::isMainThread());
            changed.push_back(user.identifier());
        });
    }
    void TearDown() override {
        https->stop();
        vorn::UserDefaults::setStandardUserDefaults(nullptr);
    }
    std::string url(const std::string& path) const { return "https://localhost:" + std::to_string(https->port()) + path; }
    void configure(bool internal, vorn::Array urls) {
        auto system = vorn::UserDefaults::makeForSystem(LYPlatformSupportDefaultsDomain);
        ASSERT_TRUE(system);
        ASSERT_TRUE((*system)->setBool(internal, LYInternalBuildDefaultsKey));
        auto defaults = vorn::UserDefaults::makeForSystem("com.quorvin.Doorvey");
        ASSERT_TRUE(defaults);
        ASSERT_TRUE((*defaults)->setObject(vorn::Value(std::move(urls)), DVYRandomImageAssignment::kImageURLsKey));
        vorn::UserDefaults::setStandardUserDefaults(*defaults);
    }
    static std::vector<std::shared_ptr<LYUser>> users(int count) {
        std::vector<std::shared_ptr<LYUser>> list;
        for (int i = 0; i < count; ++i) {
            auto user = std::make_shared<LYUser>();
            user->setIdentifier("s" + std::to_string(i));
            user->setLocalMediumImageURL("earlier.png");
            list.push_back(user);
        }
        return list;
    }
    // Runs the main queue until the server has answered that many requests.
    void settle(std::uint64_t connections) {
        EXPECT_TRUE(loop.runUntil([&] { return https->connectionCount() >= connections; }, 20.0));
    }
    std::set<std::string> filesUnderRoot() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path))
            if (entry.is_regular_file()) names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(RandomImages, UsersGetTheSettingsPicturesSquaredUnderTheSHA1OfTheirAddress) {
    const std::string a = url("/pictures/a.png"), b = url("/pictures/b.png"), owned = url("/pictures/..%2F..%2Fowned.png");
    // Only the https strings count; none is built in.
    configure(true, {a, b, owned, "http://localhost/pictures/a.png", std::int64_t(7)});
    EXPECT_EQ(DVYRandomImageAssignment::imageURLs(), (std::vector<std::string>{a, b, owned}));

    auto list = users(9);
    assignment->assignImagesRandomlyToUsers(list);
    ASSERT_TRUE(loop.runUntil([&] { return changed.size() == 9; }, 20.0)) << changed.size();
    EXPECT_EQ(https->connectionCount(), 9u);
    const std::set<std::string> names = {folder + "/" + DVYPersistentImageCache::sha1Hash(a), folder + "/" + DVYPersistentImageCache::sha1Hash(b),
                                         folder + "/" + DVYPersistentImageCache::sha1Hash(owned)};
    for (const auto& user : list) {
        const std::string file = user->localMediumImageURL();
        EXPECT_TRUE(names.count(file)) << file;
        QImage image(QString::fromStdString(file), "PNG");
        EXPECT_EQ(image.size(), QSize(200, 200)) << "squared: " << file;
        EXPECT_NE(image.pixelColor(0, 100), QColor(128, 128, 128)) << "the grey bands are cut off";
        EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    const auto files = filesUnderRoot();
    EXPECT_EQ(files.count("owned.png"), 0u);
    EXPECT_EQ(files.count("..%2F..%2Fowned.png"), 0u);
    EXPECT_EQ(files.count("a.png"), 0u);
    EXPECT_FALSE(std::filesystem::exists(root.path + "/system/Containers/owned.png"));
}

TEST_F(RandomImages, ACustomerBuildDownloadsNothingAndAFailedDownloadChangesNothing) {
    configure(false, {url("/pictures/a.png")});
    auto list = users(2);
    assignment->assignImagesRandomlyToUsers(list);
    loop.runUntilIdle();
    EXPECT_EQ(https->connectionCount(), 0u) << "checked before anything is queued";

    struct Case {
        std::string path;
        std::string domain;
        std::int64_t code;
    };
    configure(true, {});
    assignment->assignImagesRandomlyToUsers(list);  // no addresses: nothing to pick
    const Case cases[] = {{"/pictures/gone.png", "HTTP", 404},
                          {"/pictures/garbage.png", vorn::kVornURLErrorDomain, vorn::kVornURLErrorCannotDecodeContentData}};
    std::uint64_t connections = 0;
    for (const Case& c : cases) {
        configure(true, {url(c.path)});
        assignment->assignImagesRandomlyToUsers(list);
        settle(connections += 2);
        std::optional<vorn::Error> error;
        bool done = false;
        assignment->downloadURL(url(c.path), [&](std::optional<std::string> file, std::optional<vorn::Error> e) {
            EXPECT_FALSE(file);
            error = e, done = true;
        });
        ASSERT_TRUE(loop.runUntil([&] { return done; }, 20.0)) << c.path;
        ++connections;
        ASSERT_TRUE(error) << c.path;
        EXPECT_EQ(error->domain, c.domain);
        EXPECT_EQ(error->code, c.code);
    }
    bool done = false;
    assignment->downloadURL("http://localhost/pictures/a.png", [&](std::optional<std::string> file, std::optional<vorn::Error> e) {
        EXPECT_FALSE(file);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, vorn::kVornURLErrorUnsupportedURL);
        done = true;
    });
    EXPECT_TRUE(loop.runUntil([&] { return done; }, 5.0));
    EXPECT_EQ(https->connectionCount(), connections);
    // A picture that does arrive, after all of the above: they changed nothing.
    configure(true, {url("/pictures/a.png")});
    auto last = users(1);
    last[0]->setIdentifier("last");
    assignment->assignImagesRandomlyToUsers(last);
    ASSERT_TRUE(loop.runUntil([&] { return !changed.empty(); }, 20.0));
    EXPECT_EQ(changed, std::vector<std::string>{"last"});
    for (const auto& user : list) EXPECT_EQ(user->localMediumImageURL(), "earlier.png");
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) written.push_back(entry.path().string());
    EXPECT_EQ(written, std::vector<std::string>{last[0]->localMediumImageURL()}) << "nothing else written";
}

}  // namespace
