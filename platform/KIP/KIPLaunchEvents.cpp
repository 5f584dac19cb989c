#include "KIP/KIPLaunchEvents.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/Immortal.h"
#include "Foundation/VornRoot.h"
#include "KIP/KIPError.h"
#include "Log/Log.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

namespace vorn {
namespace {

const Logger& log() {
    static const Logger logger("com.quorvin.kip", "LaunchEvents");
    return logger;
}

struct Stream {
    std::string name;
    std::string folder;
    int inotifyFd = -1;
    WatchHandle watch;
    std::shared_ptr<DispatchQueue> queue;
    KIPLaunchEvents::Handler handler;
    ~Stream() {
        watch.cancel();
        if (inotifyFd >= 0) ::close(inotifyFd);
    }
};

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Stream>> streams;
};

Registry& registry() {
    static Immortal<Registry> shared;
    return shared.value;
}

Error streamError(const std::string& stream) {
    return makeKIPError(kKIPErrorMalformedMessage, "invalid launch event stream name " + stream);
}

// Takes every waiting event of the stream, oldest first.
void drain(const std::shared_ptr<Stream>& stream) {
    if (stream->inotifyFd >= 0) {
        char buffer[4096];
        while (::read(stream->inotifyFd, buffer, sizeof buffer) > 0) {
        }
    }
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(stream->folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name[0] != '.' && name.ends_with(".plist")) names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        const std::string path = stream->folder + "/" + name;
        const std::string claimed = stream->folder + "/." + name + ".claimed-" + std::to_string(::getpid());
        if (::rename(path.c_str(), claimed.c_str()) != 0) continue;  // another process took it
        auto value = readPropertyListFile(claimed, PropertyListLimits{4u << 20, 64});
        ::unlink(claimed.c_str());
        if (!value || !value->isDictionary()) {
            log().error("Dropping malformed launch event %{public}@ of %{public}@", name, stream->name);
            continue;
        }
        Dictionary event = *value->asDictionary();
        std::weak_ptr<Stream> weak = stream;
        Task task = [weak, event = std::move(event)] {
            if (auto s = weak.lock()) s->handler(event);
        };
        if (stream->queue) {
            stream->queue->async(std::move(task));
        } else {
            DispatchQueue::main().async(std::move(task));
        }
    }
}

}  // namespace

bool KIPLaunchEvents::isValidStreamName(std::string_view stream) {
    if (stream.empty() || stream.size() > 200 || stream[0] == '.') return false;
    return std::all_of(stream.begin(), stream.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
}

std::string KIPLaunchEvents::folderForStream(const std::string& stream) {
    return VornRoot::runFolder() + "/events/" + stream;
}

std::optional<Error> KIPLaunchEvents::setHandler(const std::string& stream, std::shared_ptr<DispatchQueue> queue,
                                                 Handler handler, RunLoop* runLoop) {
    if (!isValidStreamName(stream)) return streamError(stream);
    if (!handler) return makeKIPError(kKIPErrorMalformedMessage, "no handler");
    if (auto run = VornRoot::ensureRunFolder(); !run) return run.error();
    auto entry = std::make_shared<Stream>();
    entry->name = stream;
    entry->folder = folderForStream(stream);
    entry->queue = std::move(queue);
    entry->handler = std::move(handler);
    if (auto made = createDirectory(entry->folder, 0700); !made) return made.error();
    entry->inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (entry->inotifyFd < 0) return posixError(errno);
    if (::inotify_add_watch(entry->inotifyFd, entry->folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0)
        return posixError(errno, entry->folder);
    RunLoop& loop = runLoop ? *runLoop : RunLoop::main();
    std::weak_ptr<Stream> weak = entry;
    entry->watch = loop.watch(entry->inotifyFd, WatchEvents::Readable, [weak](WatchEvents) {
        if (auto s = weak.lock()) drain(s);
    });
    {
        std::lock_guard lock(registry().mutex);
        registry().streams[stream] = entry;
    }
    loop.post([weak] {
        if (auto s = weak.lock()) drain(s);
    });
    return std::nullopt;
}

void KIPLaunchEvents::removeHandler(const std::string& stream) {
    std::shared_ptr<Stream> removed;
    std::lock_guard lock(registry().mutex);
    auto it = registry().streams.find(stream);
    if (it == registry().streams.end()) return;
    removed = std::move(it->second);
    registry().streams.erase(it);
}

std::optional<Error> KIPLaunchEvents::post(const std::string& stream, const Dictionary& event) {
    if (!isValidStreamName(stream)) return streamError(stream);
    if (auto run = VornRoot::ensureRunFolder(); !run) return run.error();
    const std::string folder = folderForStream(stream);
    if (auto made = createDirectory(folder, 0700); !made) return made.error();
    static std::atomic<unsigned> sequence{0};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    char name[96];
    std::snprintf(name, sizeof name, "%020llu-%010d-%06u.plist",
                  static_cast<unsigned long long>(now.tv_sec) * 1000000000ull + static_cast<unsigned long long>(now.tv_nsec),
                  int(::getpid()), sequence.fetch_add(1) % 1000000u);
    if (auto written = writePropertyListFile(folder + "/" + name, Value(event), PropertyListFormat::Binary, 0600);
        !written)
        return written.error();
    return std::nullopt;
}

}  // namespace vorn
