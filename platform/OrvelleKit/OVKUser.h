// A person of a course: the student (a course's group user) or an instructor.
// Its dictionary form uses the ad-hoc configuration's student keys
// (kOVKAdHocConfigurationStudent...Key); initWithDictionary also reads the
// managed profile's user keys (kOVKEDUUser...Key), the ad-hoc key winning when
// both are present.
//
//   auto user = OVKUser::initWithDictionary(profileUser);   // nullopt when a field has the wrong type
//   user->setDisplayName("Ada Lovelace");
//   store(user->dictionaryValue());
//   auto card = OVKUser::meCardUser();                        // the device owner's card, or nullopt
//
// A plain value; archives (secure coding) as an OVKUser object.
#pragma once

#include "Foundation/Coding.h"
#include "Foundation/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

// Dictionary keys of the fields the ad-hoc family has no key for.
inline constexpr const char* kOVKUserRoleKey = "kOVKUserRoleKey";
inline constexpr const char* kOVKUserUseMeCardIfAvailableKey = "kOVKUserUseMeCardIfAvailableKey";
inline constexpr const char* kOVKUserSourceKey = "kOVKUserSourceKey";
inline constexpr const char* kOVKUserQuorvinIDKey = "kOVKUserQuorvinIDKey";
inline constexpr const char* kOVKUserFullScreenImageURLKey = "kOVKUserFullScreenImageURLKey";

enum OVKUserRole : std::uint64_t { OVKUserRoleUnknown = 0, OVKUserRoleStudent = 1, OVKUserRoleInstructor = 2 };

class OVKUser : public vorn::Coding {
public:
    VORN_CODABLE(OVKUser)

    OVKUser() = default;
    static std::optional<OVKUser> initWithDictionary(const vorn::Dictionary& dictionary);
    static std::shared_ptr<OVKUser> makeWithCoder(vorn::KeyedUnarchiver& coder);
    vorn::Dictionary dictionaryValue() const;

    // The user made from the device owner's contact card, from the provider
    // (by default <root>/system/Library/OrvelleKit/MeCard.plist, a user dictionary).
    static std::optional<OVKUser> meCardUser();
    using MeCardProvider = std::function<std::optional<vorn::Dictionary>()>;
    static void setMeCardProvider(MeCardProvider provider);  // empty: back to the file
    // A copy that no longer follows the contact card.
    static std::optional<OVKUser> customUserFromMeCardUser(const OVKUser& user);
    bool isMeCardUser() const { return shouldUseMeCardIfAvailable_; }
    // Enough to be shown to a teacher: a display, given or family name.
    bool isValid() const { return !displayName_.empty() || !givenName_.empty() || !familyName_.empty(); }

    const std::string& userIdentifier() const { return userIdentifier_; }
    void setUserIdentifier(std::string v) { userIdentifier_ = std::move(v); }
    const std::string& displayName() const { return displayName_; }
    void setDisplayName(std::string v) { displayName_ = std::move(v); }
    const std::string& givenName() const { return givenName_; }
    void setGivenName(std::string v) { givenName_ = std::move(v); }
    const std::string& familyName() const { return familyName_; }
    void setFamilyName(std::string v) { familyName_ = std::move(v); }
    const std::string& phoneticGivenName() const { return phoneticGivenName_; }
    void setPhoneticGivenName(std::string v) { phoneticGivenName_ = std::move(v); }
    const std::string& phoneticFamilyName() const { return phoneticFamilyName_; }
    void setPhoneticFamilyName(std::string v) { phoneticFamilyName_ = std::move(v); }
    const std::string& userSource() const { return userSource_; }
    void setUserSource(std::string v) { userSource_ = std::move(v); }
    const std::string& quorvinID() const { return quorvinID_; }
    void setQuorvinID(std::string v) { quorvinID_ = std::move(v); }
    const std::string& imageIdentifier() const { return imageIdentifier_; }
    void setImageIdentifier(std::string v) { imageIdentifier_ = std::move(v); }
    const std::string& imageURL() const { return imageURL_; }
    void setImageURL(std::string v) { imageURL_ = std::move(v); }
    const std::string& fullScreenImageURL() const { return fullScreenImageURL_; }
    void setFullScreenImageURL(std::string v) { fullScreenImageURL_ = std::move(v); }
    const std::optional<vorn::Data>& userImageData() const { return userImageData_; }
    void setUserImageData(std::optional<vorn::Data> v) { userImageData_ = std::move(v); }
    std::uint64_t role() const { return role_; }
    void setRole(std::uint64_t v) { role_ = v; }
    bool shouldUseMeCardIfAvailable() const { return shouldUseMeCardIfAvailable_; }
    void setUseMeCardIfAvailable(bool v) { shouldUseMeCardIfAvailable_ = v; }

    // "<OVKUser { userIdentifier = …, displayName = …, role = … }>" (no image bytes).
    std::string description() const;
    void encodeWithCoder(vorn::KeyedArchiver& coder) const override;
    friend bool operator==(const OVKUser& a, const OVKUser& b);

private:
    friend struct OVKUserFields;
    auto tie() const {
        return std::tie(userIdentifier_, displayName_, givenName_, familyName_, phoneticGivenName_, phoneticFamilyName_,
                        userSource_, quorvinID_, imageIdentifier_, imageURL_, fullScreenImageURL_, userImageData_, role_,
                        shouldUseMeCardIfAvailable_);
    }
    std::string userIdentifier_;
    std::string displayName_;
    std::string givenName_;
    std::string familyName_;
    std::string phoneticGivenName_;
    std::string phoneticFamilyName_;
    std::string userSource_;
    std::string quorvinID_;
    std::string imageIdentifier_;
    std::string imageURL_;
    std::string fullScreenImageURL_;
    std::optional<vorn::Data> userImageData_;
    std::uint64_t role_ = OVKUserRoleUnknown;
    bool shouldUseMeCardIfAvailable_ = false;
};

inline bool operator==(const OVKUser& a, const OVKUser& b) { return a.tie() == b.tie(); }
