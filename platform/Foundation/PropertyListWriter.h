// A binary property list written in one walk, straight into its bytes: no
// tree of values and no table of nodes. The caller gives the objects in the
// order PropertyList::encode walks a Value (a container's count first, then
// its items; a dictionary's keys in sorted order, each key followed by its
// value), and the bytes are those encode() gives for the same value: equal
// strings are shared, references and offsets are as narrow as they can be.
//
//   auto bytes = BinaryPropertyListWriter::write([&](BinaryPropertyListWriter& w) {
//       w.beginDictionary(2);
//       w.key("id"); w.integer(7);
//       w.key("payload"); w.data(archive);   // copied straight from the span
//   });
//
// write() may run the body twice: a list of more than 256 objects needs wider
// references than the first walk assumed, so the body must give the same
// objects each time. Strings and keys are borrowed until write() returns.
// Errors (invalid UTF-8, nesting deeper than 256, counts not kept) are those
// of encode() and end the list: write() returns the first.
#pragma once

#include "Foundation/Date.h"
#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace vorn {

class BinaryPropertyListWriter {
public:
    struct Options {
        std::size_t prefixBytes = 0;   // room left in front of the list (a frame's length), filled by the caller
        std::size_t expectedBytes = 0; // reserved up front (large data), 0: grown as needed
    };

    template <class Body> static Expected<Data> write(Body&& body) { return write(std::forward<Body>(body), Options{}); }
    template <class Body> static Expected<Data> write(Body&& body, Options options) {
        BinaryPropertyListWriter first(options, 1);
        body(first);
        if (first.fits()) return first.finish();
        BinaryPropertyListWriter wide(options, first.neededRefSize());
        body(wide);
        return wide.finish();
    }

    void beginDictionary(std::size_t count);  // then count times: key(), a value
    void beginArray(std::size_t count);       // then count values
    void key(std::string_view text) { string(text); }
    void string(std::string_view text);
    void integer(std::int64_t v);
    void real(double v);
    void boolean(bool v);
    void date(Date v);
    void null();
    void data(std::span<const std::uint8_t> bytes);
    void value(const Value& v);  // any value, walked as encode() walks it
    void dictionary(const Dictionary& d);

    ~BinaryPropertyListWriter();
    BinaryPropertyListWriter(const BinaryPropertyListWriter&) = delete;
    BinaryPropertyListWriter& operator=(const BinaryPropertyListWriter&) = delete;

private:
    struct Scratch;
    BinaryPropertyListWriter(Options options, unsigned refSize);
    bool fits() const;
    unsigned neededRefSize() const;
    Expected<Data> finish();

    void fail(const char* reason);
    // A new object starts here: its reference goes to the open container.
    void place(std::uint64_t index);
    void startObject();
    std::optional<std::uint64_t> seenString(std::string_view text, std::uint32_t hash) const;
    void rememberString(std::string_view text, std::uint32_t hash, std::uint64_t index);
    void beginContainer(std::size_t count, bool dictionary);
    void closeFinished();
    void put(const std::uint8_t* bytes, std::size_t n);
    void putLarge(const std::uint8_t* bytes, std::size_t n);
    void putMarker(std::uint8_t type, std::uint64_t count);
    void putEightBytes(std::uint8_t marker, std::uint64_t bits);
    // n bytes more at the end, to be written.
    std::uint8_t* room(std::size_t n) {
        if (out_.size() - size_ < n) grow(n);
        std::uint8_t* p = out_.data() + size_;
        size_ += n;
        return p;
    }
    void grow(std::size_t n);

    static constexpr std::size_t kSlack = 256;        // bytes zeroed ahead of what is written
    static constexpr std::size_t kLargeBytes = 1024;  // copied in without being zeroed first

    Scratch& scratch_;
    Data out_;          // written up to size_; a little more is zeroed room
    std::size_t size_ = 0;
    std::size_t base_;  // where the list starts in out_
    unsigned refSize_;
    std::uint64_t objects_ = 0;
    bool rootDone_ = false;
    std::optional<Error> error_;
};

}  // namespace vorn
