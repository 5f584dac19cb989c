// The header of the share sheet for the first shared photo: a title, a status
// line with the photo's day and a 40 x 40 pt thumbnail loaded when the sheet
// asks for it. Built with the link-metadata framework, which is loaded (once,
// for the life of the process) when the first header is asked for.
//
//   auto provider = std::make_shared<FNVistrelActivityItemProvider>(asset);
//   auto metadata = provider->activityViewControllerLinkMetadata();   // loads the framework
//
// A framework that cannot be loaded, or a class it lacks, stops the process
// (the library is installed with the application). A thumbnail that cannot be
// made logs one error line and reaches the sheet as an error.
#pragma once

#include "LinkMetadata/LinkMetadata.h"
#include "Photos/DateRangeFormatter.h"
#include "Photos/PhotoAsset.h"
#include "Photos/UI/ActivityViewController.h"

#include <memory>
#include <optional>
#include <string>

class FNVistrelActivityItemProvider {
public:
    static constexpr double kThumbnailSide = 40;  // points
    static constexpr const char* kImageTypeIdentifier = "public.image";

    explicit FNVistrelActivityItemProvider(std::shared_ptr<const vorn::PhotoAsset> asset);

    const std::shared_ptr<const vorn::PhotoAsset>& asset() const { return asset_; }
    const vorn::DateRangeFormatter& dayFormatter() const { return dayFormatter_; }

    // The share sheet's request for link-presentation metadata.
    std::shared_ptr<vorn::link::VLLinkMetadata> activityViewControllerLinkMetadata() { return linkMetadata(); }
    std::shared_ptr<vorn::link::VLLinkMetadata> linkMetadata();
    // What the sheet's header shows, from the metadata.
    static vorn::ShareSheetHeader headerFromMetadata(const std::shared_ptr<vorn::link::VLLinkMetadata>& metadata);

    // The framework: its path beside the program, whether it was loaded, and its loading (fatal on failure).
    static std::string frameworkPath();
    static bool isFrameworkLoaded();
    static std::size_t frameworkLoadCount();
    static const vorn::link::VLClass& frameworkClass(const char* name, const std::string& path = frameworkPath());

private:
    std::shared_ptr<const vorn::PhotoAsset> asset_;
    vorn::DateRangeFormatter dayFormatter_{1};
};
