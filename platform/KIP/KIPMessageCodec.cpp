#include "KIP/KIPMessageCodec.h"

#include "Foundation/PropertyList.h"
#include "KIP/KIPError.h"
#include "KIP/KIPFrameEncoding.h"

#include <cstdio>

namespace vorn {

Expected<Data> KIPMessageCodec::encode(const Dictionary& message, std::size_t maxBytes) {
    return encodeKIPFrame(Value(message), maxBytes);
}

namespace {
// Checks the size of a body and puts the length in front of it, in place.
Expected<Data> frameBody(Expected<Data> body, std::size_t maxBytes) {
    if (!body) return makeUnexpected(body.error());
    if (body->size() > maxBytes || body->size() > 0xFFFFFFFFu) {
        char reason[128];
        std::snprintf(reason, sizeof reason, "message of %zu bytes exceeds the limit of %zu bytes", body->size(),
                      maxBytes);
        return makeUnexpected(makeKIPError(kKIPErrorMessageTooLarge, reason));
    }
    Data frame = std::move(*body);
    std::uint32_t n = std::uint32_t(frame.size());
    const std::uint8_t header[4] = {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)};
    frame.insert(frame.begin(), header, header + 4);
    return frame;
}
}  // namespace

Expected<Data> encodeKIPFrame(const Value& message, std::size_t maxBytes) {
    return frameBody(PropertyList::encode(message), maxBytes);
}

Expected<Data> encodeKIPFrame(std::span<const PropertyList::Field> fields, std::size_t maxBytes) {
    return frameBody(PropertyList::encodeFields(fields), maxBytes);
}

void KIPMessageCodec::append(std::span<const std::uint8_t> bytes) {
    if (failed_) return;
    // Drop what was handed out before growing, so a long-lived stream stays small.
    if (consumed_ > 0 && consumed_ == buffer_.size()) {
        buffer_.clear();
        consumed_ = 0;
    } else if (consumed_ > 65536 && consumed_ * 2 > buffer_.size()) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(consumed_));
        consumed_ = 0;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

Expected<std::optional<Dictionary>> KIPMessageCodec::next() {
    auto view = nextView();
    if (!view) return makeUnexpected(view.error());
    if (!view->has_value()) return std::optional<Dictionary>();
    Value value = (*view)->root().value();
    return std::optional<Dictionary>(std::move(*value.asDictionary()));
}

Expected<std::optional<BinaryPropertyListView>> KIPMessageCodec::nextView() {
    using Result = Expected<std::optional<BinaryPropertyListView>>;
    if (failed_) return makeUnexpected(*failed_);
    auto fail = [&](std::int64_t code, const std::string& reason) -> Result {
        failed_ = makeKIPError(code, reason);
        return makeUnexpected(*failed_);
    };
    std::size_t available = buffer_.size() - consumed_;
    if (available < 4) return std::optional<BinaryPropertyListView>();
    const std::uint8_t* p = buffer_.data() + consumed_;
    std::uint32_t n = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
    if (n > maxMessageBytes_) {
        char reason[128];
        std::snprintf(reason, sizeof reason, "message of %u bytes exceeds the limit of %zu bytes", n, maxMessageBytes_);
        return fail(kKIPErrorMessageTooLarge, reason);
    }
    if (n == 0) return fail(kKIPErrorMalformedMessage, "empty message");
    if (available - 4 < n) return std::optional<BinaryPropertyListView>();
    PropertyListLimits limits;
    limits.maxBytes = maxMessageBytes_;
    limits.maxDepth = 64;
    auto view = BinaryPropertyListView::open(std::span<const std::uint8_t>(p + 4, n), limits);
    if (!view) {
        auto reason = view.error().userInfo.string(kDebugDescriptionErrorKey).value_or("undecodable property list");
        return fail(kKIPErrorMalformedMessage, reason);
    }
    if (view->root().type() != ValueType::Dictionary) return fail(kKIPErrorMalformedMessage, "message is not a dictionary");
    consumed_ += 4 + n;
    return std::optional<BinaryPropertyListView>(std::move(*view));
}

}  // namespace vorn
