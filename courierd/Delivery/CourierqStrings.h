// The localized texts the delivery queue uses, with their default English texts.
#pragma once

#include <string>

class CourierqStrings {
public:
    static std::string localized(const std::string& key);
    // Fills the first "%@" of a localized format.
    static std::string format(const std::string& key, const std::string& value);
};
