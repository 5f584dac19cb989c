/* The host's view of the palm-rejection library Kalmera: what a touch host
 * needs to load it with dlopen and drive it.
 *
 *   void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
 *   KMCreateFn create = (KMCreateFn)dlsym(lib, "DGCreateBinaryFilter");
 *   KMBinaryFilterHost* f = create();
 *   int32_t config[2] = {family, 0}, echo;
 *   f->init(f, config, &echo);
 *   f->processFrame(f, &bytes, &length);   // rewrites identity bytes in place
 *   f->free(f);
 *
 * One filter object is called from one thread at a time. Every callback
 * returns 1, also for a rejected frame (which is left unchanged). */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KMBinaryFilterHost KMBinaryFilterHost;
struct KMBinaryFilterHost {
    int (*init)(KMBinaryFilterHost* filter, const int32_t* config, int32_t* out);
    int (*processFrame)(KMBinaryFilterHost* filter, uint8_t** frame, uint32_t* length);
    int (*free)(KMBinaryFilterHost* filter);
    /* private state follows */
};

typedef KMBinaryFilterHost* (*KMCreateFn)(void);

/* Frame layout: a 32-byte header, 48-byte contact records, an optional
 * 36-byte stylus payload; all little-endian. */
enum {
    KMFrameFormat = 0x76,
    KMFrameHeaderSize = 32,
    KMContactRecordSize = 48,
    KMStylusPayloadSize = 36,
    KMFrameFlagUnsmoothedEllipse = 0x04000000
};

#define KM_STYLUS_SIGNATURE 0xBAADA555u

/* Identities written back into each contact record. */
enum {
    KMIdentityUndecided = 0,
    KMIdentityThumb = 1,
    KMIdentityFinger = 2,
    KMIdentityOtherFinger = 3,
    KMIdentityPassiveStylus = 4,
    KMIdentityPalm = 6,
    KMIdentityClusterPalm = 8,
    KMIdentityHostFirst = 12
};

#ifdef __cplusplus
}
#endif
