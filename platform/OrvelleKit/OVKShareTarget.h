// Someone a student can share with, as the student's share sheet shows it.
#pragma once

#include "OrvelleKit/OVKConstants.h"

#include "Foundation/Value.h"

#include <optional>
#include <string>

struct OVKShareTarget {
    std::string courseIdentifier;  // the group identifier's string value
    std::string type;              // "instructor"
    std::string identifier;        // the instructor's session identifier's string value
    std::string displayName;
    std::string secondaryName;
    std::optional<vorn::Data> iconImageData;
    bool group = false;
    bool course = false;
    bool instructor = false;
    bool supportsFileURLs = false;

    vorn::Dictionary dictionaryRepresentation() const {
        vorn::Dictionary d{{"courseIdentifier", courseIdentifier}, {"type", type}, {"identifier", identifier},
                           {"displayName", displayName}, {"secondaryName", secondaryName}, {"group", group},
                           {"course", course}, {"instructor", instructor}, {"supportsFileURLs", supportsFileURLs}};
        if (iconImageData) d.set("iconImageData", *iconImageData);
        return d;
    }
};

