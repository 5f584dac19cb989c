// A touch host as written from the library's published surface only: it
// loads the shared object with dlopen, finds its exports with dlsym and
// drives one filter object. The library's log goes to stderr, which the
// capture below reads back.
#pragma once

#include "Kalmera.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace kalmera::testing {

// Loaded once per test program, with every log level on and the journal off.
inline void* library() {
    static void* handle = [] {
        setenv("VORN_LOG_LEVEL", "debug", 1);
        setenv("VORN_LOG_JOURNAL", "0", 1);
        void* h = dlopen(KALMERA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!h) ADD_FAILURE() << dlerror();
        return h;
    }();
    return handle;
}

template <class T>
T symbol(const char* name) {
    return reinterpret_cast<T>(dlsym(library(), name));
}

// Redirects fd 2 into a temporary file while alive.
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        char path[] = "/tmp/kalmera-log-XXXXXX";
        fd_ = mkstemp(path);
        unlink(path);
        saved_ = dup(STDERR_FILENO);
        dup2(fd_, STDERR_FILENO);
    }
    ~StderrCapture() {
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        close(fd_);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string text() const {
        std::fflush(stderr);
        std::string out;
        char buffer[4096];
        for (off_t at = 0;;) {
            const ssize_t n = pread(fd_, buffer, sizeof buffer, at);
            if (n <= 0) break;
            out.append(buffer, static_cast<size_t>(n));
            at += n;
        }
        return out;
    }
    // A record of the library's category at a level, e.g. ("Info", "General", "...").
    bool has(const std::string& level, const std::string& category, const std::string& message) const {
        return text().find(level + " [com.quorvin.Digitra.Kalmera:" + category + "] " + message) != std::string::npos;
    }
    size_t count(const std::string& needle) const {
        const std::string all = text();
        size_t n = 0;
        for (size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1)) ++n;
        return n;
    }
    void clear() const { ftruncate(fd_, 0); }

private:
    int fd_ = -1;
    int saved_ = -1;
};

class Host {
public:
    explicit Host(int32_t family = 24) {
        auto create = symbol<KMCreateFn>("DGCreateBinaryFilter");
        if (!create) {
            ADD_FAILURE() << "no DGCreateBinaryFilter";
            return;
        }
        filter_ = create();
        int32_t config[2] = {family, 0};
        int32_t echo = -1;
        filter_->init(filter_, config, &echo);
    }
    ~Host() {
        if (filter_) filter_->free(filter_);
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    KMBinaryFilterHost* filter() { return filter_; }

    // Runs one frame in place; returns the callback's result.
    int process(std::vector<uint8_t>& frame) {
        uint8_t* bytes = frame.data();
        uint32_t length = static_cast<uint32_t>(frame.size());
        return filter_->processFrame(filter_, &bytes, &length);
    }

    // Identity byte of the record of `pathId` in a processed frame (-1 if absent).
    static int identityOf(const std::vector<uint8_t>& frame, uint8_t pathId) {
        if (frame.size() < 32) return -1;
        const size_t start = 32u + (frame[14] | frame[15] << 8);
        for (size_t k = 0; k < frame[22]; ++k) {
            const size_t at = start + k * 48;
            if (at + 48 <= frame.size() && frame[at] == pathId) return frame[at + 2];
        }
        return -1;
    }

private:
    KMBinaryFilterHost* filter_ = nullptr;
};

}  // namespace kalmera::testing
