// The stylus manager's messages: framing and hand-off to a service, the
// checks of scan plans and stim settings before they are relayed, and the
// conversion of the stylus descriptor into the touch controller's.
// All integers are little-endian and unaligned; every read checks its length.
#include "DGLumbrelManager.h"

#include "DGLogging.h"

#include "Kernel/KernelTrace.h"

#include <cstdio>
#include <string>

namespace digitra {

using vorn::KernelTrace;

namespace {
const vorn::Logger& log() { return DGLoggingLumbrelManager(); }
void traceError() { KernelTrace::emit(kDGTraceError); }

std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The profile durations after a header; false (logged) when they do not fit.
bool checkDurations(const std::uint8_t* p, std::uint32_t left, std::uint32_t count) {
    const std::uint64_t size = static_cast<std::uint64_t>(count) * 4;
    if (size > left) {
        traceError();
        log().error("Payload length (%u) is smaller than profile duration array size (%u)", left,
                    static_cast<unsigned>(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size));
        return false;
    }
    std::string text;
    char one[24];
    for (std::uint32_t i = 0; i < count; ++i) {
        std::snprintf(one, sizeof one, " %d", static_cast<std::int32_t>(u32(p + 4 * i)));
        text += one;
    }
    log().notice("[DG->SFP] Profile duration:%{public}s", text);
    return true;
}

bool checkSettings(const std::uint8_t* p, std::uint32_t left, std::uint32_t count) {
    const std::uint64_t size = static_cast<std::uint64_t>(count) * 12;
    if (size > left) {
        traceError();
        log().error("Payload length (%u) is smaller than setting array size (%u)", left,
                    static_cast<unsigned>(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size));
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* s = p + 12 * i;
        log().notice("[DG->SFP] %u) Freq: %u Hz, Rising Slew: %u 100uV/uS, Falling Slew: %u 100uV/uS", i, u32(s),
                     u32(s + 4), u32(s + 8));
    }
    return true;
}

// What both checks need first: a body (a null or negative length is none)
// and the touch service's message version. Answers the version, 0 on failure.
std::uint32_t bodyAndVersion(const std::uint8_t* body, std::int64_t length, const DGHIDTouchService* touch,
                             const char* emptyText, std::uint32_t& n) {
    if (!body || length < 0 || length > 0xFFFFFFFFll) {
        traceError();
        log().error(emptyText);
        return 0;
    }
    n = static_cast<std::uint32_t>(length);
    const std::uint32_t version = touch ? touch->version() : 0;
    if (version == 0) {
        traceError();
        log().error("Missing version for touch service (0x%llX) because descriptor was not received or correctly parsed",
                    touch ? touch->senderID() : 0);
    }
    return version;
}
}  // namespace

void DGLumbrelManager::sendMessage(const std::shared_ptr<DGHIDService>& service, const std::string& key,
                                   std::uint32_t type, const std::uint8_t* bytes, std::int64_t length) {
    if (!service) {
        traceError();
        log().error("Failed to send <%{public}s> report because service is null", "");
        return;
    }
    const char* word = service->kind() == DGHIDService::Kind::Touch     ? "touch service"
                       : service->kind() == DGHIDService::Kind::Lumbrel ? "lumbrel service"
                                                                         : "service";
    const char* name = service->stringForMessageType(type);
    if (!name) {
        traceError();
        log().error("Message type %u is invalid for %{public}s", type, word);
        return;
    }
    if (!service->isAvailable()) {
        log().notice("Failed to send <%{public}s> report because %{public}s (0x%llX) is unavailable", name, word,
                     service->senderID());
        return;
    }
    char text[160];
    std::snprintf(text, sizeof text, "Send <%s> to %s (0x%llX)", name, word,
                  static_cast<unsigned long long>(service->senderID()));
    auto data = service->prepareBytes(bytes, length, type);
    if (!data) return;
    service->dispatch(DGHIDServiceReport::reportWithType(type, key, vorn::Value(std::move(*data)), text));
}

void DGLumbrelManager::sendExternalMessage(const std::shared_ptr<DGHIDTouchService>& touch, std::uint32_t type,
                                           const std::uint8_t* bytes, std::int64_t length) {
    sendMessage(touch, "ExternalMessage", type, bytes, length);
}

void DGLumbrelManager::sendLumbrelMessage(const std::shared_ptr<DGHIDLumbrelService>& lumbrel, std::uint32_t type,
                                          const std::uint8_t* bytes, std::int64_t length) {
    sendMessage(lumbrel, "LumbrelMessage", type, bytes, length);
}

void DGLumbrelManager::sendTipStateToLumbrel(const std::shared_ptr<DGHIDLumbrelService>& lumbrel,
                                             std::uint32_t state) {
    std::uint8_t bytes[4];
    put32(bytes, state);
    sendLumbrelMessage(lumbrel, static_cast<std::uint32_t>(DGLumbrelMessageType::TipState), bytes, 4);
}

void DGLumbrelManager::updateServiceVersion(DGHIDService* touch, DGHIDService* lumbrel, std::uint32_t version) {
    if (version != 1 && version != 2) return;
    if (touch) touch->setVersion(version);
    if (lumbrel) lumbrel->setVersion(version);
}

bool DGLumbrelManager::parseScanPlan(const std::uint8_t* body, std::int64_t length, const DGHIDTouchService* touch) {
    std::uint32_t n = 0;
    const std::uint32_t version = bodyAndVersion(body, length, touch, "Scan plan payload is empty", n);
    if (version == 0) return false;
    if (version == 1) {
        if (n < 8) {
            traceError();
            log().error("Payload length (%u) is smaller than QuorvinHIDLumbrelScanPlanV1 (%lu)", n, 8ul);
            return false;
        }
        const std::uint32_t count = u32(body), period = u32(body + 4);
        log().notice("[DG->SFP] Profile count: %u, Frame period: %u nS", count, period);
        return checkDurations(body + 8, n - 8, count);
    }
    if (version == 2) {
        if (n < 4) {
            traceError();
            log().error("Payload length (%u) is smaller than QuorvinHIDLumbrelScanPlanV2 ", n);
            return false;
        }
        return parseScanPlanEndpoints(body, n);
    }
    traceError();
    log().error("This scan plan report is not supported (DG=0x%llX, version=%u)", touch->senderID(), version);
    return false;
}

bool DGLumbrelManager::parseScanPlanEndpoints(const std::uint8_t* body, std::uint32_t n) {
    const std::uint32_t endpoints = u32(body);
    std::uint32_t offset = 4;
    for (std::uint32_t e = 0; e < endpoints; ++e) {
        const std::uint32_t left = n - offset;
        if (left < 16) {
            traceError();
            log().error("Payload length (%u) is smaller than QuorvinHIDLumbrelScanPlanV2 header (%lu)", left, 16ul);
            return false;
        }
        const std::uint8_t* h = body + offset;
        const std::uint32_t count = u32(h + 8);
        log().notice("[DG->SFP] endpoint ID: %u, Scan Plan ID: %u, Profile Count: %u, Frame Period: %u nS", u32(h),
                     u32(h + 4), count, u32(h + 12));
        if (!checkDurations(h + 16, left - 16, count)) return false;
        offset += 16 + count * 4;
    }
    return true;
}

bool DGLumbrelManager::parseStimSetting(const std::uint8_t* body, std::int64_t length,
                                        const DGHIDTouchService* touch) {
    std::uint32_t n = 0;
    const std::uint32_t version = bodyAndVersion(body, length, touch, "Stim setting payload is empty", n);
    if (version == 0) return false;
    if (version == 1) {
        if (n < 12) {
            traceError();
            log().error("Payload length (%u) is smaller than QuorvinHIDLumbrelConfigurationV1 (%lu)", n, 12ul);
            return false;
        }
        const std::uint32_t count = u32(body + 8);
        log().notice("[DG->SFP] Amp: %u mV, Rails: %u, Cnt: %u", u32(body), u32(body + 4), count);
        return checkSettings(body + 12, n - 12, count);
    }
    if (version == 2) {
        if (n < 4) {
            traceError();
            log().error("Payload length (%u) is smaller than QuorvinHIDLumbrelConfigurationV2 ", n);
            return false;
        }
        return parseStimSettingEndpoints(body, n);
    }
    traceError();
    log().error("This stim setting report is not supported (DG=0x%llX, version=%u)", touch->senderID(), version);
    return false;
}

bool DGLumbrelManager::parseStimSettingEndpoints(const std::uint8_t* body, std::uint32_t n) {
    constexpr std::uint32_t kMaxSettings = 10;
    const std::uint32_t endpoints = u32(body);
    std::uint32_t offset = 4;
    for (std::uint32_t e = 0; e < endpoints; ++e) {
        const std::uint32_t left = n - offset;
        if (left < 24) {
            traceError();
            log().error("Payload length (%u) is smaller than QuorvinHIDLumbrelConfigurationEndpointV2 header (%lu)",
                        left, 24ul);
            return false;
        }
        const std::uint8_t* h = body + offset;
        const std::uint32_t flags = u32(h + 8), count = u32(h + 20);
        log().notice("[DG->SFP] Endpoint ID: %u, Scan Plan ID: %u, Option Flags: 0x%x, Amp: %u mV, Rails: %u, Cnt: %u",
                     u32(h), u32(h + 4), flags, u32(h + 12), u32(h + 16), count);
        if (flags & 1) {
            log().notice("Entering pen-to-wake: disabling Timestamp Sync");
            enableTimestampSync(false, false);
        } else {
            log().notice("Timestamp Sync enabled");
            enableTimestampSync(true, false);
        }
        if (count > kMaxSettings) {
            traceError();
            log().error("Stim settings count bigger than max stim settings count (%u > %u)", count, kMaxSettings);
            return false;
        }
        if (!checkSettings(h + 24, left - 24, count)) return false;
        offset += 24 + count * 12;
    }
    return true;
}

bool DGLumbrelManager::createDescriptor(const std::uint8_t* bytes, std::int64_t length, vorn::Data& out,
                                        DGHIDTouchService* touch, DGHIDLumbrelService* lumbrel) {
    auto fail = [](const char* format, auto... args) {
        traceError();
        log().error(format, args...);
        return false;
    };
    if (!touch) return fail("Failed to parse descriptor because touch service is null");
    if (!lumbrel) return fail("Failed to parse descriptor because lumbrel service is null");
    if (!bytes || length < 0) return fail("Descriptor payload is empty");
    if (length == 0) return fail("Payload length (%u) is smaller than DunmoDescriptorHeader size (%lu)", 0u, 1ul);
    const auto n = static_cast<std::uint32_t>(length > 0xFFFFFFFFll ? 0xFFFFFFFFu : length);
    log().notice("[Scribon->SFP] Obtained v%u descriptor from lumbrel service (0x%llX)", static_cast<unsigned>(bytes[0]),
                 lumbrel->senderID());
    if (bytes[0] != 2) return fail("Descriptor report version (%u) is not supported", static_cast<unsigned>(bytes[0]));
    if (n < 20) return fail("Payload length (%u) is smaller than DunmoDescriptorV2 size (%lu)", n, 20ul);
    const std::uint8_t silicon = bytes[1], stylus = bytes[2];
    std::uint32_t siliconID = 0;
    switch (silicon) {
    case 0: siliconID = 0xA00; break;
    case 1: siliconID = 0xA01; break;
    case 16: siliconID = 0x10000A00; break;
    case 17: siliconID = 0x10000A01; break;
    default: return fail("Silicon version (%d) is not supported.", static_cast<int>(silicon));
    }
    std::uint32_t stylusVersion = 0;
    switch (stylus) {
    case 1:
    case 2:
        updateServiceVersion(touch, lumbrel, 1);
        stylusVersion = stylus;
        break;
    case 16:
    case 17:
        updateServiceVersion(touch, lumbrel, 2);
        stylusVersion = stylus == 16 ? 0x100 : 0x101;
        break;
    default: return fail("Lumbrel version (%d) is not supported.", static_cast<int>(stylus));
    }
    const std::uint8_t countsPerMg = bytes[19];
    if (countsPerMg == 0) return fail("Invalid counts per milligram (%u)", 0u);
    const auto pressureMin = static_cast<std::int8_t>(bytes[16]);
    const std::uint16_t pressureMax = u16(bytes + 17);
    lumbrel->setPressureUnit(vorn::Value(static_cast<double>(1.0f / static_cast<float>(countsPerMg))));
    lumbrel->setPressureMin(vorn::Value(static_cast<int>(pressureMin)));
    lumbrel->setPressureMax(vorn::Value(static_cast<unsigned>(pressureMax)));

    const std::uint32_t vppMin = bytes[3] * 1000u, vppMax = bytes[4] * 1000u, vppStep = bytes[5] * 1000u;
    const std::uint32_t freqMin = u16(bytes + 6) * 1000u, freqMax = u16(bytes + 8) * 1000u,
                        freqStep = u16(bytes + 10) * 1000u;
    const std::uint32_t slewMin = bytes[12], slewMax = u16(bytes + 13), slewStep = bytes[15];
    out.assign(44, 0);
    const std::uint32_t fields[11] = {siliconID, stylusVersion, vppMin, vppMax, vppStep, freqMin,
                                      freqMax,   freqStep,      slewMin, slewMax, slewStep};
    for (int i = 0; i < 11; ++i) put32(out.data() + 4 * i, fields[i]);
    log().notice("[Scribon->SFP] silicon version=0x%X, lumbrel version=0x%X", siliconID, stylusVersion);
    log().notice("[Scribon->SFP] Vpp min=%u, max=%u, step=%u", vppMin, vppMax, vppStep);
    log().notice("[Scribon->SFP] Freq min=%u, max=%u, step=%u", freqMin, freqMax, freqStep);
    log().notice("[Scribon->SFP] Slew min=%u, max=%u, step=%u", slewMin, slewMax, slewStep);
    log().notice("[Scribon->SFP] Pressure min=%u, max=%u, cntPerMg=%u", static_cast<unsigned>(bytes[16]),
                 static_cast<unsigned>(pressureMax), static_cast<unsigned>(countsPerMg));
    lumbrel->setDescriptor(out);
    return true;
}

}  // namespace digitra
