#include "FNVistrelActivityItemProvider.h"

#include "FNLog.h"
#include "FNResources.h"

#include "Photos/ImageManager.h"
#include "Photos/PhotosLog.h"
#include "Photos/UI/PhotosUIImages.h"

#include "Foundation/LocalizedStrings.h"
#include "UI/Screen.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

using namespace vorn;
using namespace vorn::link;

namespace {

struct Framework {
    std::mutex mutex;
    void* handle = nullptr;
    VLLookupClassFunction lookup = nullptr;
    std::map<std::string, const VLClass*> classes;
    std::size_t loads = 0;
};

Framework& framework() {
    static Framework f;
    return f;
}

[[noreturn]] void stop(const std::string& text) {
    fnLog().fault("%{public}s", text.c_str());
    std::fprintf(stderr, "%s\n", text.c_str());
    std::abort();
}

const Logger& photosLog() {
    static const Logger logger(PhotosLog::kSubsystem, PhotosLog::kCategory);
    return logger;
}

}  // namespace

FNVistrelActivityItemProvider::FNVistrelActivityItemProvider(std::shared_ptr<const PhotoAsset> asset) : asset_(std::move(asset)) {
    dayFormatter_.setUsesLocalDates(true);
}

std::string FNVistrelActivityItemProvider::frameworkPath() {
    // Shipped beside the program: its own folder, else the build's bin folder next to it.
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::filesystem::path dir = n > 0 ? std::filesystem::path(std::string(exe, std::size_t(n))).parent_path() : ".";
    auto beside = dir / kVLLibraryName;
    if (std::filesystem::exists(beside)) return beside.string();
    return (dir.parent_path() / "bin" / kVLLibraryName).string();
}

bool FNVistrelActivityItemProvider::isFrameworkLoaded() {
    std::lock_guard lock(framework().mutex);
    return framework().handle != nullptr;
}

std::size_t FNVistrelActivityItemProvider::frameworkLoadCount() {
    std::lock_guard lock(framework().mutex);
    return framework().loads;
}

const VLClass& FNVistrelActivityItemProvider::frameworkClass(const char* name, const std::string& path) {
    auto& f = framework();
    std::lock_guard lock(f.mutex);
    if (!f.handle) {
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* error = dlerror();
            stop(error ? error : ("cannot load " + path));
        }
        auto lookup = reinterpret_cast<VLLookupClassFunction>(dlsym(handle, kVLLookupClassSymbol));
        if (!lookup) stop(std::string("Unable to find class ") + name);
        f.handle = handle;
        f.lookup = lookup;
        ++f.loads;
    }
    auto it = f.classes.find(name);
    if (it != f.classes.end()) return *it->second;
    const VLClass* c = f.lookup(name);
    if (!c || !c->make) stop(std::string("Unable to find class ") + name);
    f.classes[name] = c;
    return *c;
}

std::shared_ptr<VLLinkMetadata> FNVistrelActivityItemProvider::linkMetadata() {
    std::string status = asset_ ? dayFormatter_.stringFromDate(asset_->creationDate()) : std::string();
    auto specialization = std::static_pointer_cast<VLPhotoStatusMetadata>(frameworkClass("VLPhotoStatusMetadata").make());
    specialization->setStatus(status);

    auto metadata = std::static_pointer_cast<VLLinkMetadata>(frameworkClass("VLLinkMetadata").make());
    static const LocalizedStrings strings(FNResources::folder());
    metadata->setTitle(strings.localizedString("SHARE_SINGLE_PHOTO_TITLE", "", "Flashnook"));
    metadata->setSpecialization(specialization);

    auto provider = std::make_shared<ItemProvider>();
    std::shared_ptr<const PhotoAsset> asset = asset_;
    provider->registerObject(kImageTypeIdentifier, ItemProvider::Visibility::All, [asset](ItemProvider::Completion done) {
        double scale = ui::Screen::main().scale();
        int side = int(kThumbnailSide * scale);
        ImageRequestOptions options;
        options.networkAccessAllowed = true;
        options.deliveryMode = ImageDeliveryMode::HighQualityFormat;
        options.resizeMode = ImageResizeMode::Fast;
        ImageManager::defaultManager()->requestImage(
            asset, side, side, ImageContentMode::AspectFill, options, [done](std::shared_ptr<PixelBuffer> image, const Dictionary& info) {
                if (image) {
                    done(PhotosUIImages::imageFromPixelBuffer(*image), std::nullopt);
                    return;
                }
                Error error = Error("VornPhotosErrorDomain", 0, {});
                if (const Value* value = info.find("Error"))
                    if (auto dict = value->asDictionary())
                        if (auto decoded = Error::fromDictionary(*dict)) error = *decoded;
                photosLog().error("%s: Error fetching thumbnail image data: %@", "FNVistrelActivityItemProvider.thumbnailLoadHandler", error);
                done(std::any(), error);
            });
    });
    auto image = std::static_pointer_cast<VLImage>(frameworkClass("VLImage").make());
    image->setItemProvider(provider);
    metadata->setImage(image);
    return metadata;
}

ShareSheetHeader FNVistrelActivityItemProvider::headerFromMetadata(const std::shared_ptr<VLLinkMetadata>& metadata) {
    ShareSheetHeader header;
    if (!metadata) return header;
    header.title = metadata->title();
    if (auto s = metadata->specialization(); s && std::string(s->className()) == "VLPhotoStatusMetadata")
        header.status = std::static_pointer_cast<VLPhotoStatusMetadata>(s)->status();
    if (auto image = metadata->image(); image && image->itemProvider()) {
        auto provider = image->itemProvider();
        header.loadImage = [provider](ShareSheetHeader::ImageCompletion completion) {
            provider->loadObject(kImageTypeIdentifier, [completion](std::any object, std::optional<Error> error) {
                auto* picture = std::any_cast<ui::Image>(&object);
                completion(picture ? std::optional<ui::Image>(*picture) : std::nullopt, error);
            });
        };
    }
    return header;
}
