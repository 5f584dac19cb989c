#include "OrvelleSettingsViewController.h"

#include "PUPSettingsLog.h"

#include "Foundation/Assert.h"
#include "Foundation/NotificationCenter.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKFetchConfigurationTypeRequest.h"
#include "OrvelleKit/OVKFetchConfigurationTypeResultObject.h"
#include "OrvelleKit/OVKHelpers.h"
#include "OrvelleSettingsStoredPermissions.h"
#include "PUPExpiredCoursesAlert.h"
#include "PUPLocalizedText.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDQueueFunctions.h"
#include "Settings/SHClassRegistry.h"
#include "UI/AlertController.h"
#include "UI/DelayedPerform.h"

using namespace vorn::ui;

namespace {

constexpr const char* kFetchPermissionsPerform = "fetchCoursePermissions";
constexpr const char* kPresentWhenFreePerform = "presentWhenNothingIsPresented";
constexpr double kPresentWhenFreeInterval = 0.1;
constexpr double kPermissionRefetchDelay = 1.0;

const char* const kRemovedKeys[] = {"OrvelleSettingsStorePreviouslyAcceptedInvitationsKey", "OrvelleSettingsStoreCloudSyncingEnabledKey",
                                    "OrvelleSettingsStoreCloudSyncingModifiableKey"};

std::optional<bool> storedBool(const vorn::UserDefaults& defaults, const char* key) {
    auto value = defaults.objectForKey(key);
    if (!value || !(value->isBool() || value->isInteger())) return std::nullopt;
    return value->boolValue();
}

void storeBool(vorn::UserDefaults& defaults, const char* key, std::optional<bool> value) {
    if (value) (void)defaults.setObject(vorn::Value(*value), key);
    else (void)defaults.removeObjectForKey(key);
}

}  // namespace

std::shared_ptr<OrvelleSettingsViewController> OrvelleSettingsViewController::make() {
    auto pane = std::make_shared<OrvelleSettingsViewController>();
    pane->initialise();
    return pane;
}

OrvelleSettingsViewController::OrvelleSettingsViewController() { setTitle(PUPLocalizedString("Classroom")); }

OrvelleSettingsViewController::~OrvelleSettingsViewController() {
    DelayedPerform::cancelAll(this);
    if (monitorExpiredCoursesInteraction_) monitorExpiredCoursesInteraction_->cancel();
}

std::shared_ptr<vorn::UserDefaults> OrvelleSettingsViewController::settingsDefaults() {
    if (auto standard = vorn::UserDefaults::standardUserDefaults()) return standard;
    auto made = vorn::UserDefaults::makeForSystem("com.quorvin.Preferences");
    if (made) {
        vorn::UserDefaults::setStandardUserDefaults(*made);
        return *made;
    }
    PUPSettingsLog().error("Cannot open the settings defaults: %{public}@", made.error().description());
    return nullptr;
}

std::weak_ptr<OrvelleSettingsViewController> OrvelleSettingsViewController::weakSelf() const {
    return std::static_pointer_cast<OrvelleSettingsViewController>(std::const_pointer_cast<ViewController>(shared_from_this()));
}

void OrvelleSettingsViewController::initialise() {
    defaults_ = settingsDefaults();
    VORN_PARAMETER_ASSERT(defaults_);
    mStoredPermissionsByFeature = std::make_unique<OVKSecureCodedUserDefaultsObject>(
        defaults_, kOrvelleSettingsStorePermissionsByFeatureKey, OrvelleSettingsStoredPermissions::allowedClasses());
    fetchStoredData();
    reloadSpecifiers();
    for (const char* key : kRemovedKeys) (void)defaults_->removeObjectForKey(key);
    if (vorn::RunLoop::isMainThread()) {
        setupDaemonConnection();
    } else {
        auto weak = weakSelf();
        qnd_performBlockOnMainRunLoop([weak] {
            if (auto self = weak.lock()) self->setupDaemonConnection();
        });
    }
    errorAlertDisplayManager_ = PUPErrorAlertDisplayManager::make(shared_from_this());
}

void OrvelleSettingsViewController::fetchStoredData() {
    auto stored = mStoredPermissionsByFeature->value<OrvelleSettingsStoredPermissions>();
    if (stored) permissionsByFeature_ = stored->permissionsByFeature();
    else permissionsByFeature_.reset();
    autoAssistEnabled_ = storedBool(*defaults_, kOrvelleSettingsStoreAutoAssistEnabledKey);
    autoAssistModifiable_ = storedBool(*defaults_, kOrvelleSettingsStoreAutoAssistModifiableKey);
    if (auto older = storedBool(*defaults_, kOrvelleSettingsStoreOrvelleFeaturesConfigurableKey)) {
        configurationType_ = *older ? 2 : 1;
        (void)defaults_->removeObjectForKey(kOrvelleSettingsStoreOrvelleFeaturesConfigurableKey);
    } else {
        std::int64_t type = defaults_->integerForKey(kOrvelleSettingsStoreOrvelleConfigurationTypeKey);
        configurationType_ = type > 0 ? std::uint64_t(type) : 0;
    }
}

void OrvelleSettingsViewController::setupDaemonConnection() {
    studentProxy_ = OVKPupilDaemonProxy::make();
    auto self = std::static_pointer_cast<OrvelleSettingsViewController>(shared_from_this());
    studentProxy_->addObserver(std::weak_ptr<OVKPupilDaemonProxyObserver>(std::shared_ptr<OVKPupilDaemonProxyObserver>(self, this)));
    studentProxy_->connect();
    enrollmentController_ = std::make_shared<OVKCourseEnrollmentController>(
        studentProxy_, std::weak_ptr<OVKCourseEnrollmentControllerDelegate>(std::shared_ptr<OVKCourseEnrollmentControllerDelegate>(self, this)));
    enrollmentController_->start();
}

// MARK: requests

void OrvelleSettingsViewController::fetchUpdatedConfiguration() {
    fetchConfigurationType();
    fetchConfiguration();
    fetchCoursePermissions();
}

void OrvelleSettingsViewController::fetchConfigurationType() {
    auto operation = studentProxy_->enqueuedOperationForRequest(std::make_shared<OVKFetchConfigurationTypeRequest>());
    auto weak = weakSelf();
    operation->addTarget(weak, [weak](QNDOperation& op) {
        auto self = weak.lock();
        if (!self) return;
        if (op.error()) return self->showAlertWithErrorOnMain(*op.error());
        auto result = std::dynamic_pointer_cast<OVKFetchConfigurationTypeResultObject>(op.resultObject());
        if (!result) return self->showAlertWithErrorOnMain(QNDErrorWithCodeAndUserInfo(6, {}));
        self->setOrvelleConfigurationType(result->configurationType());
    }, QNDOperationEventFinished);
}

void OrvelleSettingsViewController::setOrvelleConfigurationType(std::uint64_t type) {
    configurationType_ = type;
    (void)defaults_->setObject(vorn::Value(static_cast<std::int64_t>(type)), kOrvelleSettingsStoreOrvelleConfigurationTypeKey);
    reloadSpecifiers();
}

void OrvelleSettingsViewController::fetchConfiguration() {
    auto operation = studentProxy_->enqueuedOperationForRequest(std::make_shared<OVKFetchAdHocConfigurationRequest>());
    auto weak = weakSelf();
    operation->addTarget(weak, [weak](QNDOperation& op) {
        auto self = weak.lock();
        if (!self) return;
        if (op.error()) return self->showAlertWithErrorOnMain(*op.error());
        auto result = std::dynamic_pointer_cast<OVKFetchAdHocConfigurationResultObject>(op.resultObject());
        if (!result) return self->showAlertWithErrorOnMain(QNDErrorWithCodeAndUserInfo(6, {}));
        self->setAdHocConfiguration(result->configuration().empty() ? std::nullopt : std::optional(result->configuration()));
    }, QNDOperationEventFinished);
}

void OrvelleSettingsViewController::setAdHocConfiguration(std::optional<vorn::Dictionary> configuration) {
    const bool changed = configuration != adHocConfiguration_;
    adHocConfiguration_ = std::move(configuration);
    autoAssistEnabled_.reset();
    autoAssistModifiable_.reset();
    if (adHocConfiguration_) {
        autoAssistEnabled_ = adHocConfiguration_->boolean(kOVKAdHocConfigurationAutoAssistEnabledKey);
        autoAssistModifiable_ = adHocConfiguration_->boolean(kOVKAdHocConfigurationAutoAssistModifiableKey);
    }
    storeBool(*defaults_, kOrvelleSettingsStoreAutoAssistEnabledKey, autoAssistEnabled_);
    storeBool(*defaults_, kOrvelleSettingsStoreAutoAssistModifiableKey, autoAssistModifiable_);
    vorn::NotificationCenter::defaultCenter().post(OVKSettingsBundleAdHocConfigurationDidChangeNotificationName, this,
                                                   adHocConfiguration_.value_or(vorn::Dictionary{}));
    if (changed) reloadSpecifiers();
}

void OrvelleSettingsViewController::setAutoAssistEnabled(bool enabled) {
    setAdHocConfigurationValue(vorn::Value(enabled), kOVKAdHocConfigurationAutoAssistEnabledKey);
}

void OrvelleSettingsViewController::setAdHocConfigurationValue(vorn::Value value, const std::string& key) {
    vorn::Dictionary configuration = adHocConfiguration_.value_or(vorn::Dictionary{});
    configuration.set(key, std::move(value));
    auto request = std::make_shared<OVKSetAdHocConfigurationRequest>();
    request->setConfiguration(configuration);
    setAdHocConfiguration(configuration);
    auto operation = studentProxy_->operationForRequest(request);
    auto weak = weakSelf();
    operation->addTarget(weak, [weak](QNDOperation& op) {
        auto self = weak.lock();
        if (!self || !op.error() || op.error()->is(QNDErrorDomain, 404)) return;
        self->showAlertWithError(*op.error(), [weak] {
            if (auto me = weak.lock()) me->fetchConfiguration();
        });
    }, QNDOperationEventFinished);
    studentProxy_->enqueueOperation(operation);
}

void OrvelleSettingsViewController::fetchCoursePermissions() {
    auto operation = studentProxy_->enqueuedOperationForRequest(std::make_shared<OVKFetchCoursePermissionsRequest>());
    auto weak = weakSelf();
    operation->addTarget(weak, [weak](QNDOperation& op) {
        auto self = weak.lock();
        if (!self) return;
        // A failed fetch leaves no permissions: their rows go until a later fetch succeeds.
        auto result = std::dynamic_pointer_cast<OVKFetchCoursePermissionsResultObject>(op.resultObject());
        std::optional<OVKFeaturePermissionsByFeature> permissions;
        if (result) permissions = result->permissionsByFeature();
        self->setPermissionsByFeature(std::move(permissions));
        vorn::NotificationCenter::defaultCenter().post(OrvelleSettingsPermissionsDidChangeNotificationName);
    }, QNDOperationEventFinished);
}

void OrvelleSettingsViewController::setPermissionsByFeature(std::optional<OVKFeaturePermissionsByFeature> permissions) {
    // Entries without a result object are dropped: they could answer nothing.
    if (permissions) std::erase_if(*permissions, [](const auto& entry) { return !entry.second; });
    permissionsByFeature_ = std::move(permissions);
    storePermissionsByFeature();
    reloadSpecifiers();
}

void OrvelleSettingsViewController::storePermissionsByFeature() {
    if (!permissionsByFeature_ || permissionsByFeature_->empty()) {
        (void)mStoredPermissionsByFeature->setValue(nullptr);
        return;
    }
    auto stored = std::make_shared<OrvelleSettingsStoredPermissions>();
    stored->setPermissionsByFeature(*permissionsByFeature_);
    if (auto written = mStoredPermissionsByFeature->setValue(stored); !written)
        PUPSettingsLog().error("Cannot store the permissions: %{public}@", written.error().description());
}

std::uint64_t OrvelleSettingsViewController::permissionsForFeature(const std::string& feature) const {
    if (!permissionsByFeature_) return 0;
    auto it = permissionsByFeature_->find(feature);
    return it == permissionsByFeature_->end() || !it->second ? 0 : it->second->permission();
}

bool OrvelleSettingsViewController::modifiableForFeature(const std::string& feature) const {
    if (!permissionsByFeature_) return false;
    auto it = permissionsByFeature_->find(feature);
    return it != permissionsByFeature_->end() && it->second && it->second->isModifiable();
}

void OrvelleSettingsViewController::setPermissions(std::uint64_t permissions, const std::string& feature) {
    if (!permissionsByFeature_) return;
    if (auto it = permissionsByFeature_->find(feature); it != permissionsByFeature_->end() && it->second)
        it->second->setPermission(permissions);
    auto request = std::make_shared<OVKSetCoursePermissionRequest>();
    request->setFeature(feature);
    request->setPermission(permissions);
    auto operation = studentProxy_->enqueuedOperationForRequest(request);
    auto weak = weakSelf();
    operation->addTarget(weak, [weak](QNDOperation&) {
        if (auto self = weak.lock()) self->fetchCoursePermissions();
    }, QNDOperationEventFailed);
    reloadSpecifiers();
}

// MARK: daemon and enrollment callbacks

void OrvelleSettingsViewController::daemonProxyDidConnect(OVKPupilDaemonProxy&) { fetchUpdatedConfiguration(); }

void OrvelleSettingsViewController::daemonProxyDidReceiveNotification(OVKPupilDaemonProxy&, const std::string& name,
                                                                      const vorn::Dictionary&) {
    if (name == OVKStudentPermissionsDidChangeNotificationName) {
        DelayedPerform::cancel(this, kFetchPermissionsPerform);
        auto weak = weakSelf();
        DelayedPerform::after(shared_from_this(), kFetchPermissionsPerform, kPermissionRefetchDelay, [weak] {
            if (auto self = weak.lock()) self->fetchCoursePermissions();
        });
    } else if (name == OVKPupilConfigurationDidChangeNotificationName) {
        fetchUpdatedConfiguration();
    }
}

void OrvelleSettingsViewController::enrollmentControllerDidUpdateActiveCourses(OVKCourseEnrollmentController&) { reloadSpecifiers(); }

void OrvelleSettingsViewController::enrollmentControllerDidUpdateCourses(OVKCourseEnrollmentController&) {
    reloadSpecifiers();
    vorn::NotificationCenter::defaultCenter().post(OrvelleSettingsObservingInstructorsDidChangeNotificationName);
}

void OrvelleSettingsViewController::enrollmentControllerDidUpdateInvitations(OVKCourseEnrollmentController& controller) {
    acceptedInvitationIdentifiers_ = controller.acceptedInvitationIdentifiers();
    reloadSpecifiers();
}

void OrvelleSettingsViewController::enrollmentControllerInvitationWithIdentifierDidFail(OVKCourseEnrollmentController&,
                                                                                       const std::string& identifier,
                                                                                       const std::string& localizedReason) {
    auto alert = AlertController::make(PUPLocalizedString("Failed To Enroll"), localizedReason, AlertStyle::Alert);
    alert->addAction(AlertAction::make(PUPLocalizedString("OK"), AlertActionStyle::Default));
    presentWhenNothingIsPresented(alert);
    acceptedInvitationIdentifiers_.erase(identifier);
    reloadSpecifierID(identifier, true);
}

// MARK: alerts

void OrvelleSettingsViewController::presentWhenNothingIsPresented(std::shared_ptr<ViewController> controller) {
    // A failure can come while the sheet that caused it is still going away: the
    // alert waits for it instead of being refused.
    if (!presentedViewController()) return presentViewController(controller, true);
    auto weak = weakSelf();
    DelayedPerform::after(shared_from_this(), kPresentWhenFreePerform, kPresentWhenFreeInterval, [weak, controller] {
        if (auto self = weak.lock()) self->presentWhenNothingIsPresented(controller);
    });
}

void OrvelleSettingsViewController::showAlertWithErrorOnMain(const vorn::Error& error) {
    auto weak = weakSelf();
    vorn::RunLoop::main().post([weak, error] {
        if (auto self = weak.lock()) self->showAlertWithError(error);
    });
}

void OrvelleSettingsViewController::showAlertWithError(const vorn::Error& error, std::function<void()> dismissHandler) {
    PUPSettingsLog().error("%{public}@", error.description());
    auto alert = AlertController::make(PUPLocalizedString("Error"), error.description(), AlertStyle::Alert);
    alert->addAction(AlertAction::make(PUPLocalizedString("OK"), AlertActionStyle::Default, [dismissHandler = std::move(dismissHandler)] {
        if (dismissHandler) dismissHandler();
    }));
    presentViewController(alert, true);
}

// MARK: appearance

void OrvelleSettingsViewController::viewWillAppear(bool animated) {
    SHListController::viewWillAppear(animated);
    if (monitorExpiredCoursesInteraction_ || !enrollmentController_) return;
    auto alert = PUPExpiredCoursesAlert::make(shared_from_this());
    monitorExpiredCoursesInteraction_ = std::make_shared<OVKMonitorExpiredCoursesInteraction>(studentProxy_, enrollmentController_, alert);
    ovk_backgroundQueue().addOperation(monitorExpiredCoursesInteraction_);
}

void OrvelleSettingsViewController::viewWillDisappear(bool animated) {
    SHListController::viewWillDisappear(animated);
    if (monitorExpiredCoursesInteraction_) monitorExpiredCoursesInteraction_->cancel();
    monitorExpiredCoursesInteraction_.reset();
}

namespace {
[[maybe_unused]] const bool registered = [] {
    SHClassRegistry::shared().registerControllerClass("OrvelleSettingsViewController",
                                                      [] { return OrvelleSettingsViewController::make(); });
    return true;
}();
}  // namespace
