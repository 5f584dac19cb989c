#include "OrvelleKit/OVKApplicationInfo.h"

vorn::Dictionary OVKApplicationInfo::dictionaryRepresentation() const {
    return {{"bundleIdentifier", bundleIdentifier_}, {"shortVersionString", shortVersionString_}};
}

std::vector<std::string> OVKApplicationInfo::bundleIdentifiersFromDictionaryRepresentations(const vorn::Array& list) {
    std::vector<std::string> identifiers;
    for (const auto& item : list)
        if (const auto* d = item.asDictionary())
            if (auto identifier = d->string("bundleIdentifier")) identifiers.push_back(*identifier);
    return identifiers;
}
