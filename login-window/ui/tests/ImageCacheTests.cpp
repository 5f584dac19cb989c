// The photo store and its fetches, the contact and image caches and the
// monogram renderers: names, squaring, pixel colours, hits and misses,
// retries on the manual clock, and what a planted link or hostile bytes do.
#include "DVYContactCache.h"
#include "DVYImageAssets.h"
#include "DVYImageCache.h"
#include "DVYImageManipulation.h"
#include "DVYMonogrammerSupport.h"
#include "DVYPersistentImageCache.h"
#include "DVYStyle.h"
#include "DVYUserAvatarViewWithPQAvatarView.h"
#include "DVYUserAvatarViewWithPQMonogrammer.h"
#include "DVYUIStyle.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/TestRunLoop.h"
#include "UI/ImageView.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>

using vorn::ui::Image;

namespace {

vorn::Data png(int width, int height, QColor colour = Qt::red) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    // A marker down the middle, so squaring can be seen to keep the centre.
    QPainter(&image).fillRect(width / 2 - 1, 0, 2, height, Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return vorn::Data(bytes.begin(), bytes.end());
}

class ImageCache : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    vorn::ui::UITestEnvironment ui{loop};
    std::string folder;
    std::mutex mutex;
    std::vector<std::string> asked;                        // addresses pupild was asked for
    std::vector<std::pair<std::optional<vorn::Data>, std::optional<vorn::Error>>> answers;  // in turn; then the last
    std::shared_ptr<DVYPersistentImageCache> cache;
    std::vector<std::string> changed;                      // users whose photo changed

    void SetUp() override {
        char pattern[] = "/tmp/image-cache-XXXXXX";
        folder = ::mkdtemp(pattern);
        cache = makeCache(folder + "/ImageCache");
    }
    void TearDown() override {
        cache->fetchQueue().cancelAllOperations();
        cache->fetchQueue().waitUntilAllOperationsAreFinished(10);
        std::filesystem::remove_all(folder);
    }
    std::shared_ptr<DVYPersistentImageCache> makeCache(std::string store, std::shared_ptr<DVYReachability> reachability = nullptr) {
        auto made = DVYPersistentImageCache::make(store, [this](const std::string& url, DVYPersistentImageCache::DataReply reply) {
            std::pair<std::optional<vorn::Data>, std::optional<vorn::Error>> answer;
            {
                std::lock_guard lock(mutex);
                asked.push_back(url);
                answer = answers.empty() ? answer : answers.size() == 1 ? answers.front() : answers.front();
                if (answers.size() > 1) answers.erase(answers.begin());
            }
            reply(answer.first, answer.second);
        }, std::move(reachability));
        made->setImageDidChangeHandler([this](const LYUser& user) { changed.push_back(user.username()); });
        return made;
    }
    struct Fetched {
        std::optional<Image> image;
        std::optional<std::string> localURL;
        std::optional<vorn::Error> error;
        bool called = false;
    };
    Fetched fetch(const std::string& url, bool square = true) {
        Fetched out;
        cache->fetchImageForURL(url, 1, square, [&](auto image, auto localURL, auto error) {
            out = {std::move(image), std::move(localURL), std::move(error), true};
        });
        return out;
    }
    void settle() {
        for (int i = 0; i < 20 && cache->fetchQueue().operationCount() > 0; ++i) {
            cache->fetchQueue().waitUntilAllOperationsAreFinished(10);
            loop.runUntilIdle();
        }
        loop.runUntilIdle();
    }
    static vorn::Error urlError(std::int64_t code) { return vorn::Error(vorn::kVornURLErrorDomain, code); }
};

TEST_F(ImageCache, NamesAreTheSHA1OfTheAddress) {
    EXPECT_EQ(DVYPersistentImageCache::sha1Hash("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(DVYPersistentImageCache::sha1Hash("AnonymousUserAvatarURL").substr(0, 8), "d81006ab");
    const std::string avatar = cache->urlForAnonymousUserAvatar();
    EXPECT_EQ(avatar, folder + "/ImageCache/" + DVYPersistentImageCache::sha1Hash("AnonymousUserAvatarURL"));
    auto guest = Image::fromFile(avatar);
    ASSERT_TRUE(guest) << "the guest avatar is drawn into the store";
    EXPECT_EQ(guest->size().width, 256);
    struct stat st {};
    ASSERT_EQ(::stat((folder + "/ImageCache").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "no other user may replace a photo";
    ASSERT_EQ(::stat(avatar.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(asked.empty());
}

TEST_F(ImageCache, AMissStoresTheSquaredImageAndAHitNeverAsksTheDaemon) {
    answers = {{png(300, 200), std::nullopt}};
    const std::string url = "https://photos.school.example/ada.png";
    auto first = fetch(url);
    ASSERT_TRUE(first.called);
    ASSERT_TRUE(first.image);
    EXPECT_EQ(first.image->size().width, 300) << "the image as downloaded";
    EXPECT_EQ(first.localURL, folder + "/ImageCache/" + DVYPersistentImageCache::sha1Hash(url));
    auto second = fetch(url);
    ASSERT_TRUE(second.image);
    EXPECT_EQ(second.image->size().width, 200);
    EXPECT_EQ(second.image->size().height, 200);
    EXPECT_EQ(asked.size(), 1u) << "the hit came from the store";
    // The middle of the 300 x 200 image: its blue marker sits in the middle of the square.
    auto middle = DVYColorAtPixel(*second.image, {100, 100});
    ASSERT_TRUE(middle);
    EXPECT_GT(middle->resolved(vorn::ui::UserInterfaceStyle::Light).b, 0.9);
}

TEST_F(ImageCache, SquaringKeepsTheMiddleAndAtMost256Points) {
    const std::tuple<int, int, double> cases[] = {{300, 200, 200}, {200, 300, 200}, {1000, 800, 256}, {100, 100, 100}};
    for (auto [w, h, side] : cases) {
        auto image = DVYImageManipulation::imageFromData(png(w, h));
        auto square = DVYImageManipulation::sharedInstance().squareImageFromImage(image);
        ASSERT_TRUE(square);
        EXPECT_EQ(square->size().width, side) << w << "x" << h;
        EXPECT_EQ(square->size().height, side) << w << "x" << h;
    }
    EXPECT_FALSE(DVYImageManipulation::sharedInstance().squareImageFromImage(std::nullopt));
}

TEST_F(ImageCache, PixelColoursInsideTheImageOnly) {
    auto image = *DVYImageManipulation::imageFromData(png(40, 30, QColor::fromRgbF(0.2f, 0.3f, 0.0f, 1.0f)));
    auto colour = DVYColorAtPixel(image, {0, 0});
    ASSERT_TRUE(colour);
    EXPECT_NEAR(colour->resolved(vorn::ui::UserInterfaceStyle::Light).r, 0.2, 0.01);
    EXPECT_NEAR(colour->resolved(vorn::ui::UserInterfaceStyle::Light).g, 0.3, 0.01);
    EXPECT_TRUE(DVYColorAtPixel(image, {39, 29}));
    EXPECT_FALSE(DVYColorAtPixel(image, {40, 0})) << "x = width is outside";
    EXPECT_FALSE(DVYColorAtPixel(image, {0, 30}));
    EXPECT_FALSE(DVYColorAtPixel(image, {-1, 0}));
}

TEST_F(ImageCache, HostileBytesAndAddressesDoNoHarm) {
    // A PNG header that claims 20000 x 20000 pixels, garbage, too many bytes: no image, nothing stored.
    vorn::Data huge = png(1, 1);
    huge[16] = 0, huge[17] = 0, huge[18] = 0x4E, huge[19] = 0x20;  // width 20000
    huge[20] = 0, huge[21] = 0, huge[22] = 0x4E, huge[23] = 0x20;  // height 20000
    const vorn::Data garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    const vorn::Data tooLong(DVYImageManipulation::kMaximumImageBytes + 1, 0x89);
    for (const auto& bytes : {huge, garbage, tooLong}) {
        answers = {{bytes, std::nullopt}};
        auto result = fetch("https://photos.school.example/x.png");
        EXPECT_TRUE(result.called);
        EXPECT_FALSE(result.image);
        EXPECT_FALSE(result.localURL);
        EXPECT_FALSE(result.error);
    }
    EXPECT_EQ(cache->fileCache()->totalFileCount(), 0u);

    // Only https reaches the daemon.
    asked.clear();
    for (const char* url : {"http://photos.school.example/a.png", "file:///etc/passwd", "ftp://x/y"}) {
        auto result = fetch(url);
        EXPECT_TRUE(result.called);
        EXPECT_FALSE(result.image);
    }
    EXPECT_TRUE(asked.empty());

    // A link planted where a photo would be is never followed, and is removed.
    const std::string url = "https://photos.school.example/planted.png";
    const std::string entry = folder + "/ImageCache/" + DVYPersistentImageCache::sha1Hash(url);
    std::filesystem::create_symlink(folder + "/elsewhere.png", entry);
    ASSERT_TRUE(vorn::writeFileAtomically(folder + "/elsewhere.png", png(10, 10)));
    answers = {{png(20, 20), std::nullopt}};
    auto planted = fetch(url);
    EXPECT_EQ(asked.size(), 1u) << "the link was not read as a hit";
    ASSERT_TRUE(planted.image);
    EXPECT_EQ(planted.image->size().width, 20);
    struct stat st {};
    ASSERT_EQ(::lstat(entry.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the photo replaced the link";
}

TEST_F(ImageCache, TimeoutsAreRetriedTenTimesThenTheLocalImageIsCleared) {
    auto user = LYUser::make();
    user->setUsername("ada@school.example");
    user->setMediumImageURL("https://photos.school.example/ada.png");
    user->setLocalMediumImageURL(folder + "/old.png");
    answers = {{std::nullopt, urlError(vorn::kVornURLErrorTimedOut)}};
    cache->fetchImagesAsyncForUsers({user});
    settle();
    EXPECT_EQ(asked.size(), 11u) << "the first try and ten retries";
    EXPECT_EQ(user->retryCount(), 0);
    EXPECT_EQ(user->localMediumImageURL(), "");
    EXPECT_EQ(changed, std::vector<std::string>{"ada@school.example"});

    // A later success: the local file is recorded, the count starts again.
    answers = {{png(64, 64), std::nullopt}};
    cache->fetchImagesAsyncForUsers({user});
    settle();
    EXPECT_EQ(user->localMediumImageURL(), folder + "/ImageCache/" + DVYPersistentImageCache::sha1Hash(user->mediumImageURL()));

    // No address: no fetch, and an earlier local image is cleared.
    auto none = LYUser::make();
    none->setUsername("bea@school.example");
    none->setLocalMediumImageURL(folder + "/old.png");
    asked.clear();
    cache->fetchImagesAsyncForUsers({none});
    settle();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(none->localMediumImageURL(), "");
}

namespace {
class OfflineSource final : public vorn::network::ReachabilityFlagsSource {
public:
    std::atomic<std::uint32_t> flags{0};
    std::map<std::uint64_t, std::function<void()>> observers;
    std::optional<std::uint32_t> flagsForAddress(std::uint32_t) override { return flags.load(); }
    std::uint64_t addObserver(std::function<void()> changed) override {
        observers.emplace(observers.size() + 1, std::move(changed));
        return observers.size();
    }
    void removeObserver(std::uint64_t token) override { observers.erase(token); }
};
}  // namespace

TEST_F(ImageCache, WithoutANetworkTheRetryWaitsForItAndIsCountedWhenTheWaitStarts) {
    auto source = std::make_shared<OfflineSource>();
    auto reachability = DVYReachability::reachabilityForInternetConnection(source);
    cache = makeCache(folder + "/ImageCache", reachability);
    auto user = LYUser::make();
    user->setUsername("ada@school.example");
    user->setMediumImageURL("https://photos.school.example/ada.png");
    answers = {{std::nullopt, urlError(vorn::kVornURLErrorNotConnectedToInternet)}, {png(50, 50), std::nullopt}};
    cache->fetchImagesAsyncForUsers({user});
    settle();
    reachability->observerQueue()->drain();
    loop.runUntilIdle();
    EXPECT_EQ(asked.size(), 1u) << "nothing enqueued while offline";
    EXPECT_EQ(user->retryCount(), 1);
    ASSERT_EQ(source->observers.size(), 1u);

    source->flags = 0x2;
    for (auto& [token, observer] : std::map(source->observers)) observer();
    reachability->observerQueue()->drain();
    loop.runUntilIdle();
    settle();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(user->retryCount(), 0);
    EXPECT_FALSE(user->localMediumImageURL().empty());
}

TEST_F(ImageCache, NoStoreFolderFindsAndStoresNothing) {
    ASSERT_TRUE(vorn::writeFileAtomically(folder + "/file", vorn::Data{1}));
    cache = makeCache(folder + "/file/ImageCache");  // under a file: cannot be made
    answers = {{png(20, 20), std::nullopt}};
    auto result = fetch("https://photos.school.example/a.png");
    EXPECT_TRUE(result.image);
    EXPECT_FALSE(result.localURL);
    EXPECT_FALSE(cache->storeFolder());
}

class Monograms : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    vorn::ui::UITestEnvironment ui{loop};
    void SetUp() override {
        DVYContactCache::sharedInstance().deleteContactCache();
        DVYContactCache::sharedInstance().clearGroupAndGuestImageContact();
        DVYImageCache::sharedInstance().clearAllCaches();
    }
    void settle() {
        DVYContactCache::sharedInstance().operationQueue().waitUntilAllOperationsAreFinished(10);
        loop.runUntilIdle();
    }
};

TEST_F(Monograms, RenderersArePickedByStyleAndDiameter) {
    const std::tuple<int, double, std::optional<double>> cases[] = {
        {0, 100, 120}, {0, 256, 256}, {0, 257, std::nullopt}, {1, 30, 45}, {2, 45, 45}, {3, 76, 76},
        {3, 77, 89}, {4, 100, std::nullopt}, {-1, 100, std::nullopt}};
    for (auto [style, diameter, chosen] : cases) {
        auto renderer = DVYMonogrammerSupport::monogramWithStyle(style, diameter);
        ASSERT_EQ(renderer.has_value(), chosen.has_value()) << style << " " << diameter;
        if (chosen) {
            EXPECT_EQ(renderer->diameter(), *chosen) << style << " " << diameter;
            EXPECT_EQ(int(renderer->style()), style);
        }
    }
    EXPECT_EQ(DVYMonogrammerSupport::supportedMonogramDiametersSortedInDescendingOrder(),
              (std::vector<double>{256, 180, 120, 89, 76, 45}));
}

TEST_F(Monograms, RecordsAreKeptUntilClearedAndPhotosArriveOnTheMainQueue) {
    auto& contacts = DVYContactCache::sharedInstance();
    auto ada = LYUser::make();
    ada->setUsername("ada@school.example");
    ada->setGivenName("Ada");
    ada->setFamilyName("Lovelace");
    auto first = contacts.contactForUser(*ada, false);
    EXPECT_EQ(contacts.contactForUser(*ada, false), first);
    EXPECT_EQ(first->givenName(), "Ada");
    EXPECT_NE(contacts.contactForUser(*ada, false, true), first) << "a temporary session is the guest";
    EXPECT_EQ(contacts.contactForUser(*ada, false, true), contacts.contactWithGuestImage());

    int told = 0;
    first->addImageDataObserver([&told] { ++told; });
    ada->setPhoto(png(30, 30));
    contacts.updateContactImageDataForUser(*ada);
    EXPECT_FALSE(first->imageData()) << "set later, on the main queue";
    settle();
    EXPECT_TRUE(first->imageData());
    EXPECT_EQ(told, 1);

    // A user without a photo keeps the old image.
    ada->setPhoto({});
    contacts.updateContactImageDataForUser(*ada);
    settle();
    EXPECT_TRUE(first->imageData());

    // An instructor without a photo gets the tinted guest silhouette; the student records go, the instructors' stay.
    auto teacher = LYUser::make();
    teacher->setIdentifier("t1");
    teacher->setGivenName("Grace");
    auto instructor = contacts.contactForUser(*teacher, true);
    EXPECT_EQ(instructor->givenName(), "") << "an instructor's record has no names";
    settle();
    EXPECT_TRUE(instructor->imageData());
    contacts.deleteContactCache();
    EXPECT_NE(contacts.contactForUser(*ada, false), first);
    EXPECT_EQ(contacts.contactForUser(*teacher, true), instructor);
}

TEST_F(Monograms, TheFixedRecordsAreRebuiltAfterAClear) {
    auto& contacts = DVYContactCache::sharedInstance();
    auto group = contacts.contactWithGroupImage();
    EXPECT_EQ(contacts.contactWithGroupImage(), group);
    ASSERT_TRUE(group->imageData());
    EXPECT_EQ(contacts.contactWithGuestImage()->givenName(), "Guest");
    contacts.clearGroupAndGuestImageContact();
    auto again = contacts.contactWithGroupImage();
    EXPECT_NE(again, group);
    ASSERT_TRUE(again->imageData());
    // Drawn in the style's monogram group colour.
    auto image = DVYImageManipulation::imageFromData(*again->imageData());
    ASSERT_TRUE(image);
    const auto expected = DVYUIColor(DVYStyle::sharedStyle().monogramGroupImageColor()).resolved(vorn::ui::UserInterfaceStyle::Light);
    auto centre = DVYColorAtPixel(*image, {128, 200});
    ASSERT_TRUE(centre);
    const auto got = centre->resolved(vorn::ui::UserInterfaceStyle::Light);
    EXPECT_NEAR(got.r, expected.r * expected.a, 0.02);
    EXPECT_NEAR(got.a, expected.a, 0.02);
}

TEST_F(Monograms, RenderedImagesAreKeptPerDiameterAndKind) {
    auto& images = DVYImageCache::sharedInstance();
    auto contact = vorn::contacts::Contact::make();
    auto drawn = DVYMonogrammerSupport::monogramWithStyle(0, 76)->avatarImageForContact(*contact);
    images.cacheImage(drawn, contact, 0, 1);
    EXPECT_FALSE(images.imageForContact(contact, 0)) << "diameter 0 stores nothing";
    images.cacheImage(drawn, contact, 76, 1);
    EXPECT_TRUE(images.imageForContact(contact, 76));
    EXPECT_FALSE(images.imageForContact(contact, 45));
    contact->setImageData(png(10, 10));
    EXPECT_FALSE(images.imageForContact(contact, 76)) << "with a photo, the photo kind is asked";
    images.clearAllCaches();
    contact->setImageData(std::nullopt);
    EXPECT_FALSE(images.imageForContact(contact, 76));

    auto glyph = *DVYImageAssets::imageNamed("Chevron");
    auto red = images.tintedImageFromImage(glyph, vorn::ui::Color::rgb(1, 0, 0));
    EXPECT_EQ(images.tintedImageFromImage(glyph, vorn::ui::Color::rgb(1, 0, 0)).qimage().cacheKey(), red.qimage().cacheKey());
    EXPECT_FALSE(DVYImageAssets::imageNamed("Nonesuch"));
}

// The records drawn by the renderers at three diameters: a student with a
// photo, one with initials only, the class group and the guest.
TEST_F(Monograms, TheRecordsDrawnAtThreeDiameters) {
    auto& contacts = DVYContactCache::sharedInstance();
    auto withPhoto = LYUser::make();
    withPhoto->setUsername("ada@school.example");
    withPhoto->setGivenName("Ada");
    withPhoto->setFamilyName("Lovelace");
    withPhoto->setPhoto(png(120, 90, QColor(230, 150, 60)));
    auto initialsOnly = LYUser::make();
    initialsOnly->setUsername("alan@school.example");
    initialsOnly->setGivenName("Alan");
    initialsOnly->setFamilyName("Turing");
    const std::vector<std::shared_ptr<vorn::contacts::Contact>> records = {
        contacts.contactForUser(*withPhoto, false), contacts.contactForUser(*initialsOnly, false), contacts.contactWithGroupImage(),
        contacts.contactWithGuestImage()};
    settle();
    ASSERT_TRUE(records[0]->imageData());
    EXPECT_FALSE(records[1]->imageData());
    auto sheet = std::make_shared<vorn::ui::View>();
    sheet->setFrame(vorn::ui::Rect(0, 0, 4 * 270, 270 + 90 + 60));
    sheet->setBackgroundColor(vorn::ui::Color::rgb(0.10, 0.13, 0.22));
    const double diameters[] = {256, 76, 45};
    for (std::size_t i = 0; i < records.size(); ++i) {
        double y = 5;
        for (double d : diameters) {
            auto renderer = DVYMonogrammerSupport::monogramWithStyle(0, d);
            ASSERT_TRUE(renderer);
            auto view = std::make_shared<vorn::ui::ImageView>(renderer->avatarImageForContact(*records[i]));
            view->setFrame(vorn::ui::Rect(i * 270 + (270 - d) / 2, y, d, d));
            sheet->addSubview(view);
            y += d + 10;
        }
    }
    EXPECT_FALSE(ui.snapshot(*sheet, "avatars-photo-initials-group-guest").empty());
}

class Avatars : public Monograms {
protected:
    std::shared_ptr<vorn::contacts::Contact> person(const std::string& given, const std::string& family) {
        auto contact = vorn::contacts::Contact::make();
        contact->setGivenName(given);
        contact->setFamilyName(family);
        return contact;
    }
    void render(DVYUserAvatarViewWithPQMonogrammer& avatar) {
        avatar.operationQueue().waitUntilAllOperationsAreFinished(10);
        loop.runUntilIdle();
    }
};

TEST_F(Avatars, TheKindFollowsTheLocale) {
    const std::pair<const char*, bool> cases[] = {{"zh_Hant_TW", true}, {"ja", true}, {"ko_KR", true}, {"zh_Hant_CA", false},
                                                  {"zh_TW", false}, {"en_US", false}, {"ar", false}};
    for (auto [locale, cjk] : cases) EXPECT_EQ(DVYUserAvatarView::isCJKLocale(locale), cjk) << locale;
    EXPECT_TRUE(std::dynamic_pointer_cast<DVYUserAvatarViewWithPQAvatarView>(DVYUserAvatarView::avatarViewWithFrame({0, 0, 76, 76}, 1)));
    EXPECT_TRUE(std::dynamic_pointer_cast<DVYUserAvatarViewWithPQMonogrammer>(DVYUserAvatarView::avatarViewWithFrame({0, 0, 76, 76}, 0)));
    EXPECT_FALSE(DVYUserAvatarView::avatarViewWithFrame({0, 0, 76, 76}, 2));
}

TEST_F(Avatars, TheSilhouetteShowsUntilTheRenderingArrivesAndACachedImageRendersNothing) {
    auto avatar = DVYUserAvatarViewWithPQMonogrammer::make({0, 0, 76, 76});
    auto ada = person("Ada", "Lovelace");
    avatar->setContacts({ada});
    EXPECT_FALSE(avatar->imageView()->image()) << "no diameter yet: nothing drawn";
    EXPECT_EQ(avatar->sizeThatFits({500, 500}).width, 0);
    avatar->setMonogramDiameter(76);
    ASSERT_TRUE(avatar->imageView()->image());
    const auto silhouette = avatar->imageView()->image()->qimage().cacheKey();
    render(*avatar);
    EXPECT_NE(avatar->imageView()->image()->qimage().cacheKey(), silhouette) << "the initials replaced it";
    auto cached = DVYImageCache::sharedInstance().imageForContact(ada, 76);
    ASSERT_TRUE(cached);

    auto second = DVYUserAvatarViewWithPQMonogrammer::make({0, 0, 76, 76});
    second->setMonogramDiameter(76);
    second->setContacts({ada});
    EXPECT_EQ(second->imageView()->image()->qimage().cacheKey(), cached->qimage().cacheKey()) << "shown at once";
    EXPECT_EQ(second->operationQueue().operationCount(), 0u) << "nothing rendered";
}

// A grid cell reused for another student: the first student's rendering, still under way,
// never replaces the second's picture.
TEST_F(Avatars, AReusedAvatarNeverShowsTheLateRenderingOfItsPreviousContact) {
    auto ada = person("Ada", "Lovelace"), ben = person("Ben", "Okafor");
    auto warm = DVYUserAvatarViewWithPQMonogrammer::make({0, 0, 76, 76});
    warm->setMonogramDiameter(76);
    warm->setContacts({ben});
    render(*warm);
    auto bens = DVYImageCache::sharedInstance().imageForContact(ben, 76);
    ASSERT_TRUE(bens);

    auto avatar = DVYUserAvatarViewWithPQMonogrammer::make({0, 0, 76, 76});
    avatar->setMonogramDiameter(76);
    avatar->setContacts({ada});  // rendering
    avatar->setContacts({ben});  // cached: shown at once
    render(*avatar);
    EXPECT_EQ(avatar->imageView()->image()->qimage().cacheKey(), bens->qimage().cacheKey());
}

TEST_F(Avatars, ARenderingWithAZeroComponentAtTheTestPixelIsDistorted) {
    vorn::ui::ImageContext context({76, 76});
    context.fill(vorn::ui::Color::rgb(0.2, 0.3, 0.0, 1.0), context.bounds());
    EXPECT_TRUE(DVYUserAvatarViewWithPQMonogrammer::isDistortedImage(context.makeImage(), 76));
    vorn::ui::ImageContext fine({76, 76});
    fine.fill(vorn::ui::Color::rgb(0.2, 0.3, 0.1, 1.0), fine.bounds());
    EXPECT_FALSE(DVYUserAvatarViewWithPQMonogrammer::isDistortedImage(fine.makeImage(), 76));
    EXPECT_FALSE(DVYUserAvatarViewWithPQMonogrammer::isDistortedImage(vorn::ui::ImageContext({10, 10}).makeImage(), 76))
        << "no pixel there: not distorted";
}

TEST_F(Avatars, APlatformAvatarKeepsItsContactsWhenGivenNone) {
    auto avatar = DVYUserAvatarViewWithPQAvatarView::make({0, 0, 76, 76});
    auto ada = person("Ada", "Lovelace");
    avatar->setContacts({ada});
    EXPECT_EQ(avatar->avatarViewController()->contacts().size(), 1u);
    avatar->setContacts({});
    EXPECT_EQ(avatar->avatarViewController()->contacts().size(), 1u);
    avatar->setImageViewAlpha(0.5);
    EXPECT_EQ(avatar->avatarViewController()->view()->alpha(), 0.5);
}

// Photo, initials, a group and the CJK kind at 45, 76 and 256 points.
TEST_F(Avatars, AvatarsAtThreeSizes) {
    auto withPhoto = person("Ada", "Lovelace");
    withPhoto->setImageData(png(160, 120, QColor(230, 150, 60)));
    auto initials = person("Alan", "Turing");
    auto han = person("小明", "王");
    auto sheet = std::make_shared<vorn::ui::View>();
    sheet->setFrame(vorn::ui::Rect(0, 0, 4 * 270, 270 + 90 + 60));
    sheet->setBackgroundColor(vorn::ui::Color::rgb(0.10, 0.13, 0.22));
    const std::vector<std::vector<std::shared_ptr<vorn::contacts::Contact>>> columns = {{withPhoto}, {initials}, {initials, withPhoto}, {han}};
    std::vector<std::shared_ptr<DVYUserAvatarView>> avatars;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        double y = 5;
        for (double d : {256.0, 76.0, 45.0}) {
            auto avatar = DVYUserAvatarView::avatarViewWithFrame(vorn::ui::Rect(i * 270 + (270 - d) / 2, y, d, d), i == 3 ? 1 : 0);
            sheet->addSubview(avatar);
            avatar->setMonogramDiameter(d);
            avatar->setContacts(columns[i]);
            avatars.push_back(avatar);
            y += d + 10;
        }
    }
    for (auto& avatar : avatars)
        if (auto monogrammer = std::dynamic_pointer_cast<DVYUserAvatarViewWithPQMonogrammer>(avatar)) render(*monogrammer);
    for (auto& avatar : avatars) avatar->layoutSubviews();
    EXPECT_FALSE(ui.snapshot(*sheet, "avatars-photo-monogram-group-cjk").empty());
}

}  // namespace
