// The parts of a person's name, with their phonetic readings.
#pragma once

#include <string>

namespace vorn::contacts {

struct PersonNameComponents {
    std::string namePrefix;
    std::string givenName;
    std::string middleName;
    std::string familyName;
    std::string nameSuffix;
    std::string nickname;
    std::string phoneticGivenName;
    std::string phoneticFamilyName;

    bool isEmpty() const {
        return namePrefix.empty() && givenName.empty() && middleName.empty() && familyName.empty() &&
               nameSuffix.empty() && nickname.empty() && phoneticGivenName.empty() && phoneticFamilyName.empty();
    }
    friend bool operator==(const PersonNameComponents&, const PersonNameComponents&) = default;
};

}  // namespace vorn::contacts
