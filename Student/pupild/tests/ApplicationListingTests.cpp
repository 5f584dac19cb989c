// The installed-application listings against a recording application
// provider: two apps of which one the service cannot describe, an icon too
// large to send, an empty list, and the device-management request reaching
// its own operation.
#include "DeviceLockTestSupport.h"

#include "PUPApplicationProvider_Vorn.h"
#include "PUPFetchApplicationsOperation.h"
#include "PUPFetchBooksOperation.h"
#include "PUPFetchChaptersOperation.h"
#include "PUPFetchHarnelBookmarksOperation.h"
#include "PUPFetchInstalledApplicationsOperation.h"
#include "PUPTaskOperationRegistry.h"

#include "Foundation/DispatchQueue.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKApplicationRequests.h"
#include "OrvelleKit/OVKBookmarkRequests.h"
#include "Foundation/FileUtilities.h"
#include "StudentAdditions.h"

namespace {

struct FixedProvider : PUPApplicationProviding {
    std::map<std::string, OVKApplication> installed;
    std::vector<OVKApplicationDescriptor> asked;
    void fetchApplicationWithDescriptor(const OVKApplicationDescriptor& descriptor, Completion completion) override {
        asked.push_back(descriptor);
        auto it = installed.find(descriptor.bundleIdentifier);
        std::optional<OVKApplication> app = it == installed.end() ? std::nullopt : std::optional<OVKApplication>(it->second);
        vorn::DispatchQueue::main().async([app, completion] {
            completion(app, app ? std::nullopt : std::optional<vorn::Error>(vorn::Error(OVKScreenshotServiceErrorDomain, 4)));
        });
    }
};

class ApplicationListingTest : public puptest::DeviceLockFixture {
protected:
    std::shared_ptr<FixedProvider> provider = std::make_shared<FixedProvider>();
    void SetUp() override {
        DeviceLockFixture::SetUp();
        provider->installed["com.quorvin.notes"] = {"com.quorvin.notes", "Notes", "2.1", vorn::Data(100, 1), vorn::Data(10, 2)};
        provider->installed["com.quorvin.huge"] = {"com.quorvin.huge", "Huge", "1.0", vorn::Data(65 * 1024, 1), std::nullopt};
        PUPApplicationProvider_Vorn::setProviderFactory([this] { return provider; });
    }
    void TearDown() override {
        PUPApplicationProvider_Vorn::setProviderFactory(nullptr);
        DeviceLockFixture::TearDown();
    }
};

TEST_F(ApplicationListingTest, AMissingAppIsLoggedAndLeftOut_ALargeIconToo) {
    vorn::LogCapture log;
    auto request = std::make_shared<OVKFetchApplicationsRequest>();
    request->setBundleIdentifiers(std::vector<std::string>{"com.quorvin.notes", "com.quorvin.absent", "com.quorvin.huge"});
    auto fetch = start<PUPFetchApplicationsOperation>(request, sessionA);
    ASSERT_TRUE(finish(fetch));
    auto result = std::dynamic_pointer_cast<OVKFetchApplicationsResultObject>(fetch->resultObject());
    ASSERT_TRUE(result);
    const auto& apps = result->applicationsByIdentifier();
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps.at("com.quorvin.notes")->name(), "Notes");
    EXPECT_EQ(apps.at("com.quorvin.notes")->badgeIconData()->size(), 10u);
    EXPECT_FALSE(apps.at("com.quorvin.huge")->iconData());
    int errors = 0;
    for (const auto& message : log.messages()) errors += message.starts_with("Failed to fetch com.quorvin.absent, which should be installed");
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(provider->asked.front().includeBadgeIcon);
}

TEST_F(ApplicationListingTest, TheDeviceManagementRequestHasItsOwnOperation_AnEmptyListAnswersAtOnce) {
    auto rkm = std::make_shared<RKMFetchApplicationsRequest>();
    const auto* entry = PUPTaskOperationRegistry::validationClassForRequest(rkm);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "PUPFetchInstalledApplicationsOperation");
    rkm->setBundleIdentifiers(std::vector<std::string>{"com.quorvin.notes"});
    auto fetch = start<PUPFetchInstalledApplicationsOperation>(rkm, sessionA);
    ASSERT_TRUE(finish(fetch));
    auto result = std::dynamic_pointer_cast<RKMFetchInstalledApplicationsResultObject>(fetch->resultObject());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->applicationsByIdentifier().at("com.quorvin.notes")->localizedName(), "Notes");
    EXPECT_FALSE(provider->asked.back().includeBadgeIcon);

    auto none = std::make_shared<OVKFetchApplicationsRequest>();
    none->setBundleIdentifiers(std::vector<std::string>{});
    auto empty = start<PUPFetchApplicationsOperation>(none, sessionA);
    ASSERT_TRUE(finish(empty));
    EXPECT_TRUE(std::dynamic_pointer_cast<OVKFetchApplicationsResultObject>(empty->resultObject())->applicationsByIdentifier().empty());
}

}  // namespace

namespace {

TEST_F(ApplicationListingTest, Bookmarks_FoldersNested_FavoritesLast_ALoopEnds) {
    using vorn::Array;
    using vorn::Dictionary;
    auto item = [](const char* title, const char* address) { return vorn::Value(Dictionary{{"Title", title}, {"Address", address}}); };
    auto folder = [](const char* title, const char* identifier) {
        return vorn::Value(Dictionary{{"Title", title}, {"Folder", true}, {"Identifier", identifier}});
    };
    Dictionary lists{{"Root", Array{item("News", "https://news.example/"), folder("Science", "S")}},
                     {"S", Array{item("Waves", "https://waves.example/"), folder("Deeper", "D")}},
                     {"D", Array{folder("Back up", "S")}},
                     {"Favorites", Array{item("Lab", "https://lab.example/")}}};
    ASSERT_TRUE(vorn::createDirectory(*StudentAdditions::userLibraryURL() + "/Harnel", 0700));
    ASSERT_TRUE(vorn::writePropertyListFile(*StudentAdditions::userLibraryURL() + "/Harnel/Bookmarks.plist", vorn::Value(Dictionary{{"Lists", lists}}),
                                            vorn::PropertyListFormat::Binary, 0600));
    auto bookmarks = PUPFetchHarnelBookmarksOperation::harnelBookmarks();
    ASSERT_EQ(bookmarks.size(), 3u);
    EXPECT_EQ(bookmarks[0]->urlString(), "https://news.example/");
    const auto& science = bookmarks[1]->childBookmarks();
    ASSERT_EQ(science.size(), 2u);
    EXPECT_EQ(science[0]->name(), "Waves");
    ASSERT_EQ(science[1]->childBookmarks().size(), 1u);
    EXPECT_TRUE(science[1]->childBookmarks()[0]->childBookmarks().empty());  // "Back up" leads into the path again
    EXPECT_EQ(bookmarks[2]->name(), "Favorites");
    EXPECT_EQ(bookmarks[2]->childBookmarks().at(0)->name(), "Lab");
}

}  // namespace

namespace {

TEST_F(ApplicationListingTest, Books_TypeAboveTwoIsThree_ChaptersOfOneBook) {
    using vorn::Array;
    using vorn::Dictionary;
    Array books{vorn::Value(Dictionary{{"Title", "Waves"}, {"Author", "A. Teacher"}, {"Identifier", "B1"}, {"Type", 5},
                                       {"Chapters", Array{vorn::Value(Dictionary{{"Title", "Light"}, {"Href", "ch1.xhtml"}})}}}),
                vorn::Value(Dictionary{{"Title", "Atlas"}, {"Identifier", "B2"}, {"Type", 1}}), vorn::Value("not a book")};
    ASSERT_TRUE(vorn::createDirectory(*StudentAdditions::userLibraryURL() + "/Books", 0700));
    ASSERT_TRUE(vorn::writePropertyListFile(*StudentAdditions::userLibraryURL() + "/Books/Books.plist", vorn::Value(Dictionary{{"Books", books}}),
                                            vorn::PropertyListFormat::Binary, 0600));
    auto fetch = start<PUPFetchBooksOperation>(std::make_shared<OVKFetchBooksRequest>(), sessionA);
    ASSERT_TRUE(finish(fetch));
    auto result = std::dynamic_pointer_cast<OVKFetchBooksResultObject>(fetch->resultObject());
    ASSERT_TRUE(result);
    ASSERT_EQ(result->books().size(), 2u);
    EXPECT_EQ(result->books()[0]->type(), 3);
    EXPECT_EQ(result->books()[1]->type(), 1);

    auto request = std::make_shared<OVKFetchChaptersRequest>();
    std::optional<vorn::Error> invalid;
    EXPECT_FALSE(PUPFetchChaptersOperation::validateRequest(request, invalid));
    EXPECT_EQ(invalid->userInfo.string(kOVKInvalidParameterErrorKey), "request.bookIdentifier");
    request->setBookIdentifier("B1");
    auto chapters = start<PUPFetchChaptersOperation>(request, sessionA);
    ASSERT_TRUE(finish(chapters));
    auto found = std::dynamic_pointer_cast<OVKFetchChaptersResultObject>(chapters->resultObject());
    ASSERT_TRUE(found);
    ASSERT_EQ(found->chapters().size(), 1u);
    EXPECT_EQ(found->chapters()[0]->title(), "Light");
    auto missing = std::make_shared<OVKFetchChaptersRequest>();
    missing->setBookIdentifier("B9");
    auto none = start<PUPFetchChaptersOperation>(missing, sessionA);
    ASSERT_TRUE(finish(none));
    EXPECT_EQ(none->error()->code, 12);
}

}  // namespace
