#include "OrvelleKit/OVKResourceHosting.h"

#include "OrvelleKit/OVKHelpers.h"

#include "Foundation/DispatchQueue.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/UUID.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"
#include "Quendle/QNDError.h"

#include <sys/stat.h>

namespace {
const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "ResourceHosting");
    return logger;
}
std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }
}  // namespace

vorn::Dictionary OVKResource::dictionaryValue() const { return {{"url", url}, {"name", name}, {"size", size}}; }

std::optional<OVKResource> OVKResource::fromDictionary(const vorn::Dictionary& d) {
    auto url = d.string("url");
    if (!url) return std::nullopt;
    return OVKResource{*url, d.string("name").value_or(""), d.integer("size")};
}

OVKHostResourcesOperation::OVKHostResourcesOperation(OVKHostResourcesConfiguration configuration,
                                                     std::weak_ptr<OVKHostResourcesOperationDelegate> delegate)
    : configuration_(std::move(configuration)), delegate_(std::move(delegate)) {}

OVKHostResourcesOperation::~OVKHostResourcesOperation() { stopServer(); }

void OVKHostResourcesOperation::main() {
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<OVKHostResourcesOperation>(weak.lock())) self->startHosting();
    });
}

void OVKHostResourcesOperation::startHosting() {
    if (!isExecuting() || isEnded()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    log().info("Starting to host %{public}d files", std::int64_t(configuration_.fileURLs.size()));
    auto server = OVKResourceServer::start({configuration_.serverIdentity, configuration_.trustedCertificates, configuration_.bindAddress, 0});
    if (!server) {
        log().error("Cannot host: %{public}@", server.error().description());
        return endOperationWithError(server.error());
    }
    server_ = *server;
    for (const auto& url : configuration_.fileURLs) {
        auto path = ovk_pathFromFileURL(url);
        struct stat st {};
        if (!path || ::stat(path->c_str(), &st) != 0) {
            stopServer();
            return endOperationWithError(vorn::Error(vorn::kPOSIXErrorDomain, ENOENT, {{vorn::kFilePathErrorKey, url}}));
        }
        // An unguessable path per file: only the teacher told of it can ask for it.
        std::string route = "/" + vorn::UUID::random().uuidString() + ovk_fileURLWithPath("/" + baseName(*path)).substr(7);
        OVKResource resource{server_->baseURL() + route, baseName(*path), std::int64_t(st.st_size)};
        server_->addFile(route, *path, configuration_.maximumAllowedDownloads);
        byPath_[route] = {resource, url};
        published_.push_back(resource);
    }
    server_->setHandler([weak = weak_from_this()](OVKResourceServer::Event event, const std::string& path, std::optional<vorn::Error> error) {
        vorn::DispatchQueue::main().async([weak, event, path, error] {
            if (auto self = std::static_pointer_cast<OVKHostResourcesOperation>(weak.lock())) self->serverEvent(event, path, error);
        });
    });
    log().info("Hosting %{public}d files on port %{public}d", std::int64_t(published_.size()), std::int64_t(server_->port()));
    if (auto delegate = delegate_.lock()) delegate->hostResourcesOperationDidPublishResources(*this, published_);
}

void OVKHostResourcesOperation::serverEvent(OVKResourceServer::Event event, const std::string& path, std::optional<vorn::Error> error) {
    if (!isExecuting() || isEnded() || !server_) return;
    auto it = byPath_.find(path);
    if (it == byPath_.end()) return;
    auto delegate = delegate_.lock();
    if (event == OVKResourceServer::Event::DownloadDidStart) {
        if (delegate) delegate->hostResourcesOperationDownloadDidStart(*this, it->second.first, it->second.second);
        return;
    }
    if (delegate) delegate->hostResourcesOperationDownloadDidFinish(*this, it->second.first, it->second.second, error);
    if (error) {
        stopServer();
        return endOperationWithError(*error);
    }
    if (server_->allDownloadsUsed()) {
        stopServer();
        endOperationWithResultObject();
    }
}

void OVKHostResourcesOperation::stopServer() {
    if (server_) server_->stop();
    server_.reset();
}

void OVKHostResourcesOperation::cancel() {
    QNDOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<OVKHostResourcesOperation>(weak.lock());
        if (!self) return;
        self->stopServer();
        if (self->isExecuting() && !self->isEnded()) self->endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    });
}

OVKDownloadResourcesOperation::OVKDownloadResourcesOperation(std::vector<OVKResource> resources, std::shared_ptr<OVKIdentity> identity,
                                                             std::vector<std::shared_ptr<OVKCertificate>> anchors, std::string folder)
    : resources_(std::move(resources)), folder_(std::move(folder)) {
    OVKURLSessionConfiguration configuration;
    configuration.clientIdentity = std::move(identity);
    configuration.trustedAnchors = std::move(anchors);
    // The teacher is named by the course's anchor, not by a host name.
    configuration.verifyHostName = false;
    configuration.maximumBytes = kMaximumBytes;
    session_ = OVKURLSession::make(std::move(configuration));
    setTotalUnitCount(std::int64_t(resources_.size()) * 100);
}

void OVKDownloadResourcesOperation::main() {
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<OVKDownloadResourcesOperation>(weak.lock())) self->next();
    });
}

void OVKDownloadResourcesOperation::next() {
    if (!isExecuting() || isEnded()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    if (index_ == resources_.size()) return endOperationWithResultObject();
    if (auto made = vorn::VornRoot::ensureFolder(folder_, 0700); !made) return endOperationWithError(made.error());
    const auto resource = resources_[index_];
    session_->download(resource.url, [weak = weak_from_this(), resource](OVKURLResponse response) {
        auto self = std::static_pointer_cast<OVKDownloadResourcesOperation>(weak.lock());
        if (!self || !self->isExecuting() || self->isEnded()) return;
        if (self->isCancelled()) return self->endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
        if (response.error) return self->endOperationWithError(*response.error);
        if (response.statusCode != 200) return self->endOperationWithError(vorn::Error("HTTP", response.statusCode));
        // The name the teacher gave is only a file name: no folders, nothing hidden.
        std::string name = baseName(resource.name);
        if (name.empty() || name == "." || name == ".." || name.starts_with('.')) name = "download";
        std::string path = self->folder_ + "/" + std::to_string(self->index_ + 1) + "-" + name;
        if (auto written = vorn::writeFileAtomically(path, response.data); !written) return self->endOperationWithError(written.error());
        self->fileURLs_.push_back(ovk_fileURLWithPath(path));
        ++self->index_;
        self->setCompletedUnitCount(std::int64_t(self->index_) * 100);
        self->next();
    });
}

void OVKDownloadResourcesOperation::cancel() {
    QNDOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<OVKDownloadResourcesOperation>(weak.lock());
        if (self && self->isExecuting() && !self->isEnded()) self->endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    });
}
