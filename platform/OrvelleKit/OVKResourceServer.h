// A small HTTPS server for resources: files (or bytes) under unguessable
// paths, TLS with a server identity, and, when client anchors are given, only
// clients whose certificate they sign. One thread of its own; one request
// per connection (GET only).
//
//   OVKResourceServer::Configuration c{identity, anchors, "127.0.0.1"};
//   auto server = OVKResourceServer::start(c);                   // Expected<shared_ptr>
//   server->addFile("/K3…/notes.pdf", path, /*maximumDownloads=*/1);
//   server->addData("/photo.png", bytes);   server->addStatus("/gone.png", 404);
//   auto url = server->baseURL() + "/photo.png";                  // https://127.0.0.1:PORT/photo.png
//
// Events come on the server's thread through the handler (start, finish
// with an error or none). Thread-safe.
#pragma once

#include "OrvelleKit/OVKCertificate.h"
#include "OrvelleKit/OVKIdentity.h"

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class OVKResourceServer {
public:
    struct Configuration {
        std::shared_ptr<OVKIdentity> serverIdentity;
        std::vector<std::shared_ptr<OVKCertificate>> clientAnchors;  // empty: any client
        std::string bindAddress = "127.0.0.1";
        std::uint16_t port = 0;
    };
    enum class Event { DownloadDidStart, DownloadDidFinish };
    using Handler = std::function<void(Event, const std::string& path, std::optional<vorn::Error>)>;

    static vorn::Expected<std::shared_ptr<OVKResourceServer>> start(Configuration configuration);
    ~OVKResourceServer();
    void stop();

    void setHandler(Handler handler);
    void addFile(std::string path, std::string filePath, int maximumDownloads = -1);
    void addData(std::string path, vorn::Data data);
    void addStatus(std::string path, int status);
    // Downloads of a path completed so far, and whether every limited path is used up.
    int downloadsOfPath(const std::string& path) const;
    bool allDownloadsUsed() const;

    std::uint16_t port() const { return port_; }
    std::string baseURL() const;
    std::uint64_t connectionCount() const { return connections_; }

    OVKResourceServer(const OVKResourceServer&) = delete;
    OVKResourceServer& operator=(const OVKResourceServer&) = delete;
    OVKResourceServer() = default;

private:
    struct Route {
        std::string filePath;
        vorn::Data data;
        int status = 200;
        int maximumDownloads = -1;
        int downloads = 0;
    };
    void run();
    void serve(int fd);

    Configuration configuration_;
    void* ctx_ = nullptr;  // SSL_CTX
    int listenFd_ = -1;
    int wakeFd_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> connections_{0};
    mutable std::mutex mutex_;
    std::map<std::string, Route> routes_;
    Handler handler_;
};
