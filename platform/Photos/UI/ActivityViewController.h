// The share sheet of the photo library's user-interface services: a header
// describing what is shared (thumbnail, title, status line, from a header
// source), then one row per activity the sheet offers that the caller did not
// exclude. Choosing one records it and finishes the sheet; nothing is sent
// to another program.
//
//   auto items = ActivityViewController::activityItemsForAssets(assets);
//   auto sheet = std::make_shared<ActivityViewController>(items);
//   sheet->setExcludedActivityTypes({ActivityType::Print, ...});
//   sheet->setHeaderSource([provider] { return provider->shareHeader(); });
//   sheet->completionHandler = [](const std::string& type, bool completed) { ... };
//   presenter->presentViewController(sheet, false);   // as a popover
//
// Main thread only.
#pragma once

#include "Photos/PhotoAsset.h"

#include "UI/Image.h"
#include "UI/ViewController.h"

#include "Foundation/Error.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

namespace ActivityType {
inline constexpr const char* Message = "com.quorvin.activity.Message";
inline constexpr const char* Mail = "com.quorvin.activity.Mail";
inline constexpr const char* CopyToPasteboard = "com.quorvin.activity.CopyToPasteboard";
inline constexpr const char* SaveToFiles = "com.quorvin.activity.SaveToFiles";
inline constexpr const char* SlideShow = "com.quorvin.activity.SlideShow";
inline constexpr const char* StreamToDisplay = "com.quorvin.activity.StreamToDisplay";
inline constexpr const char* UseAsWallpaper = "com.quorvin.activity.UseAsWallpaper";
inline constexpr const char* AddToReadingList = "com.quorvin.activity.AddToReadingList";
inline constexpr const char* AssignToContact = "com.quorvin.activity.AssignToContact";
inline constexpr const char* Print = "com.quorvin.activity.Print";
inline constexpr const char* SharedAlbumStream = "com.quorvin.activity.SharedAlbumStream";
inline constexpr const char* Hide = "com.quorvin.activity.Hide";
inline constexpr const char* Duplicate = "com.quorvin.activity.Duplicate";
inline constexpr const char* SetKeyFace = "com.quorvin.activity.SetKeyFace";
inline constexpr const char* NotThisPerson = "com.quorvin.activity.NotThisPerson";
inline constexpr const char* AutoloopFeedback = "com.quorvin.activity.InternalAutoloopFeedback";
inline constexpr const char* ImageQualityFeedback = "com.quorvin.activity.InternalImageQualityFeedback";
inline constexpr const char* AddToAlbum = "com.quorvin.activity.AddToAlbum";
inline constexpr const char* CopyLink = "com.quorvin.activity.CopyLink";
}  // namespace ActivityType

struct ActivityItem {
    std::shared_ptr<const PhotoAsset> asset;
};

// What the header shows; the thumbnail is loaded when the sheet appears.
struct ShareSheetHeader {
    std::string title;
    std::string status;
    using ImageCompletion = std::function<void(std::optional<ui::Image>, std::optional<Error>)>;
    std::function<void(ImageCompletion)> loadImage;
};

class ActivityViewController : public ui::ViewController {
public:
    // One item per photo, in order, each photo once.
    static std::vector<ActivityItem> activityItemsForAssets(const std::vector<std::shared_ptr<const PhotoAsset>>& assets);
    // Every activity the sheet knows, in the order it lists them.
    static const std::vector<std::string>& allActivityTypes();
    static std::string titleForActivityType(const std::string& type);

    explicit ActivityViewController(std::vector<ActivityItem> items);

    const std::vector<ActivityItem>& activityItems() const { return items_; }
    void setExcludedActivityTypes(std::vector<std::string> types) { excluded_ = std::move(types); }
    const std::vector<std::string>& excludedActivityTypes() const { return excluded_; }
    std::vector<std::string> offeredActivityTypes() const;
    void setHeaderSource(std::function<std::optional<ShareSheetHeader>()> source) { headerSource_ = std::move(source); }

    // Called once, when an activity is chosen (completed) or the sheet is cancelled.
    std::function<void(const std::string& activityType, bool completed)> completionHandler;
    const std::string& chosenActivityType() const { return chosen_; }
    void chooseActivity(const std::string& type);  // as a tap on its row does
    void cancel();

    // What the header shows now.
    const std::optional<ShareSheetHeader>& header() const { return header_; }
    const std::optional<ui::Image>& headerImage() const { return headerImage_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;

private:
    void finish(const std::string& type, bool completed);
    std::vector<ActivityItem> items_;
    std::vector<std::string> excluded_;
    std::function<std::optional<ShareSheetHeader>()> headerSource_;
    std::optional<ShareSheetHeader> header_;
    std::optional<ui::Image> headerImage_;
    std::shared_ptr<ui::View> headerImageView_;
    std::string chosen_;
    bool finished_ = false;
};

}  // namespace vorn
