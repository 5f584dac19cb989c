// One file a teacher sends: its bytes and the name it should have.
#pragma once

#include "OrvelleKit/OVKCodingFields.h"

#include <optional>
#include <string>

class OVKFileItem : public vorn::Coding {
public:
    OVK_CODING_FIELDS(OVKFileItem,
        (std::optional<vorn::Data>, fileData, setFileData),
        (std::optional<std::string>, fileName, setFileName))
};
