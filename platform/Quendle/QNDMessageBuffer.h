// The bytes of one message as a transport received them, owned. Small messages
// come as a vorn::Data; a large frame is read into storage of its length that
// is not zeroed first (a screen frame is megabytes, and zeroing them would be
// one more pass over the frame for nothing). Receivers read the message where
// it lies, through bytes() (or the span it converts to), and keep the buffer,
// moved, as long as what they read points into it.
//
//   void transportDidReceiveMessage(QNDTransport&, QNDMessageBuffer message) override {
//       auto decoded = QNDMessage::decodeInPlace(message);  // payloadInPlace points into message
//       ...
//       kept_ = std::move(message);                          // the payload stays where it is
//
// A Data converts implicitly (most transports have one); takeData() gives one
// back: moved when it was one, else copied.
#pragma once

#include "Foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

class QNDMessageBuffer {
public:
    QNDMessageBuffer() = default;
    QNDMessageBuffer(vorn::Data bytes) : data_(std::move(bytes)) {}
    // Storage for a message of `length` bytes, to be filled through data():
    // its bytes are not initialised.
    static QNDMessageBuffer ofLength(std::size_t length) {
        QNDMessageBuffer buffer;
        buffer.storage_ = std::make_unique_for_overwrite<std::uint8_t[]>(length);
        buffer.storageSize_ = length;
        return buffer;
    }

    std::uint8_t* data() { return storage_ ? storage_.get() : data_.data(); }
    const std::uint8_t* data() const { return storage_ ? storage_.get() : data_.data(); }
    std::size_t size() const { return storage_ ? storageSize_ : data_.size(); }
    bool empty() const { return size() == 0; }
    std::span<const std::uint8_t> bytes() const { return {data(), size()}; }
    operator std::span<const std::uint8_t>() const { return bytes(); }

    vorn::Data takeData() && {
        if (!storage_) return std::move(data_);
        vorn::Data copy(storage_.get(), storage_.get() + storageSize_);
        storage_.reset();
        storageSize_ = 0;
        return copy;
    }

private:
    vorn::Data data_;
    std::unique_ptr<std::uint8_t[]> storage_;  // a large frame's, when set
    std::size_t storageSize_ = 0;
};
