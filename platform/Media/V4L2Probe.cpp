#include "Media/V4L2Probe.h"

#include "Media/GStreamer.h"

#include <gst/gst.h>
#include <unistd.h>

#include <algorithm>

namespace vorn {

std::vector<CaptureDeviceFormat> probeV4L2Formats(const std::string& devicePath) {
    std::vector<CaptureDeviceFormat> formats;
    if (access(devicePath.c_str(), R_OK) != 0 || !ensureGStreamer()) return formats;
    GstElement* source = gst_element_factory_make("v4l2src", nullptr);
    if (!source) return formats;
    gst_object_ref_sink(source);
    g_object_set(source, "device", devicePath.c_str(), nullptr);
    if (gst_element_set_state(source, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) {
        GstPad* pad = gst_element_get_static_pad(source, "src");
        GstCaps* caps = pad ? gst_pad_query_caps(pad, nullptr) : nullptr;
        for (guint i = 0; caps && i < gst_caps_get_size(caps); ++i) {
            const GstStructure* s = gst_caps_get_structure(caps, i);
            int w = 0, h = 0;
            if (!gst_structure_get_int(s, "width", &w) || !gst_structure_get_int(s, "height", &h)) continue;
            CaptureDeviceFormat format{w, h};
            if (std::find(formats.begin(), formats.end(), format) == formats.end()) formats.push_back(format);
        }
        if (caps) gst_caps_unref(caps);
        if (pad) gst_object_unref(pad);
    }
    gst_element_set_state(source, GST_STATE_NULL);
    gst_object_unref(source);
    return formats;
}

}  // namespace vorn
