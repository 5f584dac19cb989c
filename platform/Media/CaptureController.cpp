#include "Media/CaptureController.h"

#include "Media/GStreamer.h"
#include "Media/JPEGCodec.h"
#include "Media/MediaError.h"
#include "Media/MotionController.h"

#include "Foundation/DispatchQueue.h"
#include "Log/Log.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <atomic>
#include <deque>
#include <mutex>

namespace vorn {

namespace {

constexpr GstClockTime kFilePrerollTimeout = 10 * GST_SECOND;

const Logger& log() {
    static const Logger logger("com.quorvin.media", "Capture");
    return logger;
}

// A mapped GStreamer sample that a pixel buffer wraps without copying.
struct MappedSample {
    GstSample* sample = nullptr;
    GstBuffer* buffer = nullptr;
    GstMapInfo map{};
    ~MappedSample() {
        if (buffer) gst_buffer_unmap(buffer, &map);
        if (sample) gst_sample_unref(sample);
    }
};

struct PendingStill {
    std::shared_ptr<StillImageRequest> request;
    std::shared_ptr<void> hold;
};

}  // namespace

struct CaptureController::Core : std::enable_shared_from_this<Core> {
    CaptureController* owner = nullptr;  // valid until invalidate(); read on the main queue only
    std::weak_ptr<CaptureController> weakOwner;
    std::shared_ptr<MotionController> motion;

    std::shared_ptr<DispatchQueue> sessionQueue = DispatchQueue::makeSerial("com.quorvin.media.capture.session");
    std::shared_ptr<DispatchQueue> previewQueue = DispatchQueue::makeSerial("com.quorvin.media.capture.preview");
    std::shared_ptr<DispatchQueue> stillQueue = DispatchQueue::makeSerial("com.quorvin.media.capture.still");

    mutable std::mutex mutex;  // guards the delegates, pending stills and the device number
    std::weak_ptr<CapturePreviewSampleBufferDelegate> previewDelegate;
    std::weak_ptr<CaptureControllerConfigurationDelegate> configurationDelegate;
    std::weak_ptr<CaptureControllerRunningDelegate> runningDelegate;
    std::weak_ptr<StillImageRequestDelegate> captureService;
    std::deque<PendingStill> pendingStills;
    int device = 1;

    std::atomic<bool> running{false};
    std::atomic<bool> invalidated{false};
    std::atomic<int> previewOut{0};
    std::atomic<int> heldStills{0};
    std::atomic<std::uint64_t> generation{0};

    // Session queue only.
    GstElement* pipeline = nullptr;
    CaptureSource source;
    bool failed = false;

    ~Core() { teardownPipeline(); }

    // --- session queue ----------------------------------------------------

    Expected<void> buildPipeline(const CaptureDevice& camera) {
        if (auto ok = ensureGStreamer(); !ok) return ok;
        source = camera.source;
        std::string head;
        switch (source.kind) {
        case CaptureSource::Kind::Test:
            head = std::string("videotestsrc name=source is-live=") + (source.live ? "true" : "false") +
                   " ! video/x-raw,width=" + std::to_string(source.width) +
                   ",height=" + std::to_string(source.height) + ",framerate=" + std::to_string(source.framesPerSecond) + "/1";
            break;
        case CaptureSource::Kind::File:
            head = source.isStillImageFile() ? "filesrc name=source ! decodebin ! videoconvert ! imagefreeze is-live=true"
                                             : "filesrc name=source ! decodebin";
            break;
        case CaptureSource::Kind::V4L2: head = "v4l2src name=source"; break;
        }
        // Only fixed text goes into the description; paths and patterns are properties.
        std::string description = head + " ! videoconvert ! video/x-raw,format=BGRA ! appsink name=sink sync=" +
                                  std::string(source.kind == CaptureSource::Kind::File ? "true" : "false") +
                                  " max-buffers=2 drop=true";
        GError* error = nullptr;
        GstElement* made = gst_parse_launch(description.c_str(), &error);
        if (error) {
            std::string why = error->message;
            g_error_free(error);
            if (made) gst_object_unref(made);
            return makeUnexpected(mediaError(MediaErrorCode::PipelineFailed, why));
        }
        pipeline = made;
        GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "source");
        if (source.kind == CaptureSource::Kind::Test)
            gst_util_set_object_arg(G_OBJECT(src), "pattern", source.pattern.c_str());
        else if (source.kind == CaptureSource::Kind::File)
            g_object_set(src, "location", source.path.c_str(), nullptr);
        else
            g_object_set(src, "device", source.path.c_str(), nullptr);
        gst_object_unref(src);

        GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = &Core::onNewSample;
        auto* weak = new std::weak_ptr<Core>(weak_from_this());
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, weak,
                                   [](gpointer p) { delete static_cast<std::weak_ptr<Core>*>(p); });
        gst_object_unref(sink);

        GstBus* bus = gst_element_get_bus(pipeline);
        auto* busContext = new std::pair<std::weak_ptr<Core>, std::uint64_t>(weak_from_this(), generation.load());
        gst_bus_set_sync_handler(bus, &Core::onBusMessage, busContext,
                                 [](gpointer p) { delete static_cast<std::pair<std::weak_ptr<Core>, std::uint64_t>*>(p); });
        gst_object_unref(bus);
        return {};
    }

    void teardownPipeline() {
        if (!pipeline) return;
        gst_element_set_state(pipeline, GST_STATE_NULL);
        GstBus* bus = gst_element_get_bus(pipeline);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(pipeline);
        pipeline = nullptr;
    }

    // Starts the camera of `device`; false when the pipeline could not start.
    bool startPipeline() {
        int number;
        {
            std::lock_guard lock(mutex);
            number = device;
        }
        auto camera = CaptureDevice::deviceWithNumber(number);
        if (!camera) {
            log().error("Cannot start capture: %{public}@", camera.error().localizedDescription());
            return false;
        }
        ++generation;
        failed = false;
        if (auto built = buildPipeline(*camera); !built) {
            log().error("Capture source %{public}@ failed: %{public}@", camera->source.description(),
                        built.error().localizedDescription());
            teardownPipeline();
            return false;
        }
        const GstStateChangeReturn change = gst_element_set_state(pipeline, GST_STATE_PLAYING);
        if (change == GST_STATE_CHANGE_FAILURE) {
            // The bus handler logs why; the pipeline goes at once.
            teardownPipeline();
            return false;
        }
        // A file's demuxer can fail while decodebin is still plugging it in; decodebin then drops
        // the error, and the pipeline waits for a first picture that never comes. A clip that has
        // not prerolled in time has failed (a good one prerolls in milliseconds).
        if (source.kind == CaptureSource::Kind::File && change == GST_STATE_CHANGE_ASYNC &&
            gst_element_get_state(pipeline, nullptr, nullptr, kFilePrerollTimeout) == GST_STATE_CHANGE_ASYNC) {
            failed = true;
            log().error("Capture source %{public}@ failed: %{public}s", source.description(), "no picture within 10 s");
            teardownPipeline();
            return false;
        }
        log().info("Capture started with device %d (%{public}@)", number, source.description());
        return true;
    }

    void start() {
        if (invalidated || running) return;
        if (!startPipeline()) return;
        running = true;
        notifyRunning(true);
    }

    void stop() {
        if (!running) return;
        running = false;
        teardownPipeline();
        dropPendingStills();
        notifyRunning(false);
    }

    void changeConfiguration(CaptureGraphConfiguration desired, int requestID) {
        if (invalidated) return;
        CaptureGraphConfiguration current;
        {
            std::lock_guard lock(mutex);
            current.device = device;
        }
        if (desired.device != current.device) {
            if (auto camera = CaptureDevice::deviceWithNumber(desired.device); !camera) {
                log().error("Cannot switch camera: %{public}@", camera.error().localizedDescription());
            } else {
                {
                    std::lock_guard lock(mutex);
                    device = desired.device;
                }
                current = desired;
                if (running) {
                    teardownPipeline();
                    dropPendingStills();
                    if (!startPipeline()) {
                        running = false;
                        notifyRunning(false);
                    }
                }
            }
        }
        DispatchQueue::main().async([weak = weak_from_this(), current, desired, requestID] {
            auto self = weak.lock();
            if (!self || self->invalidated || !self->owner) return;
            std::shared_ptr<CaptureControllerConfigurationDelegate> delegate;
            {
                std::lock_guard lock(self->mutex);
                delegate = self->configurationDelegate.lock();
            }
            if (delegate) delegate->captureController(*self->owner, current, desired, requestID);
        });
    }

    void handleBusError(std::uint64_t ofGeneration, std::string message, std::string detail) {
        if (ofGeneration != generation.load() || failed) return;
        failed = true;
        log().error("Capture source %{public}@ failed: %{public}@ (%{public}@)", source.description(), message, detail);
        stop();
    }

    void handleEndOfStream(std::uint64_t ofGeneration) {
        // A clip loops, as a camera never runs out.
        if (ofGeneration != generation.load() || !pipeline) return;
        if (!gst_element_seek_simple(pipeline, GST_FORMAT_TIME,
                                     GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), 0))
            handleBusError(ofGeneration, "end of stream", "the clip cannot be rewound");
    }

    void dropPendingStills() {
        std::lock_guard lock(mutex);
        pendingStills.clear();
    }

    void notifyRunning(bool started) {
        DispatchQueue::main().async([weak = weak_from_this(), started] {
            auto self = weak.lock();
            if (!self || self->invalidated || !self->owner) return;
            std::shared_ptr<CaptureControllerRunningDelegate> delegate;
            {
                std::lock_guard lock(self->mutex);
                delegate = self->runningDelegate.lock();
            }
            if (!delegate) return;
            if (started)
                delegate->captureControllerDidStartRunning(*self->owner);
            else
                delegate->captureControllerDidStopRunning(*self->owner);
        });
    }

    // --- streaming thread -------------------------------------------------

    static GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data) {
        auto* context = static_cast<std::pair<std::weak_ptr<Core>, std::uint64_t>*>(data);
        auto self = context->first.lock();
        if (!self) return GST_BUS_DROP;
        std::uint64_t ofGeneration = context->second;  // the generation the pipeline was built for
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError* error = nullptr;
            gchar* debug = nullptr;
            gst_message_parse_error(message, &error, &debug);
            std::string text = error ? error->message : "unknown error";
            std::string detail = debug ? debug : "";
            if (error) g_error_free(error);
            g_free(debug);
            std::weak_ptr<Core> weak = self;
            self->sessionQueue->async([weak, ofGeneration, text, detail] {
                if (auto core = weak.lock()) core->handleBusError(ofGeneration, text, detail);
            });
        } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
            std::weak_ptr<Core> weak = self;
            self->sessionQueue->async([weak, ofGeneration] {
                if (auto core = weak.lock()) core->handleEndOfStream(ofGeneration);
            });
        }
        return GST_BUS_DROP;
    }

    static GstFlowReturn onNewSample(GstAppSink* sink, gpointer data) {
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) return GST_FLOW_OK;
        auto self = static_cast<std::weak_ptr<Core>*>(data)->lock();
        if (!self) {
            gst_sample_unref(sample);
            return GST_FLOW_OK;
        }
        self->deliver(sample);
        return GST_FLOW_OK;
    }

    // Takes ownership of sample.
    void deliver(GstSample* sample) {
        auto mapped = std::make_shared<MappedSample>();
        mapped->sample = sample;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstVideoInfo info;
        double time = buffer && GST_BUFFER_PTS_IS_VALID(buffer) ? double(GST_BUFFER_PTS(buffer)) / GST_SECOND : 0.0;
        if (!buffer || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) ||
            GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_BGRA || gst_buffer_get_size(buffer) != info.size ||
            !gst_buffer_map(buffer, &mapped->map, GST_MAP_READ)) {
            reportDrop(time, "buffer does not match its caps");
            return;
        }
        mapped->buffer = buffer;
        auto pixels = PixelBuffer::wrap(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                                        static_cast<std::size_t>(GST_VIDEO_INFO_PLANE_STRIDE(&info, 0)),
                                        mapped->map.data, mapped->map.size, mapped);
        if (!pixels) {
            reportDrop(time, "buffer is shorter than stride times height");
            return;
        }
        takeStills(*pixels, time);
        deliverPreview(*pixels, time);
    }

    void deliverPreview(const std::shared_ptr<PixelBuffer>& pixels, double time) {
        int out = previewOut.load();
        do {
            if (out >= kPreviewHandOffSlots) {
                reportDrop(time, "both hand-off slots are taken");
                return;
            }
        } while (!previewOut.compare_exchange_weak(out, out + 1));
        std::weak_ptr<Core> weak = weak_from_this();
        std::shared_ptr<void> slot(nullptr, [weak](void*) {
            if (auto core = weak.lock()) --core->previewOut;
        });
        auto sampleBuffer = std::make_shared<SampleBuffer>(pixels, time, std::move(slot));
        previewQueue->async([weak, sampleBuffer]() mutable {
            auto self = weak.lock();
            if (!self || self->invalidated) return;
            std::shared_ptr<CapturePreviewSampleBufferDelegate> delegate;
            {
                std::lock_guard lock(self->mutex);
                delegate = self->previewDelegate.lock();
            }
            if (delegate) delegate->effectsPreviewVideoDataOutputDidOutputSampleBuffer(sampleBuffer);
        });
    }

    void reportDrop(double time, const char* why) {
        log().debug("Preview frame dropped: %{public}s", why);
        std::weak_ptr<Core> weak = weak_from_this();
        previewQueue->async([weak, time] {
            auto self = weak.lock();
            if (!self || self->invalidated) return;
            std::shared_ptr<CapturePreviewSampleBufferDelegate> delegate;
            {
                std::lock_guard lock(self->mutex);
                delegate = self->previewDelegate.lock();
            }
            if (delegate) delegate->effectsPreviewVideoDataOutputDidDropSampleBuffer(std::make_shared<SampleBuffer>(nullptr, time));
        });
    }

    void takeStills(const std::shared_ptr<PixelBuffer>& pixels, double time) {
        std::deque<PendingStill> stills;
        int number;
        {
            std::lock_guard lock(mutex);
            stills.swap(pendingStills);
            number = device;
        }
        if (stills.empty()) return;
        std::weak_ptr<Core> weak = weak_from_this();
        stillQueue->async([weak, pixels, time, number, stills = std::move(stills)] {
            auto self = weak.lock();
            if (!self || self->invalidated) return;
            auto jpeg = JPEGCodec::encode(*pixels);
            if (!jpeg) {
                log().error("Still could not be encoded: %{public}@", jpeg.error().localizedDescription());
                return;
            }
            for (auto& still : stills) {
                auto result = std::make_shared<StillImageResult>();
                result->photoFileData = *jpeg;
                result->captureDevice = number;
                result->captureOrientation = still.request->captureOrientation;
                result->hold = still.hold;
                result->metadata.set("PixelWidth", Value(std::int64_t(pixels->width())));
                result->metadata.set("PixelHeight", Value(std::int64_t(pixels->height())));
                result->metadata.set("CaptureDevice", Value(std::int64_t(number)));
                result->metadata.set("FlashMode", Value(std::int64_t(still.request->flashMode)));
                result->metadata.set("HDRMode", Value(std::int64_t(still.request->hdrMode)));
                result->metadata.set("CaptureSessionIdentifier", Value(std::int64_t(self->generation.load())));
                result->metadata.set("SourceFrameTime", Value(time));
                std::shared_ptr<StillImageRequestDelegate> delegate = still.request->delegate.lock();
                if (!delegate) {
                    std::lock_guard lock(self->mutex);
                    delegate = self->captureService.lock();
                }
                if (delegate) delegate->stillImageRequest(still.request, result);
            }
        });
    }
};

std::shared_ptr<CaptureController> CaptureController::make(CaptureConfiguration configuration,
                                                           std::shared_ptr<MotionController> motionController) {
    auto core = std::make_shared<Core>();
    core->device = configuration.captureDevice;
    core->motion = motionController;
    auto controller = std::make_shared<CaptureController>(core, std::move(motionController));
    core->owner = controller.get();
    core->weakOwner = controller;
    return controller;
}

CaptureController::CaptureController(std::shared_ptr<Core> core, std::shared_ptr<MotionController> motionController)
    : core_(std::move(core)), motionController_(std::move(motionController)) {}

CaptureController::~CaptureController() { invalidate(); }

void CaptureController::setPreviewSampleBufferDelegate(std::weak_ptr<CapturePreviewSampleBufferDelegate> delegate) {
    std::lock_guard lock(core_->mutex);
    core_->previewDelegate = std::move(delegate);
}

void CaptureController::setConfigurationDelegate(std::weak_ptr<CaptureControllerConfigurationDelegate> delegate) {
    std::lock_guard lock(core_->mutex);
    core_->configurationDelegate = std::move(delegate);
}

void CaptureController::setRunningDelegate(std::weak_ptr<CaptureControllerRunningDelegate> delegate) {
    std::lock_guard lock(core_->mutex);
    core_->runningDelegate = std::move(delegate);
}

void CaptureController::setCaptureService(std::weak_ptr<StillImageRequestDelegate> service) {
    std::lock_guard lock(core_->mutex);
    core_->captureService = std::move(service);
}

void CaptureController::startRunning() {
    core_->sessionQueue->async([weak = std::weak_ptr<Core>(core_)] {
        if (auto core = weak.lock()) core->start();
    });
}

void CaptureController::stopRunning() {
    core_->sessionQueue->async([weak = std::weak_ptr<Core>(core_)] {
        if (auto core = weak.lock()) core->stop();
    });
}

bool CaptureController::isRunning() const { return core_->running.load(); }

std::optional<Error> CaptureController::captureStillImage(const std::shared_ptr<StillImageRequest>& request) {
    if (!request) return mediaError(MediaErrorCode::InvalidImage, "No still-image request");
    if (!core_->running || core_->invalidated)
        return mediaError(MediaErrorCode::SessionNotRunning, "The capture session is not running");
    int held = core_->heldStills.load();
    do {
        if (held >= kMaximumHeldStillResults)
            return mediaError(MediaErrorCode::TooManyStillsHeld, "Too many still images are being processed");
    } while (!core_->heldStills.compare_exchange_weak(held, held + 1));
    std::weak_ptr<Core> weak = core_;
    std::shared_ptr<void> hold(nullptr, [weak](void*) {
        if (auto core = weak.lock()) --core->heldStills;
    });
    std::lock_guard lock(core_->mutex);
    core_->pendingStills.push_back({request, std::move(hold)});
    return std::nullopt;
}

bool CaptureController::isCaptureAvailable() const {
    return core_->running && core_->heldStills.load() < kMaximumHeldStillResults;
}

int CaptureController::heldStillResultCount() const { return core_->heldStills.load(); }

void CaptureController::changeToGraphConfiguration(CaptureGraphConfiguration desired, double, int requestID) {
    core_->sessionQueue->async([weak = std::weak_ptr<Core>(core_), desired, requestID] {
        if (auto core = weak.lock()) core->changeConfiguration(desired, requestID);
    });
}

CaptureGraphConfiguration CaptureController::currentGraphConfiguration() const {
    std::lock_guard lock(core_->mutex);
    return {core_->device};
}

void CaptureController::invalidate() {
    if (core_->invalidated.exchange(true)) return;
    core_->sessionQueue->sync([core = core_.get()] {
        core->running = false;
        core->teardownPipeline();
        core->dropPendingStills();
    });
    {
        std::lock_guard lock(core_->mutex);
        core_->previewDelegate.reset();
        core_->configurationDelegate.reset();
        core_->runningDelegate.reset();
        core_->captureService.reset();
    }
    core_->owner = nullptr;
}

void CaptureController::handleSample(void* gstSample) {
    if (gstSample) core_->deliver(static_cast<GstSample*>(gstSample));
}

void CaptureController::drain() {
    core_->sessionQueue->drain();
    core_->stillQueue->drain();
    core_->previewQueue->drain();
}

}  // namespace vorn
