#include "Media/CaptureDevice.h"

#include "Media/MediaError.h"
#include "Media/V4L2Probe.h"

#include <map>
#include <mutex>

namespace vorn {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<int, CaptureSource> sources;
    std::map<int, std::vector<CaptureDeviceFormat>> formats;
};

Registry& registry() {
    static Registry* r = new Registry;  // process-wide, never torn down
    return *r;
}

const std::vector<CaptureDeviceFormat>& configuredFormats() {
    static const std::vector<CaptureDeviceFormat> list{{640, 480}, {1280, 720}, {1280, 960}, {1920, 1080}};
    return list;
}

void ensureDefaults(Registry& r) {
    if (r.sources.empty()) {
        CaptureSource front, back;
        front.pattern = "smpte";
        back.pattern = "pinwheel";
        r.sources[1] = front;
        r.sources[0] = back;
    }
}

}  // namespace

CaptureDevicePosition CaptureDevice::positionForDeviceNumber(int number) {
    return number == 1 || number == 8 || number == 9 ? CaptureDevicePosition::Front : CaptureDevicePosition::Back;
}

void CaptureDevice::setSource(int number, CaptureSource source) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    ensureDefaults(r);
    r.sources[number] = std::move(source);
}

void CaptureDevice::setFormats(int number, std::vector<CaptureDeviceFormat> formats) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.formats[number] = std::move(formats);
}

void CaptureDevice::resetToDefaults() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.sources.clear();
    r.formats.clear();
}

Expected<CaptureDevice> CaptureDevice::deviceWithNumber(int number) {
    auto& r = registry();
    CaptureDevice device;
    {
        std::lock_guard lock(r.mutex);
        ensureDefaults(r);
        auto it = r.sources.find(number);
        if (it == r.sources.end())
            return makeUnexpected(mediaError(MediaErrorCode::UnknownDevice, "No camera device " + std::to_string(number)));
        device.number = number;
        device.source = it->second;
        if (auto f = r.formats.find(number); f != r.formats.end()) device.formats = f->second;
    }
    if (device.formats.empty()) {
        if (device.source.kind == CaptureSource::Kind::V4L2)
            device.formats = probeV4L2Formats(device.source.path);
        else
            device.formats = configuredFormats();
    }
    return device;
}

std::vector<CaptureDevice> CaptureDevice::devices() {
    std::vector<int> numbers;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        ensureDefaults(r);
        for (auto& [n, s] : r.sources) numbers.push_back(n);
    }
    std::vector<CaptureDevice> result;
    for (int n : numbers)
        if (auto d = deviceWithNumber(n)) result.push_back(std::move(*d));
    return result;
}

std::optional<CaptureDevice> CaptureDevice::defaultDeviceWithPosition(CaptureDevicePosition position) {
    for (auto& d : devices())
        if (d.position() == position) return d;
    return std::nullopt;
}

}  // namespace vorn
