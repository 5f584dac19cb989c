#include "OrvelleKit/OVKScreenshotService.h"

#include "Foundation/Assert.h"
#include "KIP/TrustedServiceConnection.h"

vorn::Dictionary OVKApplicationDescriptor::dictionaryValue() const {
    return {{"bundleIdentifier", bundleIdentifier}, {"includeIcon", includeIcon}, {"includeBadgeIcon", includeBadgeIcon}};
}

std::optional<OVKApplicationDescriptor> OVKApplicationDescriptor::fromDictionary(const vorn::Dictionary& d) {
    auto identifier = d.string("bundleIdentifier");
    if (!identifier || identifier->empty()) return std::nullopt;
    return OVKApplicationDescriptor{*identifier, d.boolValue("includeIcon"), d.boolValue("includeBadgeIcon")};
}

vorn::Dictionary OVKApplication::dictionaryValue() const {
    vorn::Dictionary d{{"bundleIdentifier", bundleIdentifier}, {"name", name}};
    if (shortVersionString) d.set("shortVersionString", *shortVersionString);
    if (iconData) d.set("iconData", *iconData);
    if (badgeIconData) d.set("badgeIconData", *badgeIconData);
    return d;
}

std::optional<OVKApplication> OVKApplication::fromDictionary(const vorn::Dictionary& d) {
    auto identifier = d.string("bundleIdentifier");
    if (!identifier) return std::nullopt;
    OVKApplication app{*identifier, d.string("name").value_or(*identifier), d.string("shortVersionString"), std::nullopt, std::nullopt};
    if (const auto* v = d.find("iconData"); v && v->asData()) app.iconData = *v->asData();
    if (const auto* v = d.find("badgeIconData"); v && v->asData()) app.badgeIconData = *v->asData();
    return app;
}

std::shared_ptr<OVKScreenshotServiceConnection> OVKScreenshotServiceConnection::make() {
    return std::shared_ptr<OVKScreenshotServiceConnection>(new OVKScreenshotServiceConnection());
}

OVKScreenshotServiceConnection::~OVKScreenshotServiceConnection() = default;

void OVKScreenshotServiceConnection::invalidate() {
    connection_.reset();
    state_ = State::Failed;
    failure_ = vorn::Error(OVKScreenshotServiceErrorDomain, 0, {{vorn::kLocalizedDescriptionKey, "The connection was invalidated"}});
    auto waiting = std::move(waiting_);
    for (auto& w : waiting) w();
}

void OVKScreenshotServiceConnection::call(std::string operation, vorn::Dictionary arguments,
                                          std::function<void(vorn::Expected<vorn::Dictionary>)> reply) {
    VORN_ASSERT_MAIN_THREAD();
    auto send = [weak = weak_from_this(), operation = std::move(operation), arguments = std::move(arguments), reply]() mutable {
        auto self = weak.lock();
        if (!self || self->state_ != State::Trusted) {
            auto error = self && self->failure_ ? *self->failure_ : vorn::Error(OVKScreenshotServiceErrorDomain, 0);
            return reply(vorn::makeUnexpected(error));
        }
        self->connection_->call(std::move(operation), std::move(arguments), std::move(reply));
    };
    if (state_ == State::Trusted || state_ == State::Failed) return send();
    waiting_.push_back(std::move(send));
    if (state_ == State::CheckingIn) return;
    state_ = State::CheckingIn;
    connection_ = vorn::TrustedServiceConnection::make(OVKScreenshotServiceBundleIdentifier, kOVKScreenshotServiceEntitlement);
    connection_->checkIn([weak = weak_from_this()](vorn::Expected<vorn::Dictionary> answer) {
        auto self = weak.lock();
        if (!self || self->state_ != State::CheckingIn) return;
        if (answer) self->state_ = State::Trusted;
        else {
            self->state_ = State::Failed;
            self->failure_ = answer.error();
        }
        auto waiting = std::move(self->waiting_);
        for (auto& w : waiting) w();
    });
}

void OVKScreenshotServiceConnection::fetchScreenshotDataWithMaximumSizeInPixels(
    double width, double height, std::function<void(std::optional<vorn::Data>, std::optional<vorn::Error>)> completion) {
    VORN_PARAMETER_ASSERT(completion);
    call(kOVKFetchScreenshotOperation, {{kOVKScreenshotWidthKey, width}, {kOVKScreenshotHeightKey, height}},
         [completion](vorn::Expected<vorn::Dictionary> reply) {
             if (!reply) return completion(std::nullopt, reply.error());
             const auto* data = reply->find(kOVKScreenshotDataKey);
             if (!data || !data->asData())
                 return completion(std::nullopt, vorn::Error(OVKScreenshotServiceErrorDomain, OVKScreenshotServiceErrorEncoding));
             completion(*data->asData(), std::nullopt);
         });
}

void OVKScreenshotServiceConnection::fetchInternetDateWithCompletion(Completion completion) {
    VORN_PARAMETER_ASSERT(completion);
    call(kOVKFetchInternetDateOperation, {}, [completion](vorn::Expected<vorn::Dictionary> reply) {
        if (!reply) return completion(vorn::makeUnexpected(reply.error()));
        auto date = reply->date(kOVKInternetDateKey);
        if (!date) return completion(vorn::makeUnexpected(vorn::Error(OVKScreenshotServiceErrorDomain, 0)));
        completion(*date);
    });
}

void OVKScreenshotServiceConnection::fetchApplicationWithDescriptor(
    const OVKApplicationDescriptor& descriptor, std::function<void(std::optional<OVKApplication>, std::optional<vorn::Error>)> completion) {
    VORN_PARAMETER_ASSERT(completion);
    call(kOVKFetchApplicationOperation, descriptor.dictionaryValue(), [completion](vorn::Expected<vorn::Dictionary> reply) {
        if (!reply) return completion(std::nullopt, reply.error());
        const auto* app = reply->dictionary(kOVKApplicationKey);
        auto application = app ? OVKApplication::fromDictionary(*app) : std::nullopt;
        if (!application)
            return completion(std::nullopt, vorn::Error(OVKScreenshotServiceErrorDomain, OVKScreenshotServiceErrorNoSuchApplication));
        completion(std::move(application), std::nullopt);
    });
}
