#include "Foundation/SecretData.h"

#include <cstring>

namespace vorn {

void wipeBytes(void* bytes, std::size_t count) {
    if (bytes && count) ::explicit_bzero(bytes, count);
}

SecretData::SecretData(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}

SecretData SecretData::fromString(std::string_view text) {
    return SecretData(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

SecretData::SecretData(SecretData&& other) noexcept : bytes_(std::move(other.bytes_)), text_(std::move(other.text_)) {
    other.bytes_.clear();
    other.text_.clear();
}

SecretData& SecretData::operator=(SecretData&& other) noexcept {
    if (this != &other) {
        wipe();
        bytes_ = std::move(other.bytes_);
        text_ = std::move(other.text_);
        other.bytes_.clear();
        other.text_.clear();
    }
    return *this;
}

const char* SecretData::c_str() const {
    wipeBytes(text_.data(), text_.size());
    text_.assign(bytes_.begin(), bytes_.end());
    text_.push_back('\0');
    return text_.data();
}

void SecretData::wipe() {
    wipeBytes(bytes_.data(), bytes_.size());
    wipeBytes(text_.data(), text_.size());
    bytes_.clear();
    text_.clear();
}

}  // namespace vorn
