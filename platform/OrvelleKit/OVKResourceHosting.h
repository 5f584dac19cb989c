// The class framework's resource hosting and download, and the values they
// pass: a student hosts files for one download each over HTTPS (the course's
// identity as server identity, only the course's anchors as clients), and
// downloads what a teacher hosts with the course's identity, trusting only
// the course's anchors.
//
//   OVKHostResourcesConfiguration c{fileURLs, identity, anchors};
//   c.maximumAllowedDownloads = 1;
//   auto host = std::make_shared<OVKHostResourcesOperation>(c, delegate);   // publishes, then serves
//   auto download = std::make_shared<OVKDownloadResourcesOperation>(resources, identity, anchors, folder);
//
// Both are operations of a QNDOperationQueue; delegate calls and finishes come
// on the main thread.
#pragma once

#include "OrvelleKit/OVKCertificate.h"
#include "OrvelleKit/OVKIdentity.h"
#include "OrvelleKit/OVKResourceServer.h"
#include "OrvelleKit/OVKURLSession.h"

#include "Quendle/QNDOperation.h"

#include "Foundation/Value.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

// One downloadable resource: {"url", "name", "size"}.
struct OVKResource {
    std::string url;
    std::string name;
    std::int64_t size = 0;

    vorn::Dictionary dictionaryValue() const;
    static std::optional<OVKResource> fromDictionary(const vorn::Dictionary& d);
    friend bool operator==(const OVKResource&, const OVKResource&) = default;
    friend auto operator<=>(const OVKResource& a, const OVKResource& b) { return a.url <=> b.url; }
};

struct OVKHostResourcesConfiguration {
    std::vector<std::string> fileURLs;
    std::shared_ptr<OVKIdentity> serverIdentity;
    std::vector<std::shared_ptr<OVKCertificate>> trustedCertificates;
    int maximumAllowedDownloads = 1;
    std::string bindAddress = "127.0.0.1";
};

class OVKHostResourcesOperation;

class OVKHostResourcesOperationDelegate {
public:
    virtual ~OVKHostResourcesOperationDelegate() = default;
    virtual void hostResourcesOperationDidPublishResources(OVKHostResourcesOperation& operation, const std::vector<OVKResource>& resources) = 0;
    virtual void hostResourcesOperationDownloadDidStart(OVKHostResourcesOperation& operation, const OVKResource& resource,
                                                        const std::string& fileURL) = 0;
    virtual void hostResourcesOperationDownloadDidFinish(OVKHostResourcesOperation& operation, const OVKResource& resource,
                                                         const std::string& fileURL, const std::optional<vorn::Error>& error) = 0;
};

// Ends once every file was downloaded its allowed number of times (success),
// with the error of a download that failed, or with Quendle 404 on cancel.
class OVKHostResourcesOperation : public QNDOperation {
public:
    OVKHostResourcesOperation(OVKHostResourcesConfiguration configuration, std::weak_ptr<OVKHostResourcesOperationDelegate> delegate);
    ~OVKHostResourcesOperation() override;
    const std::vector<OVKResource>& publishedResources() const { return published_; }
    void cancel() override;

protected:
    bool isAsynchronous() const override { return true; }
    void main() override;

private:
    void startHosting();
    void serverEvent(OVKResourceServer::Event event, const std::string& path, std::optional<vorn::Error> error);
    void stopServer();

    OVKHostResourcesConfiguration configuration_;
    std::weak_ptr<OVKHostResourcesOperationDelegate> delegate_;
    std::shared_ptr<OVKResourceServer> server_;
    std::vector<OVKResource> published_;
    std::map<std::string, std::pair<OVKResource, std::string>> byPath_;  // path -> resource, file URL
};

// Downloads each resource (100 units of progress each) into `folder`; the
// result is the list of file URLs (resultFileURLs). A transfer past
// maximumBytes (256 MiB) is aborted.
class OVKDownloadResourcesOperation : public QNDOperation {
public:
    static constexpr std::uint64_t kMaximumBytes = 256ull << 20;
    OVKDownloadResourcesOperation(std::vector<OVKResource> resources, std::shared_ptr<OVKIdentity> identity,
                                  std::vector<std::shared_ptr<OVKCertificate>> anchors, std::string folder);
    const std::vector<std::string>& resultFileURLs() const { return fileURLs_; }
    void cancel() override;

protected:
    bool isAsynchronous() const override { return true; }
    void main() override;

private:
    void next();

    std::vector<OVKResource> resources_;
    std::string folder_;
    std::shared_ptr<OVKURLSession> session_;
    std::vector<std::string> fileURLs_;
    std::size_t index_ = 0;
};
