#include "Mail/PVError.h"

namespace vorn {

Error PVError::make(std::string domain, std::int64_t code, const std::string& description, const std::string& title,
                    Dictionary userInfo) {
    if (!description.empty()) userInfo.set(kLocalizedDescriptionKey, description);
    if (!title.empty()) userInfo.set(PVErrorTitleKey, title);
    return Error(std::move(domain), code, std::move(userInfo));
}

}  // namespace vorn
