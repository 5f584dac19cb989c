#include "Media/EffectsContext.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <numbers>
#include <thread>

namespace vorn {

// ImageQueue

ImageQueue::ImageQueue(int width, int height, int capacity)
    : width_(width), height_(height), capacity_(std::max(1, capacity)) {}

int ImageQueue::width() const {
    std::lock_guard lock(mutex_);
    return width_;
}

int ImageQueue::height() const {
    std::lock_guard lock(mutex_);
    return height_;
}

void ImageQueue::setSize(int width, int height) {
    std::lock_guard lock(mutex_);
    images_.clear();
    width_ = width;
    height_ = height;
}

void ImageQueue::flush() {
    std::lock_guard lock(mutex_);
    images_.clear();
}

void ImageQueue::enqueue(std::shared_ptr<PixelBuffer> image) {
    std::lock_guard lock(mutex_);
    if (int(images_.size()) >= capacity_) images_.pop_front();
    images_.push_back(std::move(image));
}

std::shared_ptr<PixelBuffer> ImageQueue::latest() const {
    std::lock_guard lock(mutex_);
    return images_.empty() ? nullptr : images_.back();
}

int ImageQueue::count() const {
    std::lock_guard lock(mutex_);
    return int(images_.size());
}

bool isRenderableFrame(const PixelBuffer& frame) {
    if (frame.pixelFormat() != PixelFormat::BGRA32 || frame.width() <= 0 || frame.height() <= 0) return false;
    if (frame.bytesPerRow() % 4 != 0 || frame.bytesPerRow() < std::size_t(frame.width()) * 4) return false;
    return frame.baseAddress() && frame.dataSize() / frame.bytesPerRow() >= std::size_t(frame.height());
}

// Worker threads: a job is a row range handed out in chunks.

struct EffectsContext::Workers {
    using Job = void (*)(void* context, int begin, int end);

    explicit Workers(int count) {
        for (int i = 0; i + 1 < count; ++i) threads.emplace_back([this] { loop(); });
    }
    ~Workers() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (auto& t : threads) t.join();
    }

    void run(int rows, Job fn, void* context) {
        if (rows <= 0) return;
        if (threads.empty()) {
            fn(context, 0, rows);
            return;
        }
        {
            std::lock_guard lock(mutex);
            job = fn;
            jobContext = context;
            jobRows = rows;
            chunk = std::max(1, rows / (int(threads.size() + 1) * 4));
            next.store(0);
            busy = int(threads.size());
            ++generation;
        }
        wake.notify_all();
        work();
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return busy == 0; });
    }

    void work() {
        for (;;) {
            int begin = next.fetch_add(chunk);
            if (begin >= jobRows) return;
            job(jobContext, begin, std::min(jobRows, begin + chunk));
        }
    }

    void loop() {
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || generation != seen; });
                if (stopping) return;
                seen = generation;
            }
            work();
            std::lock_guard lock(mutex);
            if (--busy == 0) done.notify_all();
        }
    }

    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    bool stopping = false;
    std::uint64_t generation = 0;
    Job job = nullptr;
    void* jobContext = nullptr;
    int jobRows = 0;
    int chunk = 1;
    std::atomic<int> next{0};
    int busy = 0;
};

namespace {

struct Palette {
    std::array<std::array<std::uint8_t, 3>, 256> bgr{};
};

// Cold to hot: black, blue, magenta, red, yellow, white.
const Palette& thermalPalette() {
    static const Palette palette = [] {
        Palette p;
        const double stops[6][3] = {{0, 0, 0}, {0, 0, 255}, {200, 0, 200}, {255, 0, 0}, {255, 230, 0}, {255, 255, 255}};
        for (int i = 0; i < 256; ++i) {
            double t = i / 255.0 * 5;
            int k = std::min(4, int(t));
            double f = t - k;
            for (int c = 0; c < 3; ++c) {
                double v = stops[k][c] + (stops[k + 1][c] - stops[k][c]) * f;
                p.bgr[std::size_t(i)][std::size_t(2 - c)] = std::uint8_t(std::lround(v));
            }
        }
        return p;
    }();
    return palette;
}

// Inverted luminance with a cold tint.
const Palette& xrayPalette() {
    static const Palette palette = [] {
        Palette p;
        for (int i = 0; i < 256; ++i) {
            double v = 255 - i;
            p.bgr[std::size_t(i)] = {std::uint8_t(std::min(255.0, v * 1.0 + 20 * (v > 0))), std::uint8_t(v * 0.92),
                                     std::uint8_t(v * 0.78)};
        }
        return p;
    }();
    return palette;
}

struct Pass {
    // Source.
    const std::uint8_t* src;
    std::size_t srcStride;
    int sw, sh;
    // Target rectangle.
    std::uint8_t* dst;
    std::size_t dstStride;
    int tx, ty, tw, th;
    bool mirrored;
    // Effect.
    EffectKind kind;
    double cx, cy, radius, amount, rotation, orientation;
    double scale, offsetX, offsetY;  // tile pixel -> source pixel
    const Palette* palette;
};

inline void sample(const Pass& p, double sx, double sy, std::uint8_t* out) {
    double fx = std::clamp(sx - 0.5, 0.0, double(p.sw - 1)), fy = std::clamp(sy - 0.5, 0.0, double(p.sh - 1));
    int x0 = int(fx), y0 = int(fy);
    int x1 = std::min(x0 + 1, p.sw - 1), y1 = std::min(y0 + 1, p.sh - 1);
    int ax = int((fx - x0) * 256), ay = int((fy - y0) * 256);
    const std::uint8_t* r0 = p.src + std::size_t(y0) * p.srcStride;
    const std::uint8_t* r1 = p.src + std::size_t(y1) * p.srcStride;
    for (int c = 0; c < 3; ++c) {
        int top = r0[4 * x0 + c] * (256 - ax) + r0[4 * x1 + c] * ax;
        int bottom = r1[4 * x0 + c] * (256 - ax) + r1[4 * x1 + c] * ax;
        out[c] = std::uint8_t((top * (256 - ay) + bottom * ay + (1 << 15)) >> 16);
    }
    out[3] = 255;
}

// Where the picture at tile pixel (x, y) comes from, in tile pixels.
inline void mapPoint(const Pass& p, double x, double y, double& qx, double& qy) {
    qx = x;
    qy = y;
    double dx = x - p.cx, dy = y - p.cy;
    switch (p.kind) {
    case EffectKind::Mirror: {
        double nx = -std::sin(p.orientation), ny = std::cos(p.orientation);
        double k = dx * nx + dy * ny;
        if (k > 0) {
            qx = x - 2 * k * nx;
            qy = y - 2 * k * ny;
        }
        return;
    }
    case EffectKind::Kaleidoscope: {
        double r = std::hypot(dx, dy);
        double wedge = 2 * std::numbers::pi / std::max(2.0, std::round(p.amount));
        double a = std::fmod(std::atan2(dy, dx) - p.orientation, wedge);
        if (a < 0) a += wedge;
        if (a > wedge / 2) a = wedge - a;
        qx = p.cx + r * std::cos(a + p.orientation);
        qy = p.cy + r * std::sin(a + p.orientation);
        return;
    }
    case EffectKind::LightTunnel: {
        double r = std::hypot(dx, dy);
        if (r <= p.radius || r == 0) return;
        double a = std::atan2(dy, dx) + p.rotation * (r - p.radius) / p.radius;
        qx = p.cx + p.radius * std::cos(a);
        qy = p.cy + p.radius * std::sin(a);
        return;
    }
    case EffectKind::Squeeze:
    case EffectKind::Stretch: {
        double r = std::hypot(dx, dy);
        if (r >= p.radius || r == 0) return;
        double exponent = p.kind == EffectKind::Squeeze ? 1 / (1 + p.amount) : 1 + p.amount;
        double f = std::pow(r / p.radius, exponent) * p.radius / r;
        qx = p.cx + dx * f;
        qy = p.cy + dy * f;
        return;
    }
    case EffectKind::Twirl: {
        double r = std::hypot(dx, dy);
        if (r >= p.radius) return;
        double t = 1 - r / p.radius, a = p.rotation * t * t;
        double c = std::cos(a), s = std::sin(a);
        qx = p.cx + dx * c - dy * s;
        qy = p.cy + dx * s + dy * c;
        return;
    }
    default: return;
    }
}

void renderRows(void* context, int begin, int end) {
    const Pass& p = *static_cast<const Pass*>(context);
    for (int y = begin; y < end; ++y) {
        std::uint8_t* out = p.dst + std::size_t(p.ty + y) * p.dstStride + std::size_t(p.tx) * 4;
        for (int x = 0; x < p.tw; ++x, out += 4) {
            double qx, qy;
            mapPoint(p, x + 0.5, y + 0.5, qx, qy);
            double sx = qx * p.scale + p.offsetX, sy = qy * p.scale + p.offsetY;
            if (p.mirrored) sx = p.sw - sx;
            sample(p, sx, sy, out);
            if (p.palette) {
                int luma = (out[0] * 29 + out[1] * 150 + out[2] * 77) >> 8;
                const auto& c = p.palette->bgr[std::size_t(luma)];
                out[0] = c[0];
                out[1] = c[1];
                out[2] = c[2];
            }
        }
    }
}

}  // namespace

EffectsContext::EffectsContext(Priority priority) {
    int count = 1;
    if (priority == Priority::Interactive) count = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    workers_ = std::make_unique<Workers>(count);
}

EffectsContext::~EffectsContext() = default;

int EffectsContext::workerCount() const { return int(workers_->threads.size() + 1); }

void EffectsContext::setPools(std::shared_ptr<PixelBufferPool> small, std::shared_ptr<PixelBufferPool> large) {
    small_ = std::move(small);
    large_ = std::move(large);
}

void EffectsContext::renderInto(const EffectFilter& filter, const PixelBuffer& frame, PixelBuffer& target, int x,
                                int y, int width, int height, bool mirrored) {
    if (!isRenderableFrame(frame) || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > target.width() ||
        y + height > target.height() || target.pixelFormat() != PixelFormat::BGRA32)
        return;
    Pass p{};
    p.src = frame.baseAddress();
    p.srcStride = frame.bytesPerRow();
    p.sw = frame.width();
    p.sh = frame.height();
    p.dst = target.baseAddress();
    p.dstStride = target.bytesPerRow();
    p.tx = x;
    p.ty = y;
    p.tw = width;
    p.th = height;
    p.mirrored = mirrored;
    p.kind = filter.kind();
    auto centre = filter.point("inputPoint");
    p.cx = centre.x * width;
    p.cy = centre.y * height;
    p.radius = std::max(1.0, filter.number("inputRadius", 0.5) * std::min(width, height));
    p.amount = filter.number("inputAmount", 0);
    p.rotation = filter.number("inputRotation", 0);
    p.orientation = filter.number("inputOrientation", std::numbers::pi / 2);
    // Aspect fill: the frame covers the rectangle, centred.
    double k = std::max(double(width) / p.sw, double(height) / p.sh);
    p.scale = 1 / k;
    p.offsetX = p.sw / 2.0 - width / 2.0 / k;
    p.offsetY = p.sh / 2.0 - height / 2.0 / k;
    p.palette = p.kind == EffectKind::Thermal ? &thermalPalette() : p.kind == EffectKind::XRay ? &xrayPalette() : nullptr;
    workers_->run(height, &renderRows, &p);
}

std::shared_ptr<PixelBuffer> EffectsContext::bufferFor(const ImageQueue& queue) {
    for (const auto& pool : {small_, large_})
        if (pool && pool->width() == queue.width() && pool->height() == queue.height()) {
            auto buffer = pool->createPixelBuffer();
            return buffer ? *buffer : nullptr;
        }
    return nullptr;
}

bool EffectsContext::render(const EffectFilter& filter, const PixelBuffer& frame, ImageQueue& queue, bool mirrored) {
    if (!isRenderableFrame(frame)) return false;
    auto buffer = bufferFor(queue);
    if (!buffer) return false;
    renderInto(filter, frame, *buffer, 0, 0, buffer->width(), buffer->height(), mirrored);
    queue.enqueue(std::move(buffer));
    return true;
}

bool EffectsContext::renderMosaic(const std::vector<const EffectFilter*>& filters, const PixelBuffer& frame,
                                  ImageQueue& queue, bool mirrored) {
    if (!isRenderableFrame(frame)) return false;
    auto buffer = bufferFor(queue);
    if (!buffer) return false;
    int w = buffer->width(), h = buffer->height();
    for (std::size_t i = 0; i < 9; ++i) {
        int column = int(i % 3), row = 2 - int(i / 3);
        int x0 = column * w / 3, x1 = (column + 1) * w / 3, y0 = row * h / 3, y1 = (row + 1) * h / 3;
        if (i < filters.size() && filters[i]) {
            renderInto(*filters[i], frame, *buffer, x0, y0, x1 - x0, y1 - y0, mirrored);
        } else {  // a missing filter leaves its cell black
            for (int y = y0; y < y1; ++y) {
                auto* line = buffer->baseAddress() + std::size_t(y) * buffer->bytesPerRow() + std::size_t(x0) * 4;
                for (int x = 0; x < x1 - x0; ++x) {
                    line[4 * x] = line[4 * x + 1] = line[4 * x + 2] = 0;
                    line[4 * x + 3] = 255;
                }
            }
        }
    }
    queue.enqueue(std::move(buffer));
    return true;
}

std::shared_ptr<PixelBuffer> EffectsContext::renderToNewBuffer(const EffectFilter& filter, const PixelBuffer& frame,
                                                               bool mirrored) {
    if (!isRenderableFrame(frame)) return nullptr;
    auto buffer = PixelBuffer::make(frame.width(), frame.height());
    if (!buffer) return nullptr;
    (*buffer)->setAttachments(frame.attachments());
    renderInto(filter, frame, **buffer, 0, 0, frame.width(), frame.height(), mirrored);
    return *buffer;
}

}  // namespace vorn
