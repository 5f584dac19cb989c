#include "DeviceServices/DSComputerName.h"

#include "DeviceServices/DSDeviceSettings.h"
#include "Foundation/FileUtilities.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace vorn {

namespace {

std::optional<std::string> fileText(const std::string& path) {
    auto data = readFile(path, 64 * 1024);
    if (!data) return std::nullopt;
    return std::string(data->begin(), data->end());
}

std::string trimmed(std::string text) {
    auto start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return {};
    auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

std::pair<std::string, std::string> splitPath(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

std::optional<std::string> DSComputerName::prettyHostnameFromMachineInfo(const std::string& text) {
    std::size_t position = 0;
    while (position <= text.size()) {
        auto end = text.find('\n', position);
        std::string line = trimmed(text.substr(position, end == std::string::npos ? std::string::npos : end - position));
        position = end == std::string::npos ? text.size() + 1 : end + 1;
        constexpr std::string_view key = "PRETTY_HOSTNAME=";
        if (line.rfind(key, 0) != 0) continue;
        std::string raw = line.substr(key.size()), value;
        char quote = 0;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            char c = raw[i];
            if (quote == 0 && (c == '"' || c == '\'')) { quote = c; continue; }
            if (quote != 0 && c == quote) { quote = 0; continue; }
            if (c == '\\' && i + 1 < raw.size() && quote != '\'') { value += raw[++i]; continue; }
            value += c;
        }
        value = trimmed(value);
        if (!value.empty()) return value;
    }
    return std::nullopt;
}

std::optional<std::string> DSComputerName::computerName() {
    if (auto info = fileText(DSDeviceSettings::machineInfoFile()))
        if (auto pretty = prettyHostnameFromMachineInfo(*info)) return pretty;
    if (auto host = fileText(DSDeviceSettings::hostnameFile())) {
        auto line = trimmed(host->substr(0, host->find('\n')));
        if (!line.empty()) return line;
    }
    char buffer[HOST_NAME_MAX + 1] = {};
    if (::gethostname(buffer, sizeof buffer - 1) == 0 && buffer[0] != 0) return std::string(buffer);
    return std::nullopt;
}

Expected<std::unique_ptr<DSComputerName>> DSComputerName::make(std::function<void()> didChange) {
    std::unique_ptr<DSComputerName> watch(new DSComputerName());
    watch->didChange_ = std::move(didChange);
    watch->fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch->fd_ < 0) return makeUnexpected(posixError(errno, "inotify"));
    const std::string files[2] = {DSDeviceSettings::machineInfoFile(), DSDeviceSettings::hostnameFile()};
    bool any = false;
    for (int i = 0; i < 2; ++i) {
        auto [folder, name] = splitPath(files[i]);
        watch->names_[i] = name;
        constexpr std::uint32_t mask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM;
        if (::inotify_add_watch(watch->fd_, folder.c_str(), mask) >= 0) any = true;
    }
    if (!any) return makeUnexpected(posixError(errno, files[1]));
    auto* raw = watch.get();
    watch->watch_ = RunLoop::main().watch(watch->fd_, WatchEvents::Readable, [raw](WatchEvents) { raw->readEvents(); });
    return watch;
}

DSComputerName::~DSComputerName() {
    watch_.cancel();
    if (fd_ >= 0) ::close(fd_);
}

void DSComputerName::readEvents() {
    alignas(inotify_event) char buffer[4096];
    bool relevant = false;
    for (;;) {
        ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t offset = 0; offset + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            std::string name = event->len ? std::string(event->name) : std::string();
            if (name == names_[0] || name == names_[1]) relevant = true;
            offset += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    if (relevant && didChange_) didChange_();
}

}  // namespace vorn
