// The exported constructor, the three callbacks of the filter object, the
// frame checks and the identity merge and write-back on the host's buffer.
#include "KalmeraAlg.h"
#include "KalmeraLog.h"

#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
__attribute__((visibility("default"))) extern const double KalmeraVersionNumber = 15.0;
__attribute__((visibility("default"))) extern const char KalmeraVersionString[] = "@(#)PROGRAM:Kalmera  PROJECT:Kalmera-15\n";
__attribute__((visibility("default"))) uint8_t gKalmeraCookieByte = 0;  // never read or written here
}

namespace {

constexpr uint8_t kPrecisePathFormat = 0x76;
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kContactSize = 48;
constexpr uint32_t kStylusSize = 36;
constexpr uint32_t kStylusSignature = 0xBAADA555u;


bool isPalm(unsigned identity) { return identity >= 6 && identity <= 8; }

void clearState(KMBinaryFilter* f) {
    std::memset(reinterpret_cast<uint8_t*>(f) + offsetof(KMBinaryFilter, paths), 0, sizeof(KMBinaryFilter) - offsetof(KMBinaryFilter, paths));
}

}  // namespace

KM_EXPORT int KMBinaryFilterInit(KMBinaryFilter* f, const int32_t* config, int32_t* out) {
    if (!f || !config) return 1;
    if (out) *out = config[1];
    clearState(f);
    f->geometry.family = config[0];
    alg_InitVaporelPlatformSpecifics(&f->geometry);
    alg_InitRowColXYConvert(&f->geometry);
    alg_InitPathTrackingParams(&f->geometry.tracking, f->geometry.family);
    alg_InitPathDistinguishingLevels(&f->geometry.levels, f->geometry.family);
    alg_InitEdgeStraddleParams(&f->geometry.straddle, f->geometry.family);
    alg_DeriveKalmeraParams(&f->geometry.palm);
    alg_InitTimeState(&f->time, 60);
    alg_InitPathCollection(&f->paths);
    kmLogGeneral().info("FamilyID=%x", static_cast<unsigned>(config[0]));
    kmLogGeneral().notice("Kalmera plugin initialized");
    return 1;
}

KM_EXPORT int KMBinaryFilterProcessFrame(KMBinaryFilter* f, uint8_t** framePointer, uint32_t* lengthPointer) {
    if (!f || !framePointer || !*framePointer || !lengthPointer) return 1;
    uint8_t* frame = *framePointer;
    const uint32_t length = *lengthPointer;
    const vorn::Logger& general = kmLogGeneral();
    if (length <= 7) {
        general.debug("Buffer too small (%u bytes) to contain a Binary Header (%zu bytes)", length, static_cast<size_t>(8));
        return 1;
    }
    if (frame[0] != kPrecisePathFormat) {
        general.debug("This frame (format 0x%x) is not a precise path frame (format 0x%x)", static_cast<unsigned>(frame[0]), static_cast<unsigned>(kPrecisePathFormat));
        return 1;
    }
    if (frame[2] != kHeaderSize) {
        general.error("Header size (%u bytes) does not match that of a V4 Binary Frame Header (%zu bytes)", static_cast<unsigned>(frame[2]), static_cast<size_t>(kHeaderSize));
        return 1;
    }
    if (length <= 31) {
        general.error("Buffer too small (%u bytes) to contain a V4 Binary Frame Header (%zu bytes)", length, static_cast<size_t>(kHeaderSize));
        return 1;
    }
    alg_UpdateTimeState(&f->time, frame[1], kmReadU32(frame + 4));

    const uint32_t flags = kmReadU32(frame + 8);
    const uint64_t pathStart = uint64_t{kHeaderSize} + kmReadU16(frame + 14);
    const uint32_t pathLength = kmReadU16(frame + 16);
    const uint64_t stylusStart = pathStart + pathLength + kmReadU16(frame + 18);
    const uint32_t stylusLength = kmReadU16(frame + 20);
    const uint32_t count = frame[22];
    if (pathStart + pathLength > length) {
        general.error("Buffer too small to contain a Path Payload");
        return 1;
    }
    if (count * kContactSize > pathLength) {
        general.error("Payload too small (%u bytes) to contain %u contacts (%zu bytes each)", pathLength, count, static_cast<size_t>(kContactSize));
        return 1;
    }
    // An unknown family has no electrode grid to classify against: the frame
    // passes through unchanged.
    if (!kmHasGeometry(&f->geometry)) return 1;

    uint8_t* contacts = frame + pathStart;
    KMPathCollection* c = &f->paths;
    for (uint32_t k = 0; k < count; ++k) {
        const uint8_t* r = contacts + k * kContactSize;
        if (r[0] >= kKMPathSlots) continue;
        KMPathSlot* s = &c->slots[r[0]];
        if (r[2] >= 12 || s->identity >= 12) s->identity = r[2];
        s->identityBefore = s->identity;
        s->stage = r[1];
    }
    alg_ReconstructPathTrajectories(contacts, static_cast<int32_t>(count), flags, c, &f->geometry, &f->time);

    c->stylusPresent = 1;
    if (stylusStart + stylusLength > length) {
        general.info("Buffer too small to contain a Lumbrel Payload. No stylus data?");
    } else if (stylusLength < kStylusSize) {
        general.info("Payload too small (%u bytes) to contain Lumbrel Data (%zu bytes)", stylusLength, static_cast<size_t>(kStylusSize));
    } else {
        const uint8_t* stylus = frame + stylusStart;
        if (kmReadU32(stylus) == kStylusSignature && kmReadU16(stylus + 4) == 1 && kmReadU16(stylus + 6) == stylusLength) {
            alg_LoadPathsFromLumbrelHost(stylus, &c->stylus);
            c->stylusPresent = stylus[28];
        } else {
            general.info("Wrong stylus data");
        }
    }

    alg_InterpretPathsPiecemeal(c, &f->geometry, &f->time);

    bool changed = false;
    unsigned fingers = 0;
    unsigned palms = 0;
    int compareDebug = -1;  // the FwCompare debug level, asked at the first contact that needs it
    for (uint32_t k = 0; k < count; ++k) {
        uint8_t* r = contacts + k * kContactSize;
        if (r[0] >= kKMPathSlots) continue;
        const KMPathSlot* s = &c->slots[r[0]];
        const unsigned u = s->identity;
        const unsigned w = r[2];
        const unsigned stage = r[1];
        if (stage == 3 || isPalm(u) != isPalm(s->identityBefore)) changed = true;
        if (stage >= 3 && stage <= 5 && w != u) {
            if (u == 0 || w == 0 || (u <= 5 && w >= 6) || (w <= 5 && u >= 6)) {
                if (compareDebug < 0) compareDebug = kmLogFwCompare().isEnabled(vorn::LogLevel::Debug) ? 1 : 0;
                if (compareDebug)
                    kmLogFwCompare().debug("time=%u \t pid=%2u \t stage=(%u,%u) \t finger_id=(%u,%u)\n", static_cast<unsigned>(f->time.timeMs),
                                  static_cast<unsigned>(r[0]), stage, static_cast<unsigned>(s->stage), w, u);
            }
            if (w <= 8) r[2] = static_cast<uint8_t>(u);
        }
        if (isPalm(u) && r[2] <= 11) {
            r[2] = static_cast<uint8_t>(u);
            ++palms;
        } else if (u >= 1 && u <= 5) {
            ++fingers;
        }
    }
    if (changed) general.notice("number_of_contacts=%u number_of_fingers=%u number_of_palms=%u\n", count, fingers, palms);
    return 1;
}

KM_EXPORT int KMBinaryFilterFree(KMBinaryFilter* f) {
    std::free(f);
    return 1;
}

KM_EXPORT KMBinaryFilter* DGCreateBinaryFilter(void) {
    // One block for all state; calloc clears everything after the callbacks.
    void* block = std::calloc(1, sizeof(KMBinaryFilter));
    if (!block) {
        kmLogGeneral().error("Could not allocate %zu bytes for Kalmera", sizeof(KMBinaryFilter));
        return nullptr;
    }
    KMBinaryFilter* f = static_cast<KMBinaryFilter*>(block);
    f->init = KMBinaryFilterInit;
    f->processFrame = KMBinaryFilterProcessFrame;
    f->free = KMBinaryFilterFree;
    return f;
}
