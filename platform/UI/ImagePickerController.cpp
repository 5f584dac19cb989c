#include "UI/ImagePickerController.h"

#include "Foundation/CurrentUser.h"
#include "Foundation/VornRoot.h"
#include "UI/Button.h"
#include "UI/GestureRecognizer.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/UILog.h"
#include "UI/View.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vorn::ui {

namespace {

bool hasImageExtension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

constexpr double kThumbnail = 96, kGap = 8, kTop = 52;

// The grid of pictures under a title bar.
class PickerView : public View {
public:
    void layoutSubviews() override {
        View::layoutSubviews();
        double w = bounds().width();
        if (title) title->setFrame(Rect(0, 12, w, 28));
        if (cancel) cancel->setFrame(Rect(8, 8, 80, 36));
        if (empty) empty->setFrame(Rect(0, kTop, w, 40));
        int columns = std::max(1, int((w - kGap) / (kThumbnail + kGap)));
        for (std::size_t i = 0; i < thumbnails.size(); ++i) {
            int row = int(i) / columns, column = int(i) % columns;
            thumbnails[i]->setFrame(
                Rect(kGap + column * (kThumbnail + kGap), kTop + row * (kThumbnail + kGap), kThumbnail, kThumbnail));
        }
    }
    std::shared_ptr<Label> title, empty;
    std::shared_ptr<Button> cancel;
    std::vector<std::shared_ptr<ImageView>> thumbnails;
};

}  // namespace

ImagePickerController::ImagePickerController() { setPreferredContentSize({320, 420}); }

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type) {
    switch (type) {
    case ImagePickerSourceType::PhotoLibrary:
    case ImagePickerSourceType::SavedPhotosAlbum: return true;
    case ImagePickerSourceType::Camera: return false;  // no camera source on this platform yet
    }
    return false;
}

bool ImagePickerController::isCameraDeviceAvailable(ImagePickerCameraDevice) { return false; }

std::string ImagePickerController::picturesFolder() {
    return VornRoot::usersFolder() + "/" + currentUserName() + "/Pictures";
}

Image ImagePickerController::squareCrop(const Image& image) {
    const QImage& q = image.qimage();
    int side = std::min(q.width(), q.height());
    return Image(q.copy((q.width() - side) / 2, (q.height() - side) / 2, side, side));
}

std::vector<std::string> ImagePickerController::picturePaths() const {
    std::vector<std::string> paths;
    std::error_code ec;
    std::string folder = picturesFolder();
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec) || !hasImageExtension(entry.path())) continue;
        // Only what really lies inside the root (no link out of it).
        if (!VornRoot::isInside(folder, entry.path().string())) continue;
        paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

void ImagePickerController::pickImageAtPath(const std::string& path) {
    auto keep = shared_from_this();
    auto delegate = delegate_.lock();
    auto image = Image::fromFile(path);
    if (!image || image->isNull()) {
        uiLog().error("The picked file %{public}@ is not an image: %{public}@", path,
                      image ? std::string("empty") : image.error().localizedDescription());
        if (delegate) delegate->imagePickerControllerDidCancel(*this);
        return;
    }
    ImagePickerMediaInfo info{*image, std::nullopt, path};
    if (allowsEditing_) info.editedImage = squareCrop(*image);
    if (delegate) delegate->imagePickerControllerDidFinishPicking(*this, info);
}

void ImagePickerController::cancel() {
    auto keep = shared_from_this();
    if (auto delegate = delegate_.lock()) delegate->imagePickerControllerDidCancel(*this);
}

void ImagePickerController::loadView() {
    auto view = std::make_shared<PickerView>();
    view->setBackgroundColor(Color::systemBackground());
    view->title = std::make_shared<Label>(source_ == ImagePickerSourceType::Camera ? "Camera" : "Photos");
    view->title->setTextAlignment(TextAlignment::Center);
    view->addSubview(view->title);
    std::weak_ptr<ImagePickerController> weak = std::static_pointer_cast<ImagePickerController>(shared_from_this());
    view->cancel = Button::withTitle("Cancel", [weak] {
        if (auto self = weak.lock()) self->cancel();
    });
    view->addSubview(view->cancel);
    std::vector<std::string> paths;
    if (source_ != ImagePickerSourceType::Camera) paths = picturePaths();
    for (const auto& path : paths) {
        auto image = Image::fromFile(path);
        if (!image || image->isNull()) {
            uiLog().error("Left out of the picker, not an image: %{public}@", path);
            continue;
        }
        auto thumbnail = std::make_shared<ImageView>(squareCrop(*image));
        thumbnail->setContentMode(ContentMode::ScaleAspectFill);
        thumbnail->setClipsToBounds(true);
        thumbnail->setUserInteractionEnabled(true);
        thumbnail->setIsAccessibilityElement(true);
        thumbnail->setAccessibilityLabel(std::filesystem::path(path).filename().string());
        thumbnail->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak, path](GestureRecognizer& g) {
            if (g.state() != GestureRecognized) return;
            if (auto self = weak.lock()) self->pickImageAtPath(path);
        }));
        view->addSubview(thumbnail);
        view->thumbnails.push_back(thumbnail);
    }
    if (view->thumbnails.empty()) {
        view->empty = std::make_shared<Label>(source_ == ImagePickerSourceType::Camera ? "No Camera" : "No Photos");
        view->empty->setTextAlignment(TextAlignment::Center);
        view->empty->setTextColor(Color::secondaryLabel());
        view->addSubview(view->empty);
    }
    setView(view);
}

}  // namespace vorn::ui
