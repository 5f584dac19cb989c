// Feeds arbitrary bytes to the frame entry. The first byte picks the device
// family; the rest is split into frames at 0xFE 0xFE markers so sequences of
// frames (and the state they leave behind) are explored too.
#include "KalmeraAlg.h"
#include "Log/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        vorn::LogSystem::setMinimumLevel(vorn::LogLevel::Fault);
        return true;
    }();
    (void)quiet;
    if (size < 1) return 0;
    static KMBinaryFilter* filter = DGCreateBinaryFilter();
    const int32_t families[] = {24, 25, 27, 28, 29, 30, 31, 34, 35, 36, 26, 0};
    const int32_t config[2] = {families[data[0] % (sizeof families / sizeof families[0])], 0};
    int32_t echo;
    KMBinaryFilterInit(filter, config, &echo);
    std::vector<uint8_t> frame;
    for (size_t i = 1; i <= size; ++i) {
        const bool end = i == size || (data[i] == 0xFE && i + 1 < size && data[i + 1] == 0xFE);
        if (!end) {
            frame.push_back(data[i]);
            continue;
        }
        // An exact-size heap copy so reads past the frame are caught.
        std::vector<uint8_t> exact(frame);
        uint8_t* bytes = exact.empty() ? nullptr : exact.data();
        uint32_t length = static_cast<uint32_t>(exact.size());
        if (bytes) KMBinaryFilterProcessFrame(filter, &bytes, &length);
        frame.clear();
        ++i;
    }
    return 0;
}
