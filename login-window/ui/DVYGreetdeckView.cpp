#include "DVYGreetdeckView.h"

#include "DVYLocalizedString.h"
#include "DVYPrivacyStyle.h"
#include "DVYContactCache.h"
#include "DVYUIStyle.h"
#include "Contacts/PersonNameFormatter.h"
#include "Deckhall/DKHomeScreenServices.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/LocalizedStrings.h"
#include "Lobby/LYPlatformSupport.h"
#include "UI/Screen.h"

#include <cmath>

using namespace vorn::ui;
using vorn::contacts::Contact;
using vorn::contacts::PersonNameFormatter;
using vorn::contacts::PersonNameStyle;

namespace {

constexpr double kHintDelay = 3;
constexpr double kHintDuration = 4;
constexpr unsigned long kHintRepetitions = 3;
constexpr double kResetDuration = 0.2;

struct Keyframes {
    const char* keyPath;
    std::vector<double> keyTimes, values;
};
const Keyframes kTextPosition{"position.y", {0, 0.065, 0.16, 0.6, 1}, {0, -16, -30, -33, -33}};
const Keyframes kTextOpacity{"opacity", {0, 0.2, 0.65, 0.75, 1}, {0, 0.8, 1, 0, 0}};
const Keyframes kAffordancePosition{"position.y", {0, 0.04, 0.16, 0.6, 1}, {0, -5, -15, -2, 0}};

std::shared_ptr<LayerKeyframeAnimation> hint(const Keyframes& k, double begin, bool last) {
    auto animation = LayerKeyframeAnimation::make(k.keyPath, k.keyTimes, k.values, KeyframeCalculationMode::Cubic);
    animation->setDuration(kHintDuration);
    animation->setAdditive(true);
    animation->setBeginTime(begin);
    if (last) animation->setValue(kDVYGreetdeckIsLastAnimationKey, true);
    return animation;
}

void removeAnimations(View& layer, const std::string& keyPath, bool normal, bool reset) {
    if (reset) layer.removeAnimation(DVYGreetdeckView::animationKey(keyPath, 0, true));
    if (normal)
        for (unsigned long i = 0; i < kHintRepetitions; ++i) layer.removeAnimation(DVYGreetdeckView::animationKey(keyPath, i, false));
}

// The first "<[a-z]+>" in the text: its position and length.
std::optional<std::pair<std::size_t, std::size_t>> firstToken(const std::string& text) {
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        std::size_t end = at + 1;
        while (end < text.size() && text[end] >= 'a' && text[end] <= 'z') ++end;
        if (end > at + 1 && end < text.size() && text[end] == '>') return std::make_pair(at, end + 1 - at);
    }
    return std::nullopt;
}

std::string languageCode() {
    const auto languages = vorn::LocalizedStrings::processLanguages();
    const std::string identifier = languages.empty() ? std::string("en") : languages.front();
    return identifier.substr(0, identifier.find_first_of("_-"));
}

}  // namespace

bool DVYIsSwipeDevice() { return DKHomeScreenServices::shared().homeButtonType() == 2; }

std::shared_ptr<DVYGreetdeckView> DVYGreetdeckView::make(Rect frame, std::optional<std::string> callToActionLabelText) {
    return std::make_shared<DVYGreetdeckView>(frame, std::move(callToActionLabelText));
}

DVYGreetdeckView::DVYGreetdeckView(Rect frame, std::optional<std::string> callToActionLabelText)
    : View(frame), callToActionLabelText_(std::move(callToActionLabelText)), swipe_(DVYIsSwipeDevice()) {
    DVYStyle& style = DVYStyle::sharedStyle();
    setBackgroundColor(Color::clear());

    greetingLabel_ = std::make_shared<Label>();
    subtitleLabel_ = std::make_shared<Label>();
    subtitleLabel_->setNumberOfLines(0);
    subtitleLabel_->setTextAlignment(TextAlignment::Center);
    userAvatarView_ = DVYUserAvatarView::avatarViewWithFrame(Rect());
    userAvatarView_->setMonogramDiameter(256);
    userAvatarView_->sizeToFit();
    privacyView_ = DVYPrivacyView::dynamicHeightPrivacyView();
    callToActionLabel_ = std::make_shared<DHUICallToActionLabel>();
    callToActionLabel_->setLegibilitySettings(style.wallpaperLegibilitySettings());
    callToActionLabel_->setText(callToActionLabelText_.value_or(""), languageCode(), false);
    callToActionLabel_->sizeToFit();
    // On a swipe device only the hint shows the text; a home-button device shows it plainly.
    callToActionLabel_->setVisible(swipe_, false);
    if (swipe_) callToActionLabel_->setAlpha(0);
    legalTextLabel_ = std::make_shared<Label>();
    legalTextLabel_->setAlpha(0.6);
    legalTextLabel_->setTextColor(DVYUIColor(style.secondaryColor()));
    legalTextLabel_->setFont(Font(10.5));
    if (LYPlatformSupport::isInternalBuild()) {
        legalTextLabel_->setText(legalString());
        legalTextLabel_->setHidden(false);
    } else {
        legalTextLabel_->setHidden(true);
    }
    spinner_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle(style.activityIndicatorViewStyle()));
    spinner_->setAlpha(1);

    for (const std::shared_ptr<View>& v : std::initializer_list<std::shared_ptr<View>>{
             greetingLabel_, subtitleLabel_, userAvatarView_, privacyView_, callToActionLabel_, legalTextLabel_, spinner_})
        addSubview(v);

    applyStyle(style);
    greetingMinimumHeight_ = greetingLabel_->sizeThatFits({0, 0}).height;
    callToActionLabelEnabled_ = true;
    if (swipe_) {
        dynamicHomeAffordance_ = std::make_shared<DHUIHomeAffordanceView>(style.wallpaperLegibilitySettings().style == 2 ? 3 : 4);
        dynamicHomeAffordance_->setAccessibilityIdentifier("DVYHomeAffordance");
        addSubview(dynamicHomeAffordance_);
    }
}

DVYGreetdeckView::~DVYGreetdeckView() {
    pendingHint_.cancel();
    if (contact_ && imageObservation_) contact_->removeImageDataObserver(imageObservation_);
}

std::string DVYGreetdeckView::legalString() {
    // "%@, %@ %@", filled by hand: the texts are never read as formats.
    return DVYLocalizedString("INTERNAL_BUILD_LEGAL_DECLARATION_DO_NOT_LOCALIZE") + ", " +
           DVYLocalizedString("INTERNAL_BUILD_LEGAL_INSTRUCTIONS_DO_NOT_LOCALIZE") + " " +
           DVYLocalizedString("INTERNAL_BUILD_LEGAL_CONTACT_DO_NOT_LOCALIZE");
}

void DVYGreetdeckView::applyStyle(const DVYStyle& style) {
    greetingLabel_->setFont(DVYUIFont(style.headerTitleFont()));
    greetingLabel_->setTextColor(DVYUIColor(style.overallTextColor()));
    subtitleLabel_->setFont(DVYUIFont(style.headerSubTitleFont()));
    subtitleLabel_->setTextColor(DVYUIColor(style.overallTextColor()));
    subtitleLabel_->minimumScaleFactor = 0;
}

std::optional<std::string> DVYGreetdeckView::namedFormat(const std::string& nameFormat, const Contact& contact) {
    const auto token = firstToken(nameFormat);
    if (!token) return std::nullopt;
    const std::string tag = nameFormat.substr(token->first, token->second);
    const auto names = contact.nameComponents();
    // A name part counts as available when the record holds it.
    const bool given = !contact.givenName().empty(), family = !contact.familyName().empty();
    std::optional<std::string> name;
    if (tag == "<firstname>" && given) name = PersonNameFormatter::localizedString(names, PersonNameStyle::Short);
    else if (tag == "<surname>" && family) name = contact.familyName();
    else if (tag == "<fullname>" && given && family) name = PersonNameFormatter::localizedString(names, PersonNameStyle::Medium);
    if (!name) return std::nullopt;
    std::string named = nameFormat;
    named.replace(token->first, token->second, *name);
    return named;
}

std::string DVYGreetdeckView::greetingText(const Contact* contact, bool isTemporarySession, const std::string& nameFormat) {
    std::optional<std::string> named;
    if (contact) named = namedFormat(nameFormat, *contact);
    if (named && !isTemporarySession) return DVYLocalizedStringWithFormat("INFORMAL_WELCOME_TITLE_FORMAT_USER", *named);
    return DVYLocalizedString("INFORMAL_WELCOME_TITLE_NO_NAME");
}

void DVYGreetdeckView::setUser(std::shared_ptr<LYUser> user, bool isTemporarySession) {
    if (!user) {
        setContact(nullptr);
        return;
    }
    setContact(DVYContactCache::sharedInstance().contactForUser(*user, false, isTemporarySession));
    if (!gettingReadyViewEnabled_) {
        greetingLabel_->setText(
            greetingText(contact_.get(), isTemporarySession, DVYLocalizedString("INFORMAL_WELCOME_TITLE_USER_NAME_FORMAT")));
    }
    userAvatarView_->sizeToFit();
    greetingLabel_->sizeToFit();
    setNeedsLayout();
}

void DVYGreetdeckView::setUser(const vorn::UMUser& user, bool isTemporarySession) {
    setUser(LYUser::userFromPlatformUser(user), isTemporarySession);
}

void DVYGreetdeckView::setContact(std::shared_ptr<Contact> contact) {
    if (contact != contact_) {
        if (contact_ && imageObservation_) contact_->removeImageDataObserver(imageObservation_);
        imageObservation_ = 0;
        contact_ = std::move(contact);
        if (contact_) {
            std::weak_ptr<View> weak = weak_from_this();
            imageObservation_ = contact_->addImageDataObserver([weak] {
                if (auto self = std::static_pointer_cast<DVYGreetdeckView>(weak.lock())) self->userAvatarView_->updateMonogram();
            });
        }
    }
    if (contact_) userAvatarView_->setContacts({contact_});
}

void DVYGreetdeckView::setGettingReadyViewEnabled(bool enabled) {
    if (enabled == gettingReadyViewEnabled_) return;
    gettingReadyViewEnabled_ = enabled;
    if (enabled) {
        greetingLabel_->setText(gettingReadyString_);
        setNeedsLayout();
    }
}

void DVYGreetdeckView::setGettingReadyString(const std::string& text) {
    if (text == gettingReadyString_) return;
    gettingReadyString_ = text;
    greetingLabel_->setText(text);
    privacyView_->setHidden(true);
    callToActionLabel_->setAlpha(0);
    legalTextLabel_->setHidden(true);
    if (dynamicHomeAffordance_) dynamicHomeAffordance_->setHidden(true);
    setNeedsLayout();
}

void DVYGreetdeckView::setSubtitleString(const std::string& text) {
    if (text == subtitleString_) return;
    subtitleString_ = text;
    subtitleLabel_->setText(text);
    setNeedsLayout();
}

void DVYGreetdeckView::layoutSubviews() {
    View::layoutSubviews();
    DVYStyle& style = DVYStyle::sharedStyle();
    const double W = bounds().width(), H = bounds().height();
    const double s = swipe_ ? 1 : 0;
    const DVYEdgeInsets E = style.edgeInsetsForHeader();
    const double maxWidth = std::max(0.0, W - E.left - E.right);

    // The header constraints: centred, inside the insets, the subtitle under the greeting.
    const Size greeting = greetingLabel_->sizeThatFits({0, 0});
    const double gw = std::min(greeting.width, maxWidth), gh = std::max(greeting.height, greetingMinimumHeight_);
    greetingLabel_->setFrame(Rect((W - gw) / 2, E.top + 20, gw, gh));
    const Size subtitle = subtitleLabel_->sizeThatFits({maxWidth, 0});
    const double sw = std::min(subtitle.width, maxWidth);
    subtitleLabel_->setFrame(Rect((W - sw) / 2, greetingLabel_->frame().maxY() + style.titleToSubTitleSpacing(), sw, subtitle.height));

    userAvatarView_->setCenter({W / 2, H / 2});

    const Size cta = callToActionLabel_->sizeThatFits({0, 0});
    callToActionLabel_->setFrame(Rect(0, 0, cta.width, cta.height));
    callToActionLabel_->setCenter({W / 2, H - cta.height / 2 - (swipe_ ? 11 : 55)});
    const Rect ctaFrame = callToActionLabel_->frame();

    spinner_->sizeToFit();
    spinner_->setCenter({ctaFrame.midX(), ctaFrame.midY() - 33 * s});

    const Size legal = legalTextLabel_->sizeThatFits({0, 0});
    legalTextLabel_->setFrame(Rect((W - legal.width) / 2, ctaFrame.maxY() - 33 * s, legal.width, legal.height));

    const Size privacy = privacyView_->sizeThatFits({0, 0});
    privacyView_->setFrame(Rect((W - privacy.width) / 2,
                                ctaFrame.minY() - privacy.height - DVYPrivacyStyle::sharedStyle().privacyViewBaselineToBottomPadding() - 33 * s,
                                privacy.width, privacy.height));

    if (dynamicHomeAffordance_) {
        const Size pill = dynamicHomeAffordance_->suggestedSizeForContentWidth(W);
        const double scale = Screen::main().scale();
        auto round = [scale](double v) { return std::round(v * scale) / scale; };
        dynamicHomeAffordance_->setFrame(Rect(round((W - pill.width) / 2), round(H - pill.height - dynamicHomeAffordance_->suggestedEdgeSpacing()),
                                              round(pill.width), round(pill.height)));
    }
}

void DVYGreetdeckView::setCallToActionLabelEnabled(bool enabled) {
    std::weak_ptr<View> weak = weak_from_this();
    const bool was = callToActionLabelEnabled_.exchange(enabled);
    if (enabled && !was) {
        vorn::DispatchQueue::main().async([weak] {
            if (auto self = std::static_pointer_cast<DVYGreetdeckView>(weak.lock())) self->showCallToAction();
        });
    } else if (!enabled) {
        vorn::DispatchQueue::main().async([weak] {
            if (auto self = std::static_pointer_cast<DVYGreetdeckView>(weak.lock())) self->hideCallToAction();
        });
    }
}

void DVYGreetdeckView::didMoveToWindow() {
    View::didMoveToWindow();
    if (gettingReadyViewEnabled_) return;
    if (!window()) hideCallToAction();
    else if (callToActionLabelEnabled_) showCallToAction();
}

void DVYGreetdeckView::showCallToAction() {
    if (!swipe_) {
        callToActionLabel_->setVisible(true, false);
        return;
    }
    // One cycle at a time: a second request replaces a pending one.
    pendingHint_.cancel();
    std::weak_ptr<View> weak = weak_from_this();
    pendingHint_ = vorn::RunLoop::main().after(kHintDelay, [weak] {
        if (auto self = std::static_pointer_cast<DVYGreetdeckView>(weak.lock())) self->addTeachableMomentsAnimation();
    });
}

void DVYGreetdeckView::hideCallToAction() {
    if (!swipe_) {
        callToActionLabel_->setVisible(false, false);
        return;
    }
    addTeachableMomentsResetAnimation();
}

void DVYGreetdeckView::addTeachableMomentsAnimation() {
    const double now = LayerAnimation::currentMediaTime();
    View& text = *callToActionLabel_;
    for (const char* keyPath : {"position.y", "opacity"}) removeAnimations(text, keyPath, true, true);
    if (dynamicHomeAffordance_) removeAnimations(*dynamicHomeAffordance_, "position.y", true, true);
    auto self = std::dynamic_pointer_cast<LayerAnimationDelegate>(shared_from_this());
    for (unsigned long i = 0; i < kHintRepetitions; ++i) {
        const double begin = now + double(i) * kHintDuration;
        const bool last = i + 1 == kHintRepetitions;
        text.addAnimation(hint(kTextPosition, begin, last), animationKey("position.y", i, false));
        auto opacity = hint(kTextOpacity, begin, last);
        opacity->setDelegate(self);
        text.addAnimation(opacity, animationKey("opacity", i, false));
        if (dynamicHomeAffordance_) dynamicHomeAffordance_->addAnimation(hint(kAffordancePosition, begin, last), animationKey("position.y", i, false));
    }
}

void DVYGreetdeckView::addTeachableMomentsResetAnimation() {
    pendingHint_.cancel();
    resetKeyPath(*callToActionLabel_, "position.y");
    resetKeyPath(*callToActionLabel_, "opacity");
    if (dynamicHomeAffordance_) resetKeyPath(*dynamicHomeAffordance_, "position.y");
}

void DVYGreetdeckView::resetKeyPath(View& layer, const std::string& keyPath) {
    const double current = layer.layerPresentationValue(keyPath);
    const double model = layer.layerModelValue(keyPath);
    removeAnimations(layer, keyPath, true, false);
    layer.addAnimation(LayerBasicAnimation::make(keyPath, current, model, kResetDuration, TimingCurve::easeInEaseOut()),
                       animationKey(keyPath, 0, true));
}

void DVYGreetdeckView::animationDidStop(LayerAnimation& animation, bool finished) {
    const auto last = animation.value(kDVYGreetdeckIsLastAnimationKey);
    if (finished && last && last->asBool() && *last->asBool()) showCallToAction();
}

std::string DVYGreetdeckView::animationKey(const std::string& keyPath, unsigned long iteration, bool reset) {
    return std::string(reset ? kDVYGreetdeckHomeAffordanceResetAnimation : kDVYGreetdeckHomeAffordanceNormalAnimation) + "-" + keyPath + "-" +
           std::to_string(iteration);
}

void DVYGreetdeckView::startProgressAnimation() {
    if (!swipe_) callToActionLabel_->setVisible(false, false);
    spinner_->startAnimating();
}

void DVYGreetdeckView::stopProgressAnimation() {
    spinner_->stopAnimating();
    if (!swipe_) callToActionLabel_->setVisible(true, false);
}
