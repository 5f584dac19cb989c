// The framework's classes and their lookup by name.
#include "LinkMetadata/LinkMetadata.h"

#include <cstring>

namespace vorn::link {
namespace {

class PhotoStatusMetadata final : public VLPhotoStatusMetadata {
public:
    const char* className() const override { return "VLPhotoStatusMetadata"; }
    const std::string& status() const override { return status_; }
    void setStatus(std::string status) override { status_ = std::move(status); }

private:
    std::string status_;
};

class Image final : public VLImage {
public:
    const char* className() const override { return "VLImage"; }
    std::shared_ptr<ItemProvider> itemProvider() const override { return provider_; }
    void setItemProvider(std::shared_ptr<ItemProvider> provider) override { provider_ = std::move(provider); }

private:
    std::shared_ptr<ItemProvider> provider_;
};

class LinkMetadata final : public VLLinkMetadata {
public:
    const char* className() const override { return "VLLinkMetadata"; }
    const std::string& title() const override { return title_; }
    void setTitle(std::string title) override { title_ = std::move(title); }
    std::shared_ptr<VLObject> specialization() const override { return specialization_; }
    void setSpecialization(std::shared_ptr<VLObject> s) override { specialization_ = std::move(s); }
    std::shared_ptr<VLImage> image() const override { return image_; }
    void setImage(std::shared_ptr<VLImage> image) override { image_ = std::move(image); }

private:
    std::string title_;
    std::shared_ptr<VLObject> specialization_;
    std::shared_ptr<VLImage> image_;
};

const VLClass kClasses[] = {
    {"VLLinkMetadata", [] { return std::shared_ptr<VLObject>(std::make_shared<LinkMetadata>()); }},
    {"VLPhotoStatusMetadata", [] { return std::shared_ptr<VLObject>(std::make_shared<PhotoStatusMetadata>()); }},
    {"VLImage", [] { return std::shared_ptr<VLObject>(std::make_shared<Image>()); }},
};

}  // namespace
}  // namespace vorn::link

extern "C" __attribute__((visibility("default"))) const vorn::link::VLClass* VLLookupClass(const char* name) {
    if (!name) return nullptr;
    for (const auto& c : vorn::link::kClasses)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}
