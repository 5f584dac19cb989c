#include "Photos/UI/ActivityViewController.h"

#include "UI/Button.h"
#include "UI/Font.h"
#include "UI/ImageView.h"
#include "UI/Label.h"

#include <algorithm>
#include <map>
#include <set>

namespace vorn {

using namespace ui;

namespace {

constexpr double kWidth = 320, kHeaderHeight = 72, kRowHeight = 44;

const std::vector<std::pair<std::string, std::string>>& activityTable() {
    static const std::vector<std::pair<std::string, std::string>> table{
        {ActivityType::Message, "Message"},
        {ActivityType::Mail, "Mail"},
        {ActivityType::CopyToPasteboard, "Copy"},
        {ActivityType::SaveToFiles, "Save to Files"},
        {ActivityType::AddToAlbum, "Add to Album"},
        {ActivityType::Duplicate, "Duplicate"},
        {ActivityType::Hide, "Hide"},
        {ActivityType::SlideShow, "Slideshow"},
        {ActivityType::StreamToDisplay, "Show on Display"},
        {ActivityType::UseAsWallpaper, "Use as Wallpaper"},
        {ActivityType::AddToReadingList, "Add to Reading List"},
        {ActivityType::AssignToContact, "Assign to Contact"},
        {ActivityType::Print, "Print"},
        {ActivityType::SharedAlbumStream, "Shared Album"},
        {ActivityType::SetKeyFace, "Set Key Face"},
        {ActivityType::NotThisPerson, "Not This Person"},
        {ActivityType::AutoloopFeedback, "Loop Feedback"},
        {ActivityType::ImageQualityFeedback, "Image Quality Feedback"},
        {ActivityType::CopyLink, "Copy Link"},
    };
    return table;
}

}  // namespace

std::vector<ActivityItem> ActivityViewController::activityItemsForAssets(const std::vector<std::shared_ptr<const PhotoAsset>>& assets) {
    std::vector<ActivityItem> items;
    std::set<std::string> seen;
    for (const auto& asset : assets)
        if (asset && seen.insert(asset->uuid()).second) items.push_back({asset});
    return items;
}

const std::vector<std::string>& ActivityViewController::allActivityTypes() {
    static const std::vector<std::string> types = [] {
        std::vector<std::string> all;
        for (auto& [type, title] : activityTable()) all.push_back(type);
        return all;
    }();
    return types;
}

std::string ActivityViewController::titleForActivityType(const std::string& type) {
    for (auto& [t, title] : activityTable())
        if (t == type) return title;
    return type;
}

ActivityViewController::ActivityViewController(std::vector<ActivityItem> items) : items_(std::move(items)) {
    setModalPresentationStyle(ModalPresentationStyle::Popover);
}

std::vector<std::string> ActivityViewController::offeredActivityTypes() const {
    std::vector<std::string> offered;
    for (const auto& type : allActivityTypes())
        if (std::find(excluded_.begin(), excluded_.end(), type) == excluded_.end()) offered.push_back(type);
    return offered;
}

void ActivityViewController::loadView() {
    auto offered = offeredActivityTypes();
    double height = kHeaderHeight + kRowHeight * double(offered.size()) + 8;
    setPreferredContentSize({kWidth, height});
    auto root = std::make_shared<View>(Rect(0, 0, kWidth, height));
    root->setBackgroundColor(Color::rgb(0.95, 0.95, 0.96));
    root->setCornerRadius(12);
    root->setClipsToBounds(true);
    header_ = headerSource_ ? headerSource_() : std::nullopt;

    auto thumb = std::make_shared<ImageView>(std::nullopt, Rect(14, 14, 44, 44));
    thumb->setContentMode(ContentMode::ScaleAspectFill);
    thumb->setClipsToBounds(true);
    thumb->setCornerRadius(6);
    thumb->setBackgroundColor(Color::rgb(0.8, 0.8, 0.82));
    thumb->setAccessibilityIdentifier("Share Header Image");
    root->addSubview(thumb);
    headerImageView_ = thumb;
    auto title = std::make_shared<Label>(header_ ? header_->title : std::string());
    title->setFont(Font::boldSystemFont(16));
    title->setFrame(Rect(70, 14, kWidth - 84, 22));
    root->addSubview(title);
    auto status = std::make_shared<Label>(header_ ? header_->status : std::string());
    status->setFont(Font::systemFont(13));
    status->setTextColor(Color::rgb(0.45, 0.45, 0.48));
    status->setFrame(Rect(70, 38, kWidth - 84, 20));
    root->addSubview(status);
    auto rule = std::make_shared<View>(Rect(0, kHeaderHeight - 1, kWidth, 1));
    rule->setBackgroundColor(Color::rgb(0.8, 0.8, 0.82));
    root->addSubview(rule);

    double y = kHeaderHeight + 4;
    std::weak_ptr<ActivityViewController> weak = std::static_pointer_cast<ActivityViewController>(shared_from_this());
    for (const auto& type : offered) {
        auto row = std::make_shared<Button>(ButtonType::System, Rect(8, y, kWidth - 16, kRowHeight - 4));
        row->setTitle(titleForActivityType(type));
        row->setBackgroundColor(Color::whiteColor());
        row->setCornerRadius(8);
        row->addAction([weak, type](Control&) {
            if (auto s = weak.lock()) s->chooseActivity(type);
        }, ControlEvent::TouchUpInside);
        root->addSubview(row);
        y += kRowHeight;
    }
    setView(root);
}

void ActivityViewController::viewWillAppear(bool) {
    if (!header_ || !header_->loadImage) return;
    std::weak_ptr<ActivityViewController> weak = std::static_pointer_cast<ActivityViewController>(shared_from_this());
    header_->loadImage([weak](std::optional<Image> image, std::optional<Error>) {
        auto s = weak.lock();
        if (!s || !image) return;
        s->headerImage_ = image;
        if (auto view = std::static_pointer_cast<ImageView>(s->headerImageView_)) view->setImage(image);
    });
}

void ActivityViewController::chooseActivity(const std::string& type) {
    chosen_ = type;
    finish(type, true);
}

void ActivityViewController::cancel() { finish({}, false); }

void ActivityViewController::finish(const std::string& type, bool completed) {
    if (finished_) return;
    finished_ = true;
    auto self = shared_from_this();
    auto done = [self, type, completed] {
        auto sheet = std::static_pointer_cast<ActivityViewController>(self);
        if (sheet->completionHandler) sheet->completionHandler(type, completed);
    };
    if (presentingViewController())
        dismissViewController(false, done);
    else
        done();
}

}  // namespace vorn
