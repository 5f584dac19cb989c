// An image in memory: 32-bit BGRA (or bi-planar NV12) with a row stride and a
// dictionary of attachments that travels with it (metadata, orientation).
//
//   auto buffer = PixelBuffer::make(640, 480);          // Expected<shared_ptr<PixelBuffer>>
//   std::uint8_t* row = (*buffer)->baseAddress() + y * (*buffer)->bytesPerRow();
//
// Sizes are checked before anything is allocated: each side 1..kMaxImageSide
// and no byte count may overflow. A buffer may wrap memory owned by someone
// else (a capture frame); the backing keeps that memory alive. Not
// thread-safe for writing; share a finished buffer freely.
#pragma once

#include "Foundation/Error.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

enum class PixelFormat : std::uint32_t {
    BGRA32 = 0x42475241,   // 'BGRA'
    NV12FullRange = 0x34323066,  // '420f'
};

inline constexpr int kMaxImageSide = 16384;

class PixelBuffer {
public:
    // A new zeroed buffer, rows padded to 64 bytes.
    static Expected<std::shared_ptr<PixelBuffer>> make(int width, int height, PixelFormat format = PixelFormat::BGRA32);
    // Wraps memory that backing keeps alive; the size must cover stride * height.
    static Expected<std::shared_ptr<PixelBuffer>> wrap(int width, int height, std::size_t bytesPerRow,
                                                       std::uint8_t* base, std::size_t size,
                                                       std::shared_ptr<void> backing,
                                                       PixelFormat format = PixelFormat::BGRA32);

    // Bytes per row that a side of `width` pixels needs in `format`, or 0 on overflow.
    static std::size_t minimumBytesPerRow(int width, PixelFormat format);
    // The bytes a frame of that geometry holds (both planes for NV12), 0 on overflow.
    static std::size_t frameSize(int height, std::size_t bytesPerRow, PixelFormat format);

    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t bytesPerRow() const { return bytesPerRow_; }
    PixelFormat pixelFormat() const { return format_; }
    std::uint8_t* baseAddress() { return base_; }
    const std::uint8_t* baseAddress() const { return base_; }
    std::size_t dataSize() const { return size_; }

    Dictionary& attachments() { return attachments_; }
    const Dictionary& attachments() const { return attachments_; }
    void setAttachments(Dictionary attachments) { attachments_ = std::move(attachments); }

    // A deep copy in BGRA with tight-enough rows (pools are not involved).
    Expected<std::shared_ptr<PixelBuffer>> copy() const;

    PixelBuffer(int width, int height, std::size_t bytesPerRow, PixelFormat format);  // use make()/wrap()

private:
    int width_;
    int height_;
    std::size_t bytesPerRow_;
    PixelFormat format_;
    std::vector<std::uint8_t> storage_;
    std::shared_ptr<void> backing_;
    std::uint8_t* base_ = nullptr;
    std::size_t size_ = 0;
    Dictionary attachments_;
};

// Checks a geometry before allocation; ImageTooLarge or InvalidImage when it cannot be.
Expected<void> validateImageGeometry(int width, int height);

}  // namespace vorn
