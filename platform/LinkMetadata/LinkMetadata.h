// The link-metadata framework: what a share sheet's header shows (a title, a
// specialisation such as a photo's status line, an image loaded on demand).
// It is a shared object loaded at run time (libVornLinkMetadata.so, beside the
// program); its classes are looked up by name through one C entry point:
//
//   void* lib = dlopen(path, RTLD_NOW);
//   auto lookup = reinterpret_cast<vorn::link::VLLookupClassFunction>(dlsym(lib, vorn::link::kVLLookupClassSymbol));
//   auto metadata = std::static_pointer_cast<vorn::link::VLLinkMetadata>(lookup("VLLinkMetadata")->make());
//
// Only interfaces here: the objects live in the shared object.
#pragma once

#include "Foundation/ItemProvider.h"

#include <memory>
#include <string>

namespace vorn::link {

class VLObject {
public:
    virtual ~VLObject() = default;
    virtual const char* className() const = 0;
};

class VLPhotoStatusMetadata : public VLObject {
public:
    virtual const std::string& status() const = 0;
    virtual void setStatus(std::string status) = 0;
};

class VLImage : public VLObject {
public:
    virtual std::shared_ptr<ItemProvider> itemProvider() const = 0;
    virtual void setItemProvider(std::shared_ptr<ItemProvider> provider) = 0;
};

class VLLinkMetadata : public VLObject {
public:
    virtual const std::string& title() const = 0;
    virtual void setTitle(std::string title) = 0;
    virtual std::shared_ptr<VLObject> specialization() const = 0;
    virtual void setSpecialization(std::shared_ptr<VLObject> specialization) = 0;
    virtual std::shared_ptr<VLImage> image() const = 0;
    virtual void setImage(std::shared_ptr<VLImage> image) = 0;
};

struct VLClass {
    const char* name;
    std::shared_ptr<VLObject> (*make)();
};

using VLLookupClassFunction = const VLClass* (*)(const char* name);
inline constexpr const char* kVLLookupClassSymbol = "VLLookupClass";
inline constexpr const char* kVLLibraryName = "libVornLinkMetadata.so";

}  // namespace vorn::link
