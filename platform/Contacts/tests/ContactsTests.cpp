#include "Contacts/Contact.h"
#include "Contacts/ContactAvatarViewController.h"
#include "Contacts/ContactMonogrammer.h"
#include "Contacts/PersonNameFormatter.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vorn;
using namespace vorn::contacts;

namespace {

struct ContactsTest : ::testing::Test {
    TestRunLoop loop;
    ui::UITestEnvironment ui{loop};
    std::string root;
    void SetUp() override {
        char pattern[] = "/tmp/contacts-test.XXXXXX";
        root = ::mkdtemp(pattern);
        VornRoot::setPath(root);
    }
    void TearDown() override {
        VornRoot::setPath("");
        (void)removeItem(root);
    }
    void setOverride(std::int64_t order) {
        auto defaults = UserDefaults::makeForSystem(kContactsPreferencesDomain);
        ASSERT_TRUE(defaults);
        ASSERT_TRUE((*defaults)->setObject(Value(order), kPersonNameOrderPreferenceKey));
    }
};

PersonNameComponents names(std::string given, std::string family) {
    PersonNameComponents c;
    c.givenName = std::move(given);
    c.familyName = std::move(family);
    return c;
}

QRgb pixel(const ui::Image& image, int x, int y) { return image.qimage().pixel(x, y); }

}  // namespace

TEST_F(ContactsTest, LongStyle_FollowsLocaleScriptAndUserOverride) {
    struct Case {
        PersonNameComponents names;
        const char* locale;
        std::int64_t override;
        const char* text;
        PersonNameOrder order;
    } cases[] = {
        {names("Ada", "Lovelace"), "en_GB", 0, "Ada Lovelace", PersonNameOrder::GivenNameFirst},
        {names("Ada", "Lovelace"), "hu_HU", 0, "Lovelace Ada", PersonNameOrder::FamilyNameFirst},
        {names("Ada", "Lovelace"), "ja_JP", 1, "Ada Lovelace", PersonNameOrder::GivenNameFirst},
        {names("Ada", "Lovelace"), "en_US", 2, "Lovelace Ada", PersonNameOrder::FamilyNameFirst},
        {names("太郎", "山田"), "en_US", 0, "山田太郎", PersonNameOrder::FamilyNameFirst},
        {names("", "Lovelace"), "en_US", 0, "Lovelace", PersonNameOrder::GivenNameFirst},
        {names("", ""), "en_US", 0, "", PersonNameOrder::GivenNameFirst},
    };
    for (const auto& c : cases) {
        setOverride(c.override);
        EXPECT_EQ(PersonNameFormatter::localizedString(c.names, PersonNameStyle::Long, c.locale), c.text) << c.text;
        EXPECT_EQ(PersonNameFormatter::nameOrderForComponents(c.names, true, c.locale), c.order) << c.text;
    }
    // Without overrides the locale decides.
    setOverride(2);
    EXPECT_EQ(PersonNameFormatter::nameOrderForComponents({}, false, "en_US"), PersonNameOrder::GivenNameFirst);
    EXPECT_EQ(PersonNameFormatter::nameOrderForComponents({}, false, "ko-KR"), PersonNameOrder::FamilyNameFirst);
}

TEST_F(ContactsTest, LongStyle_KeepsPrefixMiddleAndSuffix) {
    PersonNameComponents c = names("Ada", "Lovelace");
    c.namePrefix = "Dr.";
    c.middleName = "King";
    c.nameSuffix = "Jr.";
    c.phoneticGivenName = "ay-da";
    EXPECT_EQ(PersonNameFormatter::localizedString(c, PersonNameStyle::Long, "en_US"), "Dr. Ada King Lovelace Jr.");
    EXPECT_EQ(PersonNameFormatter::localizedString(c, PersonNameStyle::Abbreviated, "en_US"), "AL");
}

TEST_F(ContactsTest, ShorterFormsTellPeopleOfOneGivenNameApart) {
    struct Case {
        const char* given;
        const char* family;
        const char* locale;
        const char* style31;
        const char* shortName1;
    } cases[] = {
        {"Ada", "Lovelace", "en_US", "Ada L.", "Ada L."},
        {"émile", "zola", "fr_FR", "émile Z.", "émile Z."},
        {"Ferenc", "Puskás", "hu_HU", "Puskás F.", "Puskás F."},
        {"Ada", "", "en_US", "Ada", "Ada"},
        {"", "Curie", "en_US", "Curie", "Curie"},
        {"太郎", "山田", "ja_JP", "山田太郎", "太郎"},
    };
    for (const auto& c : cases) {
        const PersonNameComponents n = names(c.given, c.family);
        EXPECT_EQ(PersonNameFormatter::localizedString(n, PersonNameStyle::GivenNameWithFamilyInitial, c.locale), c.style31) << c.given;
        EXPECT_EQ(PersonNameFormatter::localizedShortName(n, PersonShortNameFormat::GivenNameWithFamilyInitial, c.locale), c.shortName1)
            << c.given;
        EXPECT_EQ(PersonNameFormatter::localizedShortName(n, PersonShortNameFormat::Default, c.locale),
                  PersonNameFormatter::localizedString(n, PersonNameStyle::Short, c.locale));
    }
}

TEST_F(ContactsTest, Initials_TableOfNames) {
    struct Case {
        const char* given;
        const char* family;
        const char* initials;
    } cases[] = {
        {"ada", "lovelace", "AL"}, {"Émile", "Zola", "ÉZ"}, {"", "Curie", "C"}, {"太郎", "山田", "山"},
        {"7even", "", ""},          {"", "", ""},           {"  ", " ", ""},
    };
    for (const auto& c : cases) {
        auto contact = Contact::make();
        contact->setGivenName(c.given);
        contact->setFamilyName(c.family);
        EXPECT_EQ(ContactMonogrammer::initialsForContact(*contact), c.initials) << c.given << "/" << c.family;
    }
}

TEST_F(ContactsTest, Contact_CopyKeepsIdentifierAndIsIndependent) {
    auto a = Contact::make(), b = Contact::make();
    EXPECT_NE(a->identifier(), b->identifier());
    a->setGivenName("Ada");
    auto copy = a->copy();
    copy->setGivenName("Grace");
    EXPECT_EQ(copy->identifier(), a->identifier());
    EXPECT_EQ(a->givenName(), "Ada");
    EXPECT_EQ(a->contactType(), ContactType::Person);
}

TEST_F(ContactsTest, Monogrammer_PhotoIsCircleAndBadDataFallsBackToInitials) {
    QImage red(300, 200, QImage::Format_ARGB32);
    red.fill(Qt::red);
    auto contact = Contact::make();
    contact->setGivenName("Ada");
    contact->setImageData(ui::Image(red).pngData());
    ContactMonogrammer monogrammer(ContactMonogramStyle::Default, 60);
    ui::Image photo = monogrammer.avatarImageForContact(*contact);
    EXPECT_EQ(photo.size().width, 60);
    EXPECT_EQ(qAlpha(pixel(photo, 0, 0)), 0);      // outside the circle
    EXPECT_EQ(pixel(photo, 30, 30), qRgb(255, 0, 0));

    contact->setImageData(Data{'n', 'o', 't'});
    EXPECT_FALSE(monogrammer.photoForContact(*contact));
    ui::Image monogram = monogrammer.avatarImageForContact(*contact);
    EXPECT_EQ(monogram.qimage(), monogrammer.monogramForContact(*contact).qimage());
    EXPECT_NE(pixel(monogram, 30, 5), qRgb(255, 0, 0));
}

TEST_F(ContactsTest, Monogrammer_NoLettersDrawsSilhouetteAndStylesDiffer) {
    auto nameless = Contact::make();
    ContactMonogrammer plain(ContactMonogramStyle::Default, 45), dark(ContactMonogramStyle::Dark, 45);
    EXPECT_EQ(plain.monogramForContact(*nameless).qimage(), plain.silhouetteMonogram().qimage());
    EXPECT_NE(plain.silhouetteMonogram().qimage(), dark.silhouetteMonogram().qimage());
}

TEST_F(ContactsTest, AvatarView_DrawsFirstContactAtItsSize) {
    auto avatar = std::make_shared<ContactAvatarViewController>();
    auto contact = Contact::make();
    contact->setGivenName("Ada");
    contact->setFamilyName("Lovelace");
    avatar->setContacts({contact->copy()});
    EXPECT_FALSE(avatar->avatarView()->renderedImage());   // no size yet
    avatar->view()->setFrame(ui::Rect(0, 0, 80, 60));
    auto image = avatar->avatarView()->renderedImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size().width, 60);
    EXPECT_EQ(image->qimage(), ContactMonogrammer(ContactMonogramStyle::Default, 60).monogramForContact(*contact).qimage());
    ui.snapshot(*avatar->view(), "monogram");
}
