#include "DVYClassRosterController.h"

#include "DVYLog.h"
#include "Foundation/PropertyList.h"
#include "Lobby/LYError.h"
#include "OrvelleKit/OVKOrvelleConfiguration.h"

std::shared_ptr<DVYClassRosterController> DVYClassRosterController::make(const DVYContainerSupport& container, Apply apply,
                                                                         Source source) {
    return std::shared_ptr<DVYClassRosterController>(new DVYClassRosterController(container, std::move(apply), std::move(source)));
}

DVYClassRosterController::DVYClassRosterController(const DVYContainerSupport& container, Apply apply, Source source)
    : container_(container),
      apply_(std::move(apply)),
      source_(source ? std::move(source) : Source(&OVKOrvelleConfiguration::fetchConfiguration)),
      writer_(vorn::DispatchQueue::makeSerial("com.quorvin.Doorvey.roster-writer")) {}

void DVYClassRosterController::queueApply(std::shared_ptr<LYClassConfiguration> configuration) {
    std::weak_ptr<DVYClassRosterController> weak = weak_from_this();
    vorn::DispatchQueue::main().async([weak, configuration] {
        if (auto self = weak.lock()) self->apply_(configuration);
    });
}

void DVYClassRosterController::readCachedClassRoster() {
    auto cached = container_.cachedClassConfiguration();
    if (cached) DVYLog().notice("Cached configuration found.");
    else DVYLog().notice("Cached configuration not found. Setting up Doorvey with no configuration...");
    queueApply(std::move(cached));
}

void DVYClassRosterController::fetchConfiguration() {
    DVYLog().notice("Fetching configuration");
    const std::uint64_t sequence = ++issued_;
    std::weak_ptr<DVYClassRosterController> weak = weak_from_this();
    vorn::DispatchQueue::global().async([weak, sequence] {
        auto self = weak.lock();
        if (!self) return;
        self->source_([weak, sequence](std::optional<vorn::Dictionary> configuration, std::optional<vorn::Error> error) {
            auto self = weak.lock();
            if (!self) return;
            self->writer_->async([weak, sequence, configuration = std::move(configuration), error = std::move(error)]() mutable {
                if (auto self = weak.lock()) self->handleAnswer(sequence, std::move(configuration), std::move(error));
            });
        });
    });
}

bool DVYClassRosterController::claim(std::uint64_t sequence) {
    if (sequence < newestHandled_) {
        DVYLog().notice("Dropping configuration answer %llu: answer %llu was newer", static_cast<unsigned long long>(sequence),
                        static_cast<unsigned long long>(newestHandled_));
        return false;
    }
    newestHandled_ = sequence;
    return true;
}

void DVYClassRosterController::handleAnswer(std::uint64_t sequence, std::optional<vorn::Dictionary> configuration,
                                            std::optional<vorn::Error> error) {
    DVYLog().notice("Response received from fetch configuration request.");
    if (error) {
        // Not an answer about the roster at all: what we show stays.
        DVYLog().error("Fetching the configuration failed: %@. Keeping the cached configuration.", *error);
        return;
    }
    if (!claim(sequence)) return;
    if (!configuration) {
        DVYLog().notice("Null configuration received.");
        if (!container_.rosterFileExists()) return;
        DVYLog().notice("Removing the cached configuration.");
        if (auto removed = container_.removeRosterFile(); !removed) DVYLog().error("%@", removed.error());
        DVYLog().notice("Setting up Doorvey with no configuration...");
        return queueApply(nullptr);
    }
    DVYLog().notice("Valid configuration fetched.");
    if (auto cached = container_.cachedClassConfiguration(); cached && cached->dictionary() == *configuration) {
        DVYLog().notice("Doorvey has the same configuration with the fetched configuration. No need to update the UI...");
        return;
    }
    auto classConfiguration = LYClassConfiguration::make(std::move(*configuration));
    const std::string file = container_.classRosterInformationFileURL();
    DVYLog().notice("Archiving the configuration object to file path: %@ \n", file);
    if (auto archive = classConfiguration->archivedData(); !archive) {
        DVYLog().error("%s: Failed to archive classConfiguration", __func__);
    } else if (auto written = container_.writeRosterFile(*archive); !written) {
        DVYLog().error("Writing the roster file failed: %@", written.error());
    }
    DVYLog().debug(" Configuration: %{private}@", vorn::Value(classConfiguration->dictionary()));
    DVYLog().notice("Configuration is fetched and parsed successfully! Setting up Doorvey accordingly...");
    queueApply(std::move(classConfiguration));
}

void DVYClassRosterController::saveClassConfiguration(std::optional<vorn::Data> archive,
                                                      std::function<void(std::optional<vorn::Error>)> completion) {
    std::shared_ptr<LYClassConfiguration> configuration;
    if (archive) {
        auto decoded = LYClassConfiguration::unarchive(*archive);
        if (decoded) configuration = *decoded;
        else DVYLog().error("The handed-over class configuration does not decode: %@", decoded.error());
    }
    if (!configuration) {
        if (completion) completion(LYError::errorWithCode(LYErrorCodeClassNotFound));
        return;
    }
    const std::uint64_t sequence = ++issued_;
    std::weak_ptr<DVYClassRosterController> weak = weak_from_this();
    writer_->async([weak, sequence, configuration, completion] {
        auto self = weak.lock();
        if (!self) return;
        if (!self->claim(sequence)) {
            if (completion) vorn::DispatchQueue::main().async([completion] { completion(std::nullopt); });
            return;
        }
        DVYLog().notice("Writing file to URL:\n %@ \n", self->container_.classRosterInformationFileURL());
        auto bytes = vorn::PropertyList::encode(vorn::Value(configuration->dictionary()));
        if (!bytes) DVYLog().error("%@", bytes.error());
        else if (auto written = self->container_.writeRosterFile(*bytes); !written) DVYLog().error("%@", written.error());
        vorn::DispatchQueue::main().async([weak, configuration, completion] {
            if (auto self = weak.lock()) self->apply_(configuration);
            if (completion) completion(std::nullopt);
        });
    });
}
