#include "PUPAskOperation_Vorn.h"

#include "PUPAskAlertTextProvider_Vorn.h"

#include "OrvelleKit/OVKHelpers.h"
#include "SystemAlerts/SystemAlertService.h"

namespace {
vorn::Dictionary stayingAcrossLockAndUnlock() {
    return {{vorn::kSystemAlertTopMostKey, true},
            {vorn::kSystemAlertDismissOnLockKey, false},
            {vorn::kSystemAlertDontDismissOnUnlockKey, true}};
}
}  // namespace

vorn::Dictionary PUPAskOperation_Vorn::joinClassPromptOptions() const {
    const auto& record = context()->enrollmentRecord();
    // The course name comes from the teacher's side: it is only ever the format's argument.
    vorn::Dictionary options = stayingAcrossLockAndUnlock();
    options.set(vorn::kSystemAlertHeaderKey, PUPAskAlertTextProvider_Vorn::localizedFormat("Join %@?", record ? record->groupName() : ""));
    options.set(vorn::kSystemAlertDefaultButtonKey, OVKLocalizedString("Join"));
    options.set(vorn::kSystemAlertAlternateButtonKey, OVKLocalizedString("Not Now"));
    return options;
}

std::uint64_t PUPAskOperation_Vorn::joinClassPromptFlags() const { return vorn::kSystemAlertPlainAlertLevel; }

bool PUPAskOperation_Vorn::handleJoinClassPromptResponse(std::uint64_t response) {
    switch (response) {
    case vorn::kSystemAlertDefaultResponse: acceptJoinPrompt(); return true;
    case vorn::kSystemAlertAlternateResponse: denyJoinPrompt(); return true;
    default: return false;
    }
}

vorn::Dictionary PUPAskOperation_Vorn::askPermissionPromptOptions() const {
    vorn::Dictionary options = stayingAcrossLockAndUnlock();
    options.set(vorn::kSystemAlertDefaultButtonKey, OVKLocalizedString("Deny"));
    options.set(vorn::kSystemAlertAlternateButtonKey, OVKLocalizedString("Allow"));
    options.set(vorn::kSystemAlertOtherButtonKey, OVKLocalizedString("Always Allow"));
    return options;
}

std::uint64_t PUPAskOperation_Vorn::askPermissionPromptFlags() const { return vorn::kSystemAlertPlainAlertLevel; }

bool PUPAskOperation_Vorn::handleAskPermissionPromptResponse(std::uint64_t response) {
    switch (response) {
    case vorn::kSystemAlertDefaultResponse: denyPermissionPrompt(); return true;
    case vorn::kSystemAlertAlternateResponse: acceptPermissionPrompt(); return true;
    case vorn::kSystemAlertOtherResponse: alwaysAllowPermissionPrompt(); return true;
    default: return false;
    }
}
