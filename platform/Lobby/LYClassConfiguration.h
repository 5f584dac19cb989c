// The class configuration of a shared device, read from the managed
// configuration pupild hands out: groups become classes (identified by their
// beacon number), members their students, leaders their instructors, and a
// user's kOVKEDUUserQuorvinIDKey its user name. The configuration's students
// are the members of classes and every user no group lists (the auxiliary
// users pupild adds for assigned students; a roster without classes), so a
// configuration may hold students and no classes. Optional keys of ours give
// the school name (LYSchoolNameKey) and a class's group (LYClassGroupNameKey).
//
//   auto configuration = LYClassConfiguration::make(dictionary);
//   if (auto c = configuration->classInfoForClassID("1"))
//       auto student = configuration->studentForStudentIdentifier("s1", *c);
//   auto bytes = configuration->archivedData();               // a secure keyed archive, one root object
//   auto back = LYClassConfiguration::unarchive(bytes);       // nullptr for anything else
//
// Wrong-typed fields read as absent; a group without a beacon number, or a
// user without an identifier, is skipped. Immutable, so any thread may read it.
#pragma once

#include "Foundation/Coding.h"
#include "Foundation/Error.h"
#include "Foundation/Value.h"
#include "Lobby/LYClass.h"

#include <map>
#include <memory>
#include <span>
#include <string>

inline constexpr const char* LYSchoolNameKey = "LYSchoolNameKey";
inline constexpr const char* LYClassGroupNameKey = "LYClassGroupNameKey";

class LYClassConfiguration final : public vorn::Coding, public LYClassConfigurationProviding {
public:
    VORN_CODABLE(LYClassConfiguration)
    explicit LYClassConfiguration(vorn::Dictionary dictionary);
    static std::shared_ptr<LYClassConfiguration> make(vorn::Dictionary dictionary) {
        return std::make_shared<LYClassConfiguration>(std::move(dictionary));
    }
    // Secure decoding: only this class, else none.
    static std::shared_ptr<LYClassConfiguration> makeWithCoder(vorn::KeyedUnarchiver& coder);
    void encodeWithCoder(vorn::KeyedArchiver& coder) const override;

    vorn::Expected<vorn::Data> archivedData() const;
    static vorn::Expected<std::shared_ptr<LYClassConfiguration>> unarchive(std::span<const std::uint8_t> bytes);

    const vorn::Dictionary& dictionary() const { return dictionary_; }
    LYClassArray classes() const override { return classes_; }
    LYUserArray students() const override { return students_; }
    const LYUserArray& instructors() const { return instructors_; }
    std::string schoolName() const override { return schoolName_; }

    std::shared_ptr<const LYClass> classInfoForClassID(const std::string& classID) const;
    std::shared_ptr<LYUser> studentForStudentIdentifier(const std::string& identifier, const LYClass& inClass) const;
    std::shared_ptr<LYUser> studentForStudentIdentifier(const std::string& identifier) const;
    std::shared_ptr<LYUser> studentForUsername(const std::string& username) const;
    // Classes by their group name, in roster order; classes without a group are left out.
    std::map<std::string, LYClassArray> classesByClassGroupNameDictionary() const;

private:
    vorn::Dictionary dictionary_;
    LYClassArray classes_;
    LYUserArray students_;
    LYUserArray instructors_;
    std::string schoolName_;
    std::map<std::string, std::shared_ptr<const LYClass>, std::less<>> classByID_;
    std::map<std::string, std::shared_ptr<LYUser>, std::less<>> studentByIdentifier_;
    std::map<std::string, std::shared_ptr<LYUser>, std::less<>> studentByUsername_;
};
