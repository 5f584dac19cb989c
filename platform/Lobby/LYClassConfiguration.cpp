#include "Lobby/LYClassConfiguration.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "OrvelleKit/OVKConstants.h"

#include <set>

namespace {

std::shared_ptr<LYUser> userFromProfile(const vorn::Dictionary& d) {
    auto identifier = d.string(kOVKEDUUserIdentifierKey);
    if (!identifier || identifier->empty()) return nullptr;
    auto user = LYUser::make();
    user->setIdentifier(*identifier);
    user->setUsername(d.string(kOVKEDUUserQuorvinIDKey).value_or(""));
    user->setGivenName(d.string(kOVKEDUUserGivenNameKey).value_or(""));
    user->setFamilyName(d.string(kOVKEDUUserFamilyNameKey).value_or(""));
    std::string display = d.string(kOVKEDUUserNameKey).value_or("");
    if (display.empty()) display = LYUser::fullNameWithFamilyName(user->familyName(), user->givenName());
    user->setDisplayName(display);
    user->setMediumImageURL(d.string(kOVKEDUUserImageURLKey).value_or(""));
    user->setPasscodeType(d.integer(kOVKEDUUserPasscodeType));
    return user;
}

std::vector<std::string> stringsOf(const vorn::Dictionary& d, const char* key) {
    std::vector<std::string> out;
    if (const vorn::Array* items = d.array(key))
        for (const auto& item : *items)
            if (const std::string* s = item.asString()) out.push_back(*s);
    return out;
}

}  // namespace

LYClassConfiguration::LYClassConfiguration(vorn::Dictionary dictionary) : dictionary_(std::move(dictionary)) {
    schoolName_ = dictionary_.string(LYSchoolNameKey).value_or("");
    std::map<std::string, std::shared_ptr<LYUser>, std::less<>> users;
    std::vector<std::shared_ptr<LYUser>> usersInOrder;
    if (const vorn::Array* items = dictionary_.array(kOVKEDUUsersKey))
        for (const auto& item : *items)
            if (const vorn::Dictionary* d = item.asDictionary())
                if (auto user = userFromProfile(*d); user && !users.contains(user->identifier())) {
                    users.emplace(user->identifier(), user);
                    usersInOrder.push_back(user);
                }

    std::set<std::string> memberIDs, leaderIDs;
    auto resolve = [&users](const std::vector<std::string>& ids) {
        LYUserArray out;
        for (const auto& id : ids)
            if (auto it = users.find(id); it != users.end()) out.push_back(it->second);
        return out;
    };
    if (const vorn::Array* groups = dictionary_.array(kOVKEDUGroupsKey))
        for (const auto& item : *groups) {
            const vorn::Dictionary* g = item.asDictionary();
            if (!g) continue;
            const vorn::Value* beacon = g->find(kOVKEDUGroupBeaconIDKey);
            if (!beacon || !beacon->isInteger()) continue;
            std::string classID = std::to_string(beacon->integerValue());
            if (classByID_.contains(classID)) continue;
            auto members = stringsOf(*g, kOVKEDUGroupMemberIdentifiersKey);
            auto leaders = stringsOf(*g, kOVKEDUGroupLeaderIdentifiersKey);
            memberIDs.insert(members.begin(), members.end());
            leaderIDs.insert(leaders.begin(), leaders.end());
            auto c = std::make_shared<const LYClass>(resolve(members), resolve(leaders),
                                                     g->string(kOVKEDUGroupNameKey).value_or(""), classID,
                                                     g->string(LYClassGroupNameKey).value_or(""));
            classByID_.emplace(classID, c);
            classes_.push_back(std::move(c));
        }
    for (const auto& user : usersInOrder) {
        // A user no group lists (an auxiliary user the login window added, a roster without
        // classes) is a student too; a leader who belongs to no group as a member is not.
        const bool leads = leaderIDs.contains(user->identifier());
        if (memberIDs.contains(user->identifier()) || !leads) {
            students_.push_back(user);
            studentByIdentifier_.emplace(user->identifier(), user);
            if (!user->username().empty()) studentByUsername_.emplace(user->username(), user);
        }
        if (leads) instructors_.push_back(user);
    }
}

std::shared_ptr<LYClassConfiguration> LYClassConfiguration::makeWithCoder(vorn::KeyedUnarchiver& coder) {
    auto dictionary = coder.decodeDictionary("dictionary");
    if (!dictionary) {
        coder.failWithError(vorn::Error(vorn::kVornFoundationErrorDomain, vorn::kCoderValueNotFoundError));
        return nullptr;
    }
    return make(std::move(*dictionary));
}

void LYClassConfiguration::encodeWithCoder(vorn::KeyedArchiver& coder) const {
    coder.encodeValue("dictionary", vorn::Value(dictionary_));
}

vorn::Expected<vorn::Data> LYClassConfiguration::archivedData() const { return vorn::KeyedArchiver::archivedData(*this); }

vorn::Expected<std::shared_ptr<LYClassConfiguration>> LYClassConfiguration::unarchive(std::span<const std::uint8_t> bytes) {
    vorn::CodingClasses classes;
    classes.add<LYClassConfiguration>();
    return vorn::KeyedUnarchiver::unarchivedObject<LYClassConfiguration>(bytes, classes);
}

std::shared_ptr<const LYClass> LYClassConfiguration::classInfoForClassID(const std::string& classID) const {
    auto it = classByID_.find(classID);
    return it == classByID_.end() ? nullptr : it->second;
}

std::shared_ptr<LYUser> LYClassConfiguration::studentForStudentIdentifier(const std::string& identifier,
                                                                          const LYClass& inClass) const {
    for (const auto& student : inClass.students())
        if (student->identifier() == identifier) return student;
    return nullptr;
}

std::shared_ptr<LYUser> LYClassConfiguration::studentForStudentIdentifier(const std::string& identifier) const {
    auto it = studentByIdentifier_.find(identifier);
    return it == studentByIdentifier_.end() ? nullptr : it->second;
}

std::shared_ptr<LYUser> LYClassConfiguration::studentForUsername(const std::string& username) const {
    auto it = studentByUsername_.find(username);
    return it == studentByUsername_.end() ? nullptr : it->second;
}

std::map<std::string, LYClassArray> LYClassConfiguration::classesByClassGroupNameDictionary() const {
    std::map<std::string, LYClassArray> out;
    for (const auto& c : classes_)
        if (!c->classGroupName().empty()) out[c->classGroupName()].push_back(c);
    return out;
}
