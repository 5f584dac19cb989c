#include "OrvelleKit/OVKUser.h"

#include "OrvelleKit/OVKConstants.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/VornRoot.h"

#include <mutex>
#include <vector>

// One table for the reader, the writer and the archive, so they cannot drift apart.
struct OVKUserFields {
    struct StringField {
        const char* adHocKey;    // written and read
        const char* managedKey;  // read only; nullptr when the managed family has none
        std::string OVKUser::*member;
    };
    static const std::vector<StringField>& strings() {
        static const std::vector<StringField> fields = {
            {kOVKAdHocConfigurationStudentIdentifierKey, kOVKEDUUserIdentifierKey, &OVKUser::userIdentifier_},
            {kOVKAdHocConfigurationStudentDisplayNameKey, kOVKEDUUserNameKey, &OVKUser::displayName_},
            {kOVKAdHocConfigurationStudentGivenNameKey, kOVKEDUUserGivenNameKey, &OVKUser::givenName_},
            {kOVKAdHocConfigurationStudentFamilyNameKey, kOVKEDUUserFamilyNameKey, &OVKUser::familyName_},
            {kOVKAdHocConfigurationStudentPhoneticGivenNameKey, kOVKEDUUserPhoneticGivenNameKey, &OVKUser::phoneticGivenName_},
            {kOVKAdHocConfigurationStudentPhoneticFamilyNameKey, kOVKEDUUserPhoneticFamilyNameKey,
             &OVKUser::phoneticFamilyName_},
            {kOVKAdHocConfigurationStudentImageURLKey, kOVKEDUUserImageURLKey, &OVKUser::imageURL_},
            {kOVKAdHocConfigurationStudentImageIdentifierKey, nullptr, &OVKUser::imageIdentifier_},
            {kOVKUserSourceKey, nullptr, &OVKUser::userSource_},
            {kOVKUserQuorvinIDKey, kOVKEDUUserQuorvinIDKey, &OVKUser::quorvinID_},
            {kOVKUserFullScreenImageURLKey, kOVKEDUUserFullScreenImageURLKey, &OVKUser::fullScreenImageURL_},
        };
        return fields;
    }
};

namespace {

std::mutex& meCardMutex() {
    static std::mutex mutex;
    return mutex;
}

OVKUser::MeCardProvider& meCardProvider() {
    static OVKUser::MeCardProvider provider;
    return provider;
}

std::optional<vorn::Dictionary> meCardFromFile() {
    auto path = vorn::VornRoot::systemPath("/Library/OrvelleKit/MeCard.plist");
    if (!path || !vorn::fileExists(*path)) return std::nullopt;
    auto value = vorn::readPropertyListFile(*path);
    if (!value || !value->asDictionary()) return std::nullopt;
    return *value->asDictionary();
}

// Absent (or null) leaves out alone; another type than string refuses the dictionary.
bool readString(const vorn::Dictionary& d, const char* key, std::string& out) {
    const vorn::Value* v = d.find(key);
    if (!v || v->isNull()) return true;
    if (!v->isString()) return false;
    out = *v->asString();
    return true;
}

}  // namespace

std::optional<OVKUser> OVKUser::initWithDictionary(const vorn::Dictionary& dictionary) {
    OVKUser user;
    for (const auto& field : OVKUserFields::strings()) {
        // The managed key first, so the ad-hoc key wins when both are there.
        if (field.managedKey && !readString(dictionary, field.managedKey, user.*field.member)) return std::nullopt;
        if (!readString(dictionary, field.adHocKey, user.*field.member)) return std::nullopt;
    }
    if (const vorn::Value* image = dictionary.find(kOVKAdHocConfigurationStudentImageDataKey); image && !image->isNull()) {
        if (!image->isData()) return std::nullopt;
        user.userImageData_ = *image->asData();
    }
    if (const vorn::Value* role = dictionary.find(kOVKUserRoleKey); role && !role->isNull()) {
        if (!role->isInteger() || role->integerValue() < 0) return std::nullopt;
        user.role_ = std::uint64_t(role->integerValue());
    }
    if (const vorn::Value* meCard = dictionary.find(kOVKUserUseMeCardIfAvailableKey); meCard && !meCard->isNull()) {
        if (!meCard->isNumber()) return std::nullopt;
        user.shouldUseMeCardIfAvailable_ = meCard->boolValue();
    }
    return user;
}

vorn::Dictionary OVKUser::dictionaryValue() const {
    vorn::Dictionary d;
    for (const auto& field : OVKUserFields::strings()) {
        const std::string& value = this->*field.member;
        if (!value.empty()) d.set(field.adHocKey, value);
    }
    if (userImageData_) d.set(kOVKAdHocConfigurationStudentImageDataKey, *userImageData_);
    if (role_ != OVKUserRoleUnknown) d.set(kOVKUserRoleKey, role_);
    if (shouldUseMeCardIfAvailable_) d.set(kOVKUserUseMeCardIfAvailableKey, true);
    return d;
}

void OVKUser::encodeWithCoder(vorn::KeyedArchiver& coder) const {
    coder.encodeValue("dictionaryValue", vorn::Value(dictionaryValue()));
}

std::shared_ptr<OVKUser> OVKUser::makeWithCoder(vorn::KeyedUnarchiver& coder) {
    auto dictionary = coder.decodeDictionary("dictionaryValue");
    if (!dictionary) return nullptr;
    auto user = initWithDictionary(*dictionary);
    if (!user) return nullptr;
    return std::make_shared<OVKUser>(std::move(*user));
}

void OVKUser::setMeCardProvider(MeCardProvider provider) {
    std::lock_guard lock(meCardMutex());
    meCardProvider() = std::move(provider);
}

std::optional<OVKUser> OVKUser::meCardUser() {
    MeCardProvider provider;
    {
        std::lock_guard lock(meCardMutex());
        provider = meCardProvider();
    }
    auto card = provider ? provider() : meCardFromFile();
    if (!card) return std::nullopt;
    auto user = initWithDictionary(*card);
    if (user) user->shouldUseMeCardIfAvailable_ = true;
    return user;
}

std::optional<OVKUser> OVKUser::customUserFromMeCardUser(const OVKUser& user) {
    OVKUser custom = user;
    custom.shouldUseMeCardIfAvailable_ = false;
    custom.userSource_ = kOVKAdHocConfigurationStudentSourceCustom;
    return custom;
}

std::string OVKUser::description() const {
    return "<OVKUser { userIdentifier = " + userIdentifier_ + ", displayName = " + displayName_ +
           ", role = " + std::to_string(role_) + (userImageData_ ? ", image" : "") + " }>";
}
