// Something that hands over an object of a type on request, loading it only
// when asked (a share sheet's thumbnail, a pasted picture). Handlers are
// registered per type identifier; loadObject runs the handler of that type.
//
//   auto provider = std::make_shared<ItemProvider>();
//   provider->registerObject("public.image", ItemProvider::Visibility::All,
//       [](ItemProvider::Completion done) { ... done(image, std::nullopt); });
//   provider->loadObject("public.image", [](std::any object, std::optional<Error> e) { ... });
//
// Header-only (no state of its own), so plug-ins loaded at run time share it.
#pragma once

#include "Foundation/Error.h"

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace vorn {

class ItemProvider {
public:
    enum class Visibility { All = 0, Team = 1, OwnProcess = 2 };
    using Completion = std::function<void(std::any object, std::optional<Error> error)>;
    // Starts loading and calls the completion when done; answers no progress object.
    using LoadHandler = std::function<void(Completion completion)>;

    void registerObject(const std::string& typeIdentifier, Visibility visibility, LoadHandler handler) {
        handlers_[typeIdentifier] = {visibility, std::move(handler)};
    }
    bool hasItemConformingTo(const std::string& typeIdentifier) const { return handlers_.count(typeIdentifier) != 0; }
    std::optional<Visibility> visibility(const std::string& typeIdentifier) const {
        auto it = handlers_.find(typeIdentifier);
        return it == handlers_.end() ? std::nullopt : std::optional(it->second.first);
    }
    // False when no handler is registered for the type.
    bool loadObject(const std::string& typeIdentifier, Completion completion) const {
        auto it = handlers_.find(typeIdentifier);
        if (it == handlers_.end()) return false;
        it->second.second(std::move(completion));
        return true;
    }

private:
    std::map<std::string, std::pair<Visibility, LoadHandler>> handlers_;
};

}  // namespace vorn
