#include "KIP/KIPMessageCodec.h"

#include "Foundation/PropertyList.h"
#include "KIP/KIPError.h"
#include "KIP/KIPFrameEncoding.h"

#include <cstdio>

namespace vorn {

Expected<Data> KIPMessageCodec::encode(const Dictionary& message, std::size_t maxBytes) {
    return encodeKIPFrameWith([&](BinaryPropertyListWriter& w) { w.dictionary(message); }, maxBytes);
}

Expected<Data> finishKIPFrame(Expected<Data> framed, std::size_t maxBytes) {
    if (!framed) return makeUnexpected(framed.error());
    const std::size_t body = framed->size() - 4;
    if (body > maxBytes || body > 0xFFFFFFFFu) {
        char reason[128];
        std::snprintf(reason, sizeof reason, "message of %zu bytes exceeds the limit of %zu bytes", body, maxBytes);
        return makeUnexpected(makeKIPError(kKIPErrorMessageTooLarge, reason));
    }
    const auto n = static_cast<std::uint32_t>(body);
    std::uint8_t* p = framed->data();
    p[0] = std::uint8_t(n >> 24);
    p[1] = std::uint8_t(n >> 16);
    p[2] = std::uint8_t(n >> 8);
    p[3] = std::uint8_t(n);
    return framed;
}

Expected<Data> encodeKIPFrame(const Value& message, std::size_t maxBytes) {
    return encodeKIPFrameWith([&](BinaryPropertyListWriter& w) { w.value(message); }, maxBytes);
}

Expected<Data> encodeKIPFrame(std::span<const PropertyList::Field> fields, std::size_t maxBytes) {
    for (std::size_t i = 1; i < fields.size(); ++i)
        if (!(fields[i - 1].key < fields[i].key)) return makeUnexpected(PropertyList::corruptError("fields not sorted by key"));
    return encodeKIPFrameWith(
        [&](BinaryPropertyListWriter& w) {
            w.beginDictionary(fields.size());
            for (const auto& f : fields) {
                w.key(f.key);
                w.value(*f.value);
            }
        },
        maxBytes);
}

Expected<Data> encodeKIPDataMessage(std::string_view name, std::string_view key, std::span<const std::uint8_t> data,
                                    std::size_t maxBytes) {
    return encodeKIPFrameWith(
        [&](BinaryPropertyListWriter& w) {
            w.beginDictionary(3);
            w.key("args");
            w.beginDictionary(1);
            w.key(key);
            w.data(data);
            w.key("k");
            w.string("msg");
            w.key("op");
            w.string(name);
        },
        maxBytes, data.size() + name.size() + key.size() + 64);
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
