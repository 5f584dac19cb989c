#include "Foundation/PropertyList.h"
#include "Foundation/PropertyListWriter.h"

#include <plist/plist.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorn {

Error PropertyList::corruptError(std::string reason) {
    return Error(kVornFoundationErrorDomain, kPropertyListReadCorruptError,
                 Dictionary{{kLocalizedDescriptionKey, "The data couldn\u2019t be read because it isn\u2019t in the correct format."},
                            {kDebugDescriptionErrorKey, std::move(reason)}});
}

namespace {

Error writeError(std::string reason) {
    return Error(kVornFoundationErrorDomain, kPropertyListWriteInvalidError,
                 Dictionary{{kLocalizedDescriptionKey, "The data couldn\u2019t be written because it isn\u2019t in the correct format."},
                            {kDebugDescriptionErrorKey, std::move(reason)}});
}

// ---- UTF-8 / UTF-16 -------------------------------------------------------

// The last n < 8 bytes at p in one word (loads may overlap; every byte is in it).
std::uint64_t loadTail(const char* p, std::size_t n) {
    if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        return a | std::uint64_t{b} << 32;
    }
    if (n == 0) return 0;
    const auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
    return byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16;
}

bool isASCII(std::string_view s) {
    std::size_t i = 0;
    std::uint64_t bits = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        bits |= w;
    }
    bits |= loadTail(s.data() + i, s.size() - i);
    return (bits & 0x8080808080808080ull) == 0;
}

// Counts the UTF-16 units of strict UTF-8 text (no overlong forms, no
// surrogates, nothing above U+10FFFF), or returns false.
bool utf16Length(std::string_view s, std::uint64_t& units) {
    units = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp;
        std::size_t extra;
        if (c < 0x80) { ++units; ++i; continue; }
        if (c >= 0xC2 && c <= 0xDF) { cp = c & 0x1F; extra = 1; }
        else if (c >= 0xE0 && c <= 0xEF) { cp = c & 0x0F; extra = 2; }
        else if (c >= 0xF0 && c <= 0xF4) { cp = c & 0x07; extra = 3; }
        else return false;
        if (extra > s.size() - i - 1) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        units += cp >= 0x10000 ? 2 : 1;
        i += extra + 1;
    }
    return true;
}

bool isValidUTF8(std::string_view s) {
    std::uint64_t units;
    return utf16Length(s, units);
}

void appendUTF8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// ---- binary encoder -------------------------------------------------------

// Writes validated UTF-8 as big-endian UTF-16 and returns the end.
std::uint8_t* putUTF16(std::string_view s, std::uint8_t* p) {
    std::size_t i = 0;
    auto put = [&p](std::uint32_t u) {
        *p++ = static_cast<std::uint8_t>(u >> 8);
        *p++ = static_cast<std::uint8_t>(u);
    };
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp;
        std::size_t extra;
        if (c < 0x80) { cp = c; extra = 0; }
        else if (c < 0xE0) { cp = c & 0x1F; extra = 1; }
        else if (c < 0xF0) { cp = c & 0x0F; extra = 2; }
        else { cp = c & 0x07; extra = 3; }
        for (std::size_t k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
        i += extra + 1;
    }
    return p;
}

// The hash of the strings a writer shares.
std::uint64_t hashOf(std::string_view s) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    h = (h ^ loadTail(s.data() + i, s.size() - i)) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
}

// Builds the object table in one walk (equal strings share one object), then
// writes it straight into a buffer of the exact size.
class BinaryWriter {
public:
    BinaryWriter() : tables_(lease()), nodes_(tables_.nodes), refs_(tables_.refs), slots_(tables_.slots) {
        nodes_.clear();
        refs_.clear();
        std::fill(slots_.begin(), slots_.end(), Slot{});
    }
    ~BinaryWriter() {
        // A huge list leaves no huge tables behind.
        if (nodes_.capacity() > kKeptEntries) {
            nodes_ = {};
            refs_ = {};
            slots_ = {};
        }
        if (&tables_ == &threadTables()) tables_.inUse = false;
        else delete &tables_;
    }
    BinaryWriter(const BinaryWriter&) = delete;
    BinaryWriter& operator=(const BinaryWriter&) = delete;

    Expected<Data> run(const Value& root) {
        if (auto e = collect(root, 0); !e) return makeUnexpected(e.error());
        return write();
    }

    // A top-level dictionary given as fields sorted by key, each key once.
    Expected<Data> run(std::span<const PropertyList::Field> fields) {
        for (std::size_t i = 1; i < fields.size(); ++i)
            if (!(fields[i - 1].key < fields[i].key)) return makeUnexpected(writeError("fields not sorted by key"));
        Node node;
        node.kind = Kind::Dictionary;
        node.count = fields.size();
        fixedBytes_ += markerBytes(node.count);
        nodes_.push_back(node);
        refs_.resize(2 * fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            auto k = addString(fields[i].key);
            if (!k) return makeUnexpected(k.error());
            refs_[i] = *k;
            auto r = collect(*fields[i].value, 1);
            if (!r) return makeUnexpected(r.error());
            refs_[i + fields.size()] = *r;
        }
        return write();
    }

    // As run(fields), with the bytes of one data value left out of what is written.
    Expected<PropertyList::FieldsApart> run(std::span<const PropertyList::Field> fields, const Value* leftOut) {
        if (!leftOut || !leftOut->isData()) return makeUnexpected(writeError("the value left out is not data"));
        leftOut_ = leftOut;
        auto bytes = run(fields);
        if (!bytes) return makeUnexpected(bytes.error());
        if (!leftOutFound_) return makeUnexpected(writeError("the value left out is not among the fields"));
        return PropertyList::FieldsApart{std::move(*bytes), leftOutAt_};
    }

private:
    Expected<Data> write() {
        const std::uint64_t count = nodes_.size();
        refSize_ = bytesFor(count - 1);

        const std::uint64_t tableOffset = 8 + fixedBytes_ + refs_.size() * refSize_;
        const unsigned offsetSize = bytesFor(tableOffset);
        const std::uint64_t total = tableOffset + count * offsetSize + 32;
        Data out;
        std::uint64_t leftOutBytes = 0;  // of the value left out, once its marker is written
        if (bulk_ || leftOut_) {
            // Large data and text are copied in where they go, not written over
            // a buffer zeroed first: a screen frame is megabytes.
            out.reserve(total - (leftOut_ ? leftOut_->asData()->size() : 0));
            out.insert(out.end(), kHeader, kHeader + 8);
            for (Node& node : nodes_) {
                node.offset = out.size() + leftOutBytes;
                if (node.kind == Kind::Scalar && node.value == leftOut_ && !leftOutFound_) {
                    std::uint8_t marker[16];
                    out.insert(out.end(), marker, putMarker(marker, 0x40, leftOut_->asData()->size()));
                    leftOutFound_ = true;
                    leftOutAt_ = out.size();
                    leftOutBytes = leftOut_->asData()->size();
                    continue;
                }
                if (auto content = bulkContent(node)) {
                    std::uint8_t marker[16];
                    out.insert(out.end(), marker, putMarker(marker, node.kind == Kind::Scalar ? 0x40 : 0x50, content->size()));
                    out.insert(out.end(), content->begin(), content->end());
                    continue;
                }
                const std::size_t at = out.size();
                out.resize(at + nodeBytes(node));
                if (writeNode(node, out.data() + at) != out.data() + out.size())
                    return makeUnexpected(writeError("internal size mismatch"));
            }
            out.resize(total - leftOutBytes);
        } else {
            out.resize(total);
            std::uint8_t* const base = out.data();
            std::memcpy(base, kHeader, 8);
            std::uint8_t* p = base + 8;
            for (Node& node : nodes_) {
                const std::uint64_t offset = static_cast<std::uint64_t>(p - base);
                p = writeNode(node, p);
                node.offset = offset;
            }
            if (static_cast<std::uint64_t>(p - base) != tableOffset) return makeUnexpected(writeError("internal size mismatch"));
        }
        std::uint8_t* p = out.data() + (tableOffset - leftOutBytes);
        for (const Node& node : nodes_) p = putBE(p, node.offset, offsetSize);
        std::memset(p, 0, 6);
        p += 6;
        *p++ = static_cast<std::uint8_t>(offsetSize);
        *p++ = static_cast<std::uint8_t>(refSize_);
        p = putBE(p, count, 8);
        p = putBE(p, 0, 8);  // the top object is always the first
        p = putBE(p, tableOffset, 8);
        if (static_cast<std::uint64_t>(p - out.data()) != out.size()) return makeUnexpected(writeError("internal size mismatch"));
        return out;
    }

    enum class Kind : std::uint8_t { Scalar, ASCIIString, UnicodeString, Array, Dictionary };

    struct Node {
        const Value* value = nullptr;  // scalars
        std::string_view text;         // strings and dictionary keys
        std::uint64_t begin = 0;       // containers: their references in refs_ (array items, or keys then values)
        std::uint64_t count = 0;       // containers: items or pairs; Unicode strings: UTF-16 units
        std::uint64_t offset = 0;      // filled while writing
        Kind kind = Kind::Scalar;
    };

    static constexpr const char* kHeader = "bplist00";
    // Data and ASCII text from this size on are copied in whole (see write()).
    static constexpr std::size_t kBulkBytes = 4096;

    static std::optional<std::span<const std::uint8_t>> bulkContent(const Node& node) {
        if (node.kind == Kind::ASCIIString && node.text.size() >= kBulkBytes)
            return std::span(reinterpret_cast<const std::uint8_t*>(node.text.data()), node.text.size());
        if (node.kind == Kind::Scalar && node.value->isData() && node.value->asData()->size() >= kBulkBytes)
            return std::span<const std::uint8_t>(*node.value->asData());
        return std::nullopt;
    }

    // What writeNode() writes for a node.
    std::uint64_t nodeBytes(const Node& node) const {
        switch (node.kind) {
        case Kind::ASCIIString: return markerBytes(node.text.size()) + node.text.size();
        case Kind::UnicodeString: return markerBytes(node.count) + 2 * node.count;
        case Kind::Array: return markerBytes(node.count) + node.count * refSize_;
        case Kind::Dictionary: return markerBytes(node.count) + 2 * node.count * refSize_;
        case Kind::Scalar: break;
        }
        return scalarBytes(*node.value);
    }

public:  // shared with BinaryPropertyListWriter
    static unsigned bytesFor(std::uint64_t v) {
        if (v <= 0xFF) return 1;
        if (v <= 0xFFFF) return 2;
        if (v <= 0xFFFFFFFFu) return 4;
        return 8;
    }
    static std::uint64_t integerBytes(std::int64_t v) { return v < 0 ? 9 : 1 + bytesFor(static_cast<std::uint64_t>(v)); }
    static std::uint64_t markerBytes(std::uint64_t count) {
        return count < 15 ? 1 : 1 + integerBytes(static_cast<std::int64_t>(count));
    }
private:
    static std::uint64_t scalarBytes(const Value& v) {
        switch (v.type()) {
        case ValueType::Integer: return integerBytes(*v.asInteger());
        case ValueType::Real:
        case ValueType::Date: return 9;
        case ValueType::Data: return markerBytes(v.asData()->size()) + v.asData()->size();
        default: return 1;
        }
    }

    // Open-addressed set of the strings seen so far, by node index.
    struct Slot {
        std::uint32_t index = kEmpty;
        std::uint32_t hash = 0;
    };

    void growSlots() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.index == kEmpty) continue;
            std::size_t at = slot.hash & mask;
            while (slots_[at].index != kEmpty) at = (at + 1) & mask;
            slots_[at] = slot;
        }
    }

    Expected<std::uint64_t> addString(std::string_view s) {
        if (2 * (strings_ + 1) > slots_.size()) growSlots();
        const std::size_t mask = slots_.size() - 1;
        const auto hash = static_cast<std::uint32_t>(hashOf(s));
        std::size_t at = hash & mask;
        for (; slots_[at].index != kEmpty; at = (at + 1) & mask)
            if (slots_[at].hash == hash && nodes_[slots_[at].index].text == s) return slots_[at].index;
        Node node;
        node.text = s;
        if (isASCII(s)) {
            node.kind = Kind::ASCIIString;
            fixedBytes_ += markerBytes(s.size()) + s.size();
            bulk_ = bulk_ || s.size() >= kBulkBytes;
        } else {
            if (!utf16Length(s, node.count)) return makeUnexpected(writeError("string is not valid UTF-8"));
            node.kind = Kind::UnicodeString;
            fixedBytes_ += markerBytes(node.count) + 2 * node.count;
        }
        const std::uint64_t index = nodes_.size();
        if (index >= kEmpty) return makeUnexpected(writeError("too many objects"));
        nodes_.push_back(node);
        slots_[at] = Slot{static_cast<std::uint32_t>(index), hash};
        ++strings_;
        return index;
    }

    Expected<std::uint64_t> collect(const Value& v, std::size_t depth) {
        if (const std::string* s = v.asString()) return addString(*s);
        const std::uint64_t index = nodes_.size();
        Node node;
        node.value = &v;
        if (const Array* a = v.asArray()) {
            if (depth >= PropertyListLimits{}.maxDepth) return makeUnexpected(writeError("nesting too deep"));
            node.kind = Kind::Array;
            node.begin = refs_.size();
            node.count = a->size();
            fixedBytes_ += markerBytes(node.count);
            nodes_.push_back(node);
            refs_.resize(refs_.size() + a->size());
            std::uint64_t slot = node.begin;
            for (const Value& item : *a) {
                auto r = collect(item, depth + 1);
                if (!r) return r;
                refs_[slot++] = *r;
            }
        } else if (const Dictionary* d = v.asDictionary()) {
            if (depth >= PropertyListLimits{}.maxDepth) return makeUnexpected(writeError("nesting too deep"));
            node.kind = Kind::Dictionary;
            node.begin = refs_.size();
            node.count = d->size();
            fixedBytes_ += markerBytes(node.count);
            nodes_.push_back(node);
            refs_.resize(refs_.size() + 2 * d->size());
            std::uint64_t slot = node.begin;
            for (const auto& [key, item] : *d) {
                auto k = addString(key);
                if (!k) return k;
                refs_[slot] = *k;
                auto r = collect(item, depth + 1);
                if (!r) return r;
                refs_[slot + node.count] = *r;
                ++slot;
            }
        } else {
            if (const Data* data = v.asData()) {
                const std::size_t size = data->size();
                fixedBytes_ += markerBytes(size) + size;
                bulk_ = bulk_ || size >= kBulkBytes;
            } else {
                fixedBytes_ += scalarBytes(v);
            }
            nodes_.push_back(node);
        }
        return index;
    }

public:
    static std::uint8_t* putBE(std::uint8_t* p, std::uint64_t v, unsigned size) {
        switch (size) {
        case 1: *p = static_cast<std::uint8_t>(v); return p + 1;
        case 2:
            p[0] = static_cast<std::uint8_t>(v >> 8);
            p[1] = static_cast<std::uint8_t>(v);
            return p + 2;
        case 4: {
            const std::uint32_t w = std::byteswap(static_cast<std::uint32_t>(v));
            std::memcpy(p, &w, 4);
            return p + 4;
        }
        default: {
            const std::uint64_t w = std::byteswap(v);
            std::memcpy(p, &w, 8);
            return p + 8;
        }
        }
    }

    static std::uint8_t* putInteger(std::uint8_t* p, std::int64_t v) {
        if (v < 0) {
            *p++ = 0x13;
            return putBE(p, static_cast<std::uint64_t>(v), 8);
        }
        const auto u = static_cast<std::uint64_t>(v);
        const unsigned size = bytesFor(u);
        *p++ = static_cast<std::uint8_t>(0x10 | std::countr_zero(size));
        return putBE(p, u, size);
    }

    static std::uint8_t* putMarker(std::uint8_t* p, std::uint8_t type, std::uint64_t count) {
        if (count < 15) {
            *p++ = static_cast<std::uint8_t>(type | count);
            return p;
        }
        *p++ = static_cast<std::uint8_t>(type | 0x0F);
        return putInteger(p, static_cast<std::int64_t>(count));
    }

private:
    std::uint8_t* putRefs(std::uint8_t* p, std::uint64_t begin, std::uint64_t n) const {
        const std::uint64_t* r = refs_.data() + begin;
        switch (refSize_) {
        case 1:
            for (std::uint64_t i = 0; i < n; ++i) *p++ = static_cast<std::uint8_t>(r[i]);
            return p;
        case 2:
            for (std::uint64_t i = 0; i < n; ++i) p = putBE(p, r[i], 2);
            return p;
        default:
            for (std::uint64_t i = 0; i < n; ++i) p = putBE(p, r[i], refSize_);
            return p;
        }
    }

    std::uint8_t* writeNode(const Node& node, std::uint8_t* p) const {
        switch (node.kind) {
        case Kind::ASCIIString:
            p = putMarker(p, 0x50, node.text.size());
            if (!node.text.empty()) std::memcpy(p, node.text.data(), node.text.size());
            return p + node.text.size();
        case Kind::UnicodeString:
            p = putMarker(p, 0x60, node.count);
            return putUTF16(node.text, p);
        case Kind::Array:
            p = putMarker(p, 0xA0, node.count);
            return putRefs(p, node.begin, node.count);
        case Kind::Dictionary:
            p = putMarker(p, 0xD0, node.count);
            return putRefs(p, node.begin, 2 * node.count);
        case Kind::Scalar: break;
        }
        const Value& v = *node.value;
        switch (v.type()) {
        case ValueType::Null: *p++ = 0x00; break;
        case ValueType::Boolean: *p++ = *v.asBool() ? 0x09 : 0x08; break;
        case ValueType::Integer: p = putInteger(p, *v.asInteger()); break;
        case ValueType::Real:
            *p++ = 0x23;
            p = putBE(p, std::bit_cast<std::uint64_t>(*v.asReal()), 8);
            break;
        case ValueType::Date:
            *p++ = 0x33;
            p = putBE(p, std::bit_cast<std::uint64_t>(v.asDate()->timeIntervalSinceReferenceDate()), 8);
            break;
        case ValueType::Data: {
            const Data& data = *v.asData();
            p = putMarker(p, 0x40, data.size());
            if (!data.empty()) std::memcpy(p, data.data(), data.size());
            p += data.size();
            break;
        }
        case ValueType::String:
        case ValueType::Array:
        case ValueType::Dictionary: break;  // written above
        }
        return p;
    }

    static constexpr std::uint32_t kEmpty = UINT32_MAX;
    static constexpr std::size_t kKeptEntries = 4096;

    // The tables of one encoding, kept per thread between encodings: most
    // lists are small messages, and three fresh tables cost more than writing one.
    struct Tables {
        std::vector<Node> nodes;
        std::vector<std::uint64_t> refs;
        std::vector<Slot> slots;
        bool inUse = false;
    };
    static Tables& threadTables() {
        thread_local Tables tables;
        return tables;
    }
    static Tables& lease() {
        Tables& mine = threadTables();
        if (mine.inUse) return *new Tables;  // not reached today: encoding never nests
        mine.inUse = true;
        return mine;
    }

    Tables& tables_;
    std::vector<Node>& nodes_;
    std::vector<std::uint64_t>& refs_;
    std::vector<Slot>& slots_;
    std::uint64_t strings_ = 0;
    std::uint64_t fixedBytes_ = 0;  // every object but its references
    unsigned refSize_ = 1;
    bool bulk_ = false;  // large data or text to copy in whole
    const Value* leftOut_ = nullptr;  // data whose bytes are not written (its first node)
    bool leftOutFound_ = false;
    std::size_t leftOutAt_ = 0;  // where they belong in what is written
};

}  // namespace

// ---- the one-walk writer ----------------------------------------------------

// What a writer keeps between lists, per thread: most lists are small messages.
struct BinaryPropertyListWriter::Scratch {
    struct Open {
        std::uint64_t refsAt;  // where the container's references start in out_
        std::uint64_t total;   // references it holds
        std::uint64_t filled;
        std::uint64_t count;   // items or pairs
        bool dictionary;
    };
    struct Seen {
        std::string_view text;
        std::uint64_t index;
        std::uint32_t hash;
    };
    std::vector<std::uint64_t> offsets;
    std::vector<Open> open;
    std::vector<Seen> seen;
    std::vector<std::uint32_t> slots;  // open-addressed indices into seen, once there are many strings
    bool inUse = false;
    bool heap = false;  // made for a list written while another is

    static constexpr std::size_t kLinear = 16;  // strings looked up one by one up to this many
    static constexpr std::uint32_t kEmpty = UINT32_MAX;

    static Scratch& lease() {
        thread_local Scratch mine;
        if (mine.inUse) {
            auto* other = new Scratch;
            other->heap = true;
            return *other;
        }
        mine.inUse = true;
        mine.offsets.clear();
        mine.open.clear();
        mine.seen.clear();
        mine.slots.clear();
        return mine;
    }
    void release() {
        if (heap) {
            delete this;
            return;
        }
        if (offsets.capacity() > 4096) {  // a huge list leaves no huge tables behind
            offsets = {};
            seen = {};
            slots = {};
        }
        inUse = false;
    }

    void index(const Seen& s) {
        const std::size_t mask = slots.size() - 1;
        std::size_t at = s.hash & mask;
        while (slots[at] != kEmpty) at = (at + 1) & mask;
        slots[at] = static_cast<std::uint32_t>(&s - seen.data());
    }
    void rehash() {
        slots.assign(std::bit_ceil(std::max<std::size_t>(64, 4 * seen.size())), kEmpty);
        for (const Seen& s : seen) index(s);
    }
};

BinaryPropertyListWriter::BinaryPropertyListWriter(Options options, unsigned refSize)
    : scratch_(Scratch::lease()), base_(options.prefixBytes), refSize_(refSize) {
    // Room for what is expected, but only a little of it zeroed: large data is copied in, not written over zeros.
    out_.reserve(options.prefixBytes + 8 + std::max<std::size_t>(options.expectedBytes + 64, kSlack));
    out_.resize(std::min(out_.capacity(), options.prefixBytes + 8 + kSlack));
    size_ = options.prefixBytes;
    std::memcpy(room(8), "bplist00", 8);
}

void BinaryPropertyListWriter::grow(std::size_t n) {
    const std::size_t need = size_ + n;
    if (need <= out_.capacity()) out_.resize(std::min(out_.capacity(), need + kSlack));
    else out_.resize(std::max(need + kSlack, 2 * out_.capacity()));
}

void BinaryPropertyListWriter::putLarge(const std::uint8_t* bytes, std::size_t n) {
    if (out_.size() - size_ >= n) {
        std::memcpy(out_.data() + size_, bytes, n);
        size_ += n;
        return;
    }
    out_.resize(size_);
    out_.insert(out_.end(), bytes, bytes + n);
    size_ += n;
    out_.resize(std::min(out_.capacity(), size_ + kSlack));
}

BinaryPropertyListWriter::~BinaryPropertyListWriter() {
    scratch_.release();
}

void BinaryPropertyListWriter::fail(const char* reason) {
    if (!error_) error_ = writeError(reason);
}

bool BinaryPropertyListWriter::fits() const {
    return error_ || objects_ == 0 || BinaryWriter::bytesFor(objects_ - 1) == refSize_;
}

unsigned BinaryPropertyListWriter::neededRefSize() const { return BinaryWriter::bytesFor(objects_ - 1); }

inline void BinaryPropertyListWriter::put(const std::uint8_t* bytes, std::size_t n) {
    if (n >= kLargeBytes) return putLarge(bytes, n);
    if (n) std::memcpy(room(n), bytes, n);
}

inline void BinaryPropertyListWriter::putMarker(std::uint8_t type, std::uint64_t count) {
    if (count < 15) {
        *room(1) = static_cast<std::uint8_t>(type | count);
        return;
    }
    std::uint8_t marker[16];
    put(marker, static_cast<std::size_t>(BinaryWriter::putMarker(marker, type, count) - marker));
}

inline void BinaryPropertyListWriter::place(std::uint64_t index) {
    auto& open = scratch_.open;
    if (open.empty()) {
        if (rootDone_) return fail("more than one top object");
        rootDone_ = true;
        return;
    }
    Scratch::Open& parent = open.back();
    if (parent.filled == parent.total) return fail("container given more items than its count");
    const std::uint64_t slot = parent.dictionary ? (parent.filled % 2 == 0 ? parent.filled / 2 : parent.count + parent.filled / 2)
                                                 : parent.filled;
    ++parent.filled;
    // An index too wide for refSize_ is cut here; write() then walks again with wider references.
    BinaryWriter::putBE(out_.data() + parent.refsAt + slot * refSize_, index, refSize_);
}

inline void BinaryPropertyListWriter::startObject() {
    place(objects_++);
    scratch_.offsets.push_back(size_ - base_);
}

inline void BinaryPropertyListWriter::closeFinished() {
    auto& open = scratch_.open;
    while (!open.empty() && open.back().filled == open.back().total) open.pop_back();
}

inline std::optional<std::uint64_t> BinaryPropertyListWriter::seenString(std::string_view text, std::uint32_t hash) const {
    const auto& seen = scratch_.seen;
    if (scratch_.slots.empty()) {
        for (const auto& s : seen)
            if (s.text.size() == text.size() && s.text == text) return s.index;
        return std::nullopt;
    }
    const std::size_t mask = scratch_.slots.size() - 1;
    for (std::size_t at = hash & mask; scratch_.slots[at] != Scratch::kEmpty; at = (at + 1) & mask) {
        const auto& s = seen[scratch_.slots[at]];
        if (s.hash == hash && s.text == text) return s.index;
    }
    return std::nullopt;
}

void BinaryPropertyListWriter::rememberString(std::string_view text, std::uint32_t hash, std::uint64_t index) {
    auto& seen = scratch_.seen;
    seen.push_back({text, index, hash});
    if (!scratch_.slots.empty()) {
        if (2 * seen.size() > scratch_.slots.size()) scratch_.rehash();
        else scratch_.index(seen.back());
    } else if (seen.size() >= Scratch::kLinear) {
        for (auto& s : seen) s.hash = static_cast<std::uint32_t>(hashOf(s.text));
        scratch_.rehash();
    }
}

void BinaryPropertyListWriter::string(std::string_view text) {
    if (error_) return;
    // Few strings are compared one by one and need no hash.
    const std::uint32_t hash = scratch_.slots.empty() ? 0 : static_cast<std::uint32_t>(hashOf(text));
    if (auto index = seenString(text, hash)) {
        place(*index);
        return closeFinished();
    }
    const bool ascii = isASCII(text);
    std::uint64_t units = 0;
    if (!ascii && !utf16Length(text, units)) return fail("string is not valid UTF-8");
    const std::uint64_t index = objects_;
    startObject();
    if (ascii) {
        putMarker(0x50, text.size());
        put(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    } else {
        putMarker(0x60, units);
        putUTF16(text, room(2 * units));
    }
    rememberString(text, hash, index);
    closeFinished();
}

void BinaryPropertyListWriter::integer(std::int64_t v) {
    if (error_) return;
    startObject();
    std::uint8_t* p = room(9);
    size_ -= 9 - static_cast<std::size_t>(BinaryWriter::putInteger(p, v) - p);
    closeFinished();
}

void BinaryPropertyListWriter::putEightBytes(std::uint8_t marker, std::uint64_t bits) {
    const std::uint64_t be = std::byteswap(bits);
    std::uint8_t* p = room(9);
    p[0] = marker;
    std::memcpy(p + 1, &be, 8);
}

void BinaryPropertyListWriter::real(double v) {
    if (error_) return;
    startObject();
    putEightBytes(0x23, std::bit_cast<std::uint64_t>(v));
    closeFinished();
}

void BinaryPropertyListWriter::date(Date v) {
    if (error_) return;
    startObject();
    putEightBytes(0x33, std::bit_cast<std::uint64_t>(v.timeIntervalSinceReferenceDate()));
    closeFinished();
}

void BinaryPropertyListWriter::boolean(bool v) {
    if (error_) return;
    startObject();
    *room(1) = v ? 0x09 : 0x08;
    closeFinished();
}

void BinaryPropertyListWriter::null() {
    if (error_) return;
    startObject();
    *room(1) = 0x00;
    closeFinished();
}

void BinaryPropertyListWriter::data(std::span<const std::uint8_t> bytes) {
    if (error_) return;
    startObject();
    putMarker(0x40, bytes.size());
    if (!bytes.empty()) put(bytes.data(), bytes.size());
    closeFinished();
}

void BinaryPropertyListWriter::beginContainer(std::size_t count, bool dictionary) {
    if (error_) return;
    if (scratch_.open.size() >= PropertyListLimits{}.maxDepth) return fail("nesting too deep");
    startObject();
    putMarker(dictionary ? 0xD0 : 0xA0, count);
    const std::uint64_t total = dictionary ? 2 * std::uint64_t(count) : count;
    const std::uint64_t refsAt = size_;
    room(total * refSize_);
    scratch_.open.push_back({refsAt, total, 0, count, dictionary});
    closeFinished();
}

void BinaryPropertyListWriter::beginDictionary(std::size_t count) { beginContainer(count, true); }

void BinaryPropertyListWriter::beginArray(std::size_t count) { beginContainer(count, false); }

void BinaryPropertyListWriter::value(const Value& v) {
    if (error_) return;
    switch (v.type()) {
    case ValueType::Null: return null();
    case ValueType::Boolean: return boolean(*v.asBool());
    case ValueType::Integer: return integer(*v.asInteger());
    case ValueType::Real: return real(*v.asReal());
    case ValueType::Date: return date(*v.asDate());
    case ValueType::Data: return data(*v.asData());
    case ValueType::String: return string(*v.asString());
    case ValueType::Array: {
        const Array& a = *v.asArray();
        beginArray(a.size());
        for (const Value& item : a) value(item);
        return;
    }
    case ValueType::Dictionary: return dictionary(*v.asDictionary());
    }
}

void BinaryPropertyListWriter::dictionary(const Dictionary& d) {
    beginDictionary(d.size());
    for (const auto& [k, item] : d) {
        key(k);
        value(item);
    }
}

Expected<Data> BinaryPropertyListWriter::finish() {
    if (!error_ && (!rootDone_ || !scratch_.open.empty())) fail("containers given fewer items than their counts");
    if (error_) return makeUnexpected(std::move(*error_));
    const std::uint64_t tableOffset = size_ - base_;
    const unsigned offsetSize = BinaryWriter::bytesFor(tableOffset);
    std::uint8_t* p = room(objects_ * offsetSize + 32);
    for (const std::uint64_t offset : scratch_.offsets) p = BinaryWriter::putBE(p, offset, offsetSize);
    std::memset(p, 0, 6);
    p += 6;
    *p++ = static_cast<std::uint8_t>(offsetSize);
    *p++ = static_cast<std::uint8_t>(refSize_);
    p = BinaryWriter::putBE(p, objects_, 8);
    p = BinaryWriter::putBE(p, 0, 8);  // the top object is always the first
    BinaryWriter::putBE(p, tableOffset, 8);
    out_.resize(size_);
    return std::move(out_);
}

namespace {

// ---- binary decoder -------------------------------------------------------

class BinaryReader {
public:
    BinaryReader(std::span<const std::uint8_t> bytes, const PropertyListLimits& limits) : b_(bytes), limits_(limits) {}
    // A list check() has passed, read again from its layout.
    BinaryReader(std::span<const std::uint8_t> bytes, const PropertyListLimits& limits,
                 const BinaryPropertyListView::Layout& layout)
        : b_(bytes), limits_(limits), offsetSize_(layout.offsetSize), refSize_(layout.refSize),
          numObjects_(layout.numObjects), tableOffset_(layout.tableOffset), top_(layout.top) {}
    BinaryPropertyListView::Layout layout() const { return {offsetSize_, refSize_, numObjects_, tableOffset_, top_}; }

    Expected<Value> run() {
        Value root;
        if (!open() || !parse(top_, 0, root)) return makeUnexpected(std::move(error_));
        return root;
    }

    // The same walk and the same checks as run(), building nothing.
    std::optional<Error> check() {
        build_ = false;
        Value unused;
        const bool ok = open() && parse(top_, 0, unused);
        build_ = true;
        if (!ok) return std::move(error_);
        return std::nullopt;
    }

    // After a successful check(): the value of object index, or parts of it.
    Value valueAt(std::uint64_t index) {
        Value out;
        onPath_.reset(numObjects_);
        budget_ = UINT64_MAX;
        (void)parse(index, 0, out);
        return out;
    }
    std::uint64_t top() const { return top_; }
    void stringAt(std::uint64_t index, std::string& out) {
        const std::uint64_t pos = offset(index);
        (void)parseString(b_[pos], pos + 1, out);
    }

private:
    std::uint64_t offset(std::uint64_t index) const { return be(&b_[tableOffset_ + index * offsetSize_], offsetSize_); }

    bool open() {
        constexpr std::size_t kTrailer = 32;
        if (b_.size() < 8 + kTrailer + 1) return setError("too short for a binary property list");
        if (std::memcmp(b_.data(), "bplist00", 8) != 0) return setError("not a binary property list (bad header)");
        const std::uint8_t* t = b_.data() + b_.size() - kTrailer;
        offsetSize_ = t[6];
        refSize_ = t[7];
        numObjects_ = be(t + 8, 8);
        const std::uint64_t top = be(t + 16, 8);
        tableOffset_ = be(t + 24, 8);
        const std::uint64_t tableEnd = b_.size() - kTrailer;
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return setError("bad integer sizes in trailer");
        if (numObjects_ == 0 || top >= numObjects_) return setError("bad object count or top object");
        if (tableOffset_ < 9 || tableOffset_ > tableEnd) return setError("offset table outside the data");
        if (numObjects_ > (tableEnd - tableOffset_) / offsetSize_) return setError("offset table truncated");
        if (refSize_ < 8 && numObjects_ - 1 > (std::uint64_t{1} << (8 * refSize_)) - 1) return setError("object references too small");
        onPath_.reset(numObjects_);
        budget_ = 8 * b_.size() + 1024;
        top_ = top;
        return true;
    }

    static std::uint64_t be(const std::uint8_t* p, unsigned size) {
        switch (size) {
        case 1: return p[0];
        case 2: return std::uint64_t{p[0]} << 8 | p[1];
        case 4: {
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            return std::byteswap(v);
        }
        case 8: {
            std::uint64_t v;
            std::memcpy(&v, p, 8);
            return std::byteswap(v);
        }
        default: {
            std::uint64_t v = 0;
            for (unsigned i = 0; i < size; ++i) v = (v << 8) | p[i];
            return v;
        }
        }
    }

    bool setError(std::string reason) {
        error_ = PropertyList::corruptError(std::move(reason));
        return false;
    }

    // Bytes [pos, pos+n) lie inside the object area.
    bool has(std::uint64_t pos, std::uint64_t n) const { return pos <= tableOffset_ && n <= tableOffset_ - pos; }

    bool readCount(std::uint8_t marker, std::uint64_t& pos, std::uint64_t& count) {
        count = marker & 0x0F;
        if (count != 0x0F) return true;
        if (!has(pos, 1)) return setError("truncated length");
        const std::uint8_t m = b_[pos++];
        if ((m & 0xF0) != 0x10 || (m & 0x0F) > 3) return setError("bad length marker");
        const unsigned size = 1u << (m & 0x0F);
        if (!has(pos, size)) return setError("truncated length");
        count = be(&b_[pos], size);
        pos += size;
        return true;
    }

    // The text of a string object (marker 0x5n single-byte, 0x6n UTF-16) at pos.
    bool parseString(std::uint8_t marker, std::uint64_t pos, std::string& out) {
        std::uint64_t n;
        if (!readCount(marker, pos, n)) return false;
        if ((marker >> 4) == 0x5) {
            if (!has(pos, n)) return setError("truncated string");
            if (!build_) return true;
            std::string_view s(reinterpret_cast<const char*>(&b_[pos]), n);
            if (isASCII(s) || isValidUTF8(s)) {
                out = std::string(s);
            } else {  // single-byte text from other writers: read as Latin-1
                out.clear();
                out.reserve(2 * n);
                for (unsigned char c : s) appendUTF8(out, c);
            }
            return true;
        }
        if (n > tableOffset_ / 2 || !has(pos, n * 2)) return setError("truncated string");
        if (!build_) return true;
        out.clear();
        out.reserve(n);
        for (std::uint64_t i = 0; i < n; ++i) {
            std::uint32_t u = static_cast<std::uint32_t>(be(&b_[pos + 2 * i], 2));
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
                const auto lo = static_cast<std::uint32_t>(be(&b_[pos + 2 * (i + 1)], 2));
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                    ++i;
                }
            }
            if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;  // lone surrogate
            appendUTF8(out, u);
        }
        return true;
    }

    // Where object index starts, after the checks every object gets.
    bool locate(std::uint64_t index, std::uint64_t& pos) {
        if (index >= numObjects_) return setError("object reference out of range");
        if (budget_-- == 0) return setError("too many objects");
        pos = be(&b_[tableOffset_ + index * offsetSize_], offsetSize_);
        if (pos < 8 || pos >= tableOffset_) return setError("object offset out of range");
        return true;
    }

    // A dictionary key, read straight into its string.
    bool parseKey(std::uint64_t index, std::size_t depth, std::string& key) {
        std::uint64_t pos;
        if (!locate(index, pos)) return false;
        const std::uint8_t marker = b_[pos];
        if ((marker >> 4) == 0x5 || (marker >> 4) == 0x6) return parseString(marker, pos + 1, key);
        ++budget_;  // counted again below
        Value other;
        if (!parse(index, depth, other)) return false;
        return setError("dictionary key is not a string");
    }

    bool parse(std::uint64_t index, std::size_t depth, Value& out) {
        std::uint64_t pos;
        if (!locate(index, pos)) return false;
        const std::uint8_t marker = b_[pos++];
        const std::uint8_t low = marker & 0x0F;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x00) { if (build_) out = Value(); return true; }
            if (marker == 0x08) { if (build_) out = Value(false); return true; }
            if (marker == 0x09) { if (build_) out = Value(true); return true; }
            return setError("unknown object type");
        case 0x1: {
            if (low > 4) return setError("bad integer size");
            const unsigned size = 1u << low;
            if (!has(pos, size)) return setError("truncated integer");
            // 16-byte integers keep their low 64 bits.
            if (!build_) return true;
            const std::uint64_t u = be(&b_[pos + (size == 16 ? 8 : 0)], size == 16 ? 8 : size);
            out = Value(static_cast<std::int64_t>(u));
            return true;
        }
        case 0x2:
            if (!build_ && ((low == 2 && has(pos, 4)) || (low == 3 && has(pos, 8)))) return true;
            if (low == 2 && has(pos, 4)) { out = Value(double(std::bit_cast<float>(static_cast<std::uint32_t>(be(&b_[pos], 4))))); return true; }
            if (low == 3 && has(pos, 8)) { out = Value(std::bit_cast<double>(be(&b_[pos], 8))); return true; }
            return setError("bad or truncated real");
        case 0x3:
            if (!build_ && low == 3 && has(pos, 8)) return true;
            if (low == 3 && has(pos, 8)) { out = Value(Date(std::bit_cast<double>(be(&b_[pos], 8)))); return true; }
            return setError("bad or truncated date");
        case 0x4: {
            std::uint64_t n;
            if (!readCount(marker, pos, n)) return false;
            if (!has(pos, n)) return setError("truncated data");
            if (!build_) return true;
            out = Value(Data(b_.data() + pos, b_.data() + pos + n));
            return true;
        }
        case 0x5:
        case 0x6: {
            std::string text;
            if (!parseString(marker, pos, text)) return false;
            if (build_) out = Value(std::move(text));
            return true;
        }
        case 0xA:
        case 0xD: {
            const bool isDict = (marker >> 4) == 0xD;
            std::uint64_t n;
            if (!readCount(marker, pos, n)) return false;
            const std::uint64_t refs = isDict ? 2 : 1;
            if (n > tableOffset_ / refSize_ / refs || !has(pos, n * refs * refSize_)) return setError("truncated collection");
            if (depth >= limits_.maxDepth) return setError("nesting too deep");
            if (onPath_.test(index)) return setError("object contains itself");
            onPath_.set(index, true);
            bool ok = isDict ? parseDictionary(pos, n, depth, out) : parseArray(pos, n, depth, out);
            onPath_.set(index, false);
            return ok;
        }
        default:
            return setError("unsupported object type");
        }
    }

    std::uint64_t ref(std::uint64_t pos, std::uint64_t i) const { return be(&b_[pos + i * refSize_], refSize_); }

    bool parseArray(std::uint64_t pos, std::uint64_t n, std::size_t depth, Value& out) {
        if (!build_) {
            for (std::uint64_t i = 0; i < n; ++i)
                if (!parse(ref(pos, i), depth + 1, out)) return false;
            return true;
        }
        Array items;
        items.reserve(n);
        for (std::uint64_t i = 0; i < n; ++i)
            if (!parse(ref(pos, i), depth + 1, items.emplace_back())) return false;
        out = Value(std::move(items));
        return true;
    }

    bool parseDictionary(std::uint64_t pos, std::uint64_t n, std::size_t depth, Value& out) {
        if (!build_) {
            std::string unused;
            for (std::uint64_t i = 0; i < n; ++i)
                if (!parseKey(ref(pos, i), depth + 1, unused) || !parse(ref(pos, n + i), depth + 1, out)) return false;
            return true;
        }
        Dictionary d;
        for (std::uint64_t i = 0; i < n; ++i) {
            std::string key;
            Value item;
            if (!parseKey(ref(pos, i), depth + 1, key)) return false;
            if (!parse(ref(pos, n + i), depth + 1, item)) return false;
            d.setAppending(std::move(key), std::move(item));
        }
        out = Value(std::move(d));
        return true;
    }

    std::span<const std::uint8_t> b_;
    PropertyListLimits limits_;
    unsigned offsetSize_ = 0, refSize_ = 0;
    std::uint64_t numObjects_ = 0, tableOffset_ = 0, budget_ = 0, top_ = 0;
    bool build_ = true;  // false: check only
    // The containers on the path being read, one bit per object; small lists
    // (messages) keep their bits inline.
    class PathMarks {
    public:
        void reset(std::uint64_t count) {
            if (count <= 64 * kInline) {
                heap_.clear();
                std::fill(std::begin(inline_), std::end(inline_), 0);
                bits_ = inline_;
            } else {
                heap_.assign((count + 63) / 64, 0);
                bits_ = heap_.data();
            }
        }
        bool test(std::uint64_t i) const { return bits_[i / 64] >> (i % 64) & 1; }
        void set(std::uint64_t i, bool on) {
            if (on) bits_[i / 64] |= std::uint64_t{1} << (i % 64);
            else bits_[i / 64] &= ~(std::uint64_t{1} << (i % 64));
        }

    private:
        static constexpr std::size_t kInline = 4;
        std::uint64_t inline_[kInline] = {};
        std::vector<std::uint64_t> heap_;
        std::uint64_t* bits_ = inline_;
    };
    PathMarks onPath_;
    Error error_;
};

// ---- XML through libplist -------------------------------------------------

struct PlistFree {
    void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

constexpr double kUnixOffset = Date::kReferenceDateUnixOffset;

Expected<PlistPtr> toPlist(const Value& v, std::size_t depth);

Expected<PlistPtr> dateNode(Date date) {
    const double whole = std::floor(date.timeIntervalSinceReferenceDate());
    if (!std::isfinite(whole)) return makeUnexpected(writeError("date is not finite"));
    if (whole > INT32_MIN && whole <= INT32_MAX) return PlistPtr(plist_new_date(static_cast<std::int32_t>(whole), 0));
    // libplist's date setter takes 32-bit seconds; dates beyond them are made by parsing their XML text.
    const double unixSeconds = whole + kUnixOffset;
    if (std::fabs(unixSeconds) > 2.5e11) return makeUnexpected(writeError("date out of range for XML"));
    const auto secs = static_cast<std::int64_t>(unixSeconds);
    std::int64_t days = secs / 86400, rem = secs % 86400;
    if (rem < 0) { rem += 86400; --days; }
    std::int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    if (y < 0 || y > 9999) return makeUnexpected(writeError("date out of range for XML"));
    char text[160];
    std::snprintf(text, sizeof text, "<plist version=\"1.0\"><date>%04lld-%02u-%02uT%02lld:%02lld:%02lldZ</date></plist>",
                  static_cast<long long>(y), m, d, static_cast<long long>(rem / 3600), static_cast<long long>(rem / 60 % 60),
                  static_cast<long long>(rem % 60));
    plist_t node = nullptr;
    plist_from_xml(text, static_cast<std::uint32_t>(std::strlen(text)), &node);
    if (!node) return makeUnexpected(writeError("date out of range for XML"));
    return PlistPtr(node);
}

Expected<PlistPtr> toPlist(const Value& v, std::size_t depth) {
    switch (v.type()) {
    case ValueType::Null: return makeUnexpected(writeError("null cannot be written as XML"));
    case ValueType::Boolean: return PlistPtr(plist_new_bool(*v.asBool() ? 1 : 0));
    case ValueType::Integer: return PlistPtr(plist_new_uint(static_cast<std::uint64_t>(*v.asInteger())));
    case ValueType::Real: return PlistPtr(plist_new_real(*v.asReal()));
    case ValueType::Date: return dateNode(*v.asDate());
    case ValueType::Data:
        return PlistPtr(plist_new_data(reinterpret_cast<const char*>(v.asData()->data()), v.asData()->size()));
    case ValueType::String:
        if (v.asString()->find('\0') != std::string::npos) return makeUnexpected(writeError("string holds a NUL character"));
        if (!isValidUTF8(*v.asString())) return makeUnexpected(writeError("string is not valid UTF-8"));
        return PlistPtr(plist_new_string(v.asString()->c_str()));
    case ValueType::Array: {
        if (depth >= PropertyListLimits{}.maxDepth) return makeUnexpected(writeError("nesting too deep"));
        PlistPtr array(plist_new_array());
        for (const Value& item : *v.asArray()) {
            auto node = toPlist(item, depth + 1);
            if (!node) return node;
            plist_array_append_item(array.get(), node->release());
        }
        return array;
    }
    case ValueType::Dictionary: {
        if (depth >= PropertyListLimits{}.maxDepth) return makeUnexpected(writeError("nesting too deep"));
        PlistPtr dict(plist_new_dict());
        for (const auto& [key, item] : *v.asDictionary()) {
            if (key.find('\0') != std::string::npos || !isValidUTF8(key)) return makeUnexpected(writeError("bad dictionary key"));
            auto node = toPlist(item, depth + 1);
            if (!node) return node;
            plist_dict_set_item(dict.get(), key.c_str(), node->release());
        }
        return dict;
    }
    }
    return makeUnexpected(writeError("unknown value type"));
}

// A date node's full value. libplist reads dates as 32-bit seconds (saturating
// to INT32_MIN beyond them); those are recovered from the node's XML text.
std::optional<Date> dateFromNode(plist_t node) {
    std::int32_t sec = 0, usec = 0;
    plist_get_date_val(node, &sec, &usec);
    if (sec != INT32_MIN) return Date(sec >= 0 ? sec + usec / 1e6 : sec - usec / 1e6);
    PlistPtr copy(plist_copy(node));
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(copy.get(), &xml, &length);
    if (!xml) return std::nullopt;
    std::string text(xml, length);
    plist_to_xml_free(xml);
    auto start = text.find("<date>");
    if (start == std::string::npos) return std::nullopt;
    long long y;
    unsigned mo, d, h, mi, s;
    if (std::sscanf(text.c_str() + start + 6, "%lld-%u-%uT%u:%u:%uZ", &y, &mo, &d, &h, &mi, &s) != 6) return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
    const double unixSeconds = double(daysFromCivil(y, mo, d)) * 86400.0 + h * 3600.0 + mi * 60.0 + s;
    return Date::fromUnixTime(unixSeconds);
}

Expected<Value> fromPlist(plist_t node, std::size_t depth, const PropertyListLimits& limits) {
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return Value(b != 0);
    }
    case PLIST_UINT: {
        std::uint64_t u = 0;
        plist_get_uint_val(node, &u);
        return Value(static_cast<std::int64_t>(u));
    }
    case PLIST_REAL: {
        double r = 0;
        plist_get_real_val(node, &r);
        return Value(r);
    }
    case PLIST_STRING: {
        std::uint64_t length = 0;
        const char* p = plist_get_string_ptr(node, &length);
        return Value(p ? std::string(p, length) : std::string());
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* p = plist_get_data_ptr(node, &length);
        const auto* u = reinterpret_cast<const std::uint8_t*>(p);
        return Value(p ? Data(u, u + length) : Data());
    }
    case PLIST_DATE: {
        auto date = dateFromNode(node);
        if (!date) return makeUnexpected(PropertyList::corruptError("bad date"));
        return Value(*date);
    }
    case PLIST_ARRAY: {
        if (depth >= limits.maxDepth) return makeUnexpected(PropertyList::corruptError("nesting too deep"));
        Array items;
        const std::uint32_t n = plist_array_get_size(node);
        items.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            auto item = fromPlist(plist_array_get_item(node, i), depth + 1, limits);
            if (!item) return item;
            items.push_back(std::move(*item));
        }
        return Value(std::move(items));
    }
    case PLIST_DICT: {
        if (depth >= limits.maxDepth) return makeUnexpected(PropertyList::corruptError("nesting too deep"));
        Dictionary d;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        std::unique_ptr<void, decltype(&std::free)> iterGuard(it, &std::free);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            if (!item) {
                std::free(key);
                break;
            }
            std::unique_ptr<char, decltype(&std::free)> keyGuard(key, &std::free);
            auto value = fromPlist(item, depth + 1, limits);
            if (!value) return value;
            d.set(key ? std::string(key) : std::string(), std::move(*value));
        }
        return Value(std::move(d));
    }
    default:
        return makeUnexpected(PropertyList::corruptError("unsupported object type"));
    }
}

// libplist's XML parser recurses per element; refuse documents nested beyond the
// limit before handing them over. Counting tags in comments may over-count,
// which only refuses, never accepts, more.
bool xmlNestingWithin(std::string_view text, std::size_t maxDepth) {
    std::size_t depth = 0;
    std::size_t end = 0;  // the next '>' at or after the current tag; kept so the scan stays linear
    bool endFound = true;
    for (std::size_t i = text.find('<'); i != std::string_view::npos; i = text.find('<', i + 1)) {
        std::string_view rest = text.substr(i + 1);
        const bool closing = !rest.empty() && rest[0] == '/';
        if (closing) rest.remove_prefix(1);
        const bool container = rest.starts_with("array") || rest.starts_with("dict");
        if (!container) continue;
        if (endFound && end <= i) {
            end = text.find('>', i);
            endFound = end != std::string_view::npos;
        }
        const bool selfClosing = endFound && end > i && text[end - 1] == '/';
        if (closing) {
            if (depth > 0) --depth;
        } else if (!selfClosing && ++depth > maxDepth + 1) {
            return false;
        }
    }
    return true;
}

}  // namespace

Expected<Data> PropertyList::encodeFields(std::span<const Field> fields) { return BinaryWriter().run(fields); }

Expected<PropertyList::FieldsApart> PropertyList::encodeFieldsLeavingOut(std::span<const Field> fields, const Value* leftOut) {
    return BinaryWriter().run(fields, leftOut);
}

Expected<Data> PropertyList::encode(const Value& value, PropertyListFormat format) {
    if (format == PropertyListFormat::Binary) return BinaryWriter().run(value);
    auto root = toPlist(value, 0);
    if (!root) return makeUnexpected(root.error());
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root->get(), &xml, &length);
    if (!xml) return makeUnexpected(writeError("XML serialisation failed"));
    Data out(reinterpret_cast<std::uint8_t*>(xml), reinterpret_cast<std::uint8_t*>(xml) + length);
    plist_to_xml_free(xml);
    return out;
}

std::optional<PropertyListFormat> PropertyList::detectFormat(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 6 && std::memcmp(bytes.data(), "bplist", 6) == 0) return PropertyListFormat::Binary;
    std::size_t i = 0;
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;  // UTF-8 byte-order mark
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
    if (i < bytes.size() && bytes[i] == '<') return PropertyListFormat::XML;
    return std::nullopt;
}

Expected<Value> PropertyList::decode(std::span<const std::uint8_t> bytes, const PropertyListLimits& limits) {
    if (bytes.size() > limits.maxBytes) return decodeBinary(bytes, limits);  // reports the size
    switch (detectFormat(bytes).value_or(PropertyListFormat::Binary)) {
    case PropertyListFormat::Binary: return decodeBinary(bytes, limits);
    case PropertyListFormat::XML: return decodeXML(bytes, limits);
    }
    return makeUnexpected(corruptError("unknown format"));
}

namespace {
std::optional<Error> sizeError(std::span<const std::uint8_t> bytes, const PropertyListLimits& limits) {
    if (bytes.size() <= limits.maxBytes && bytes.size() < UINT32_MAX) return std::nullopt;
    return PropertyList::corruptError("property list of " + std::to_string(bytes.size()) + " bytes exceeds the limit of " +
                                      std::to_string(limits.maxBytes) + " bytes");
}
}  // namespace

Expected<Value> PropertyList::decodeBinary(std::span<const std::uint8_t> bytes, const PropertyListLimits& limits) {
    if (auto e = sizeError(bytes, limits)) return makeUnexpected(std::move(*e));
    return BinaryReader(bytes, limits).run();
}

Expected<BinaryPropertyListView> BinaryPropertyListView::open(std::span<const std::uint8_t> bytes,
                                                             const PropertyListLimits& limits) {
    if (auto e = sizeError(bytes, limits)) return makeUnexpected(std::move(*e));
    BinaryReader reader(bytes, limits);
    if (auto e = reader.check()) return makeUnexpected(std::move(*e));
    return BinaryPropertyListView(bytes, limits, reader.layout());
}

namespace {
// Readers of a list that BinaryReader::check() passed: every offset, count and
// reference in it is known to be in range, so they only read.
struct CheckedList {
    std::span<const std::uint8_t> b;
    const BinaryPropertyListView::Layout& layout;

    std::uint64_t be(std::uint64_t pos, unsigned size) const {
        const std::uint8_t* p = b.data() + pos;
        if (size == 1) return p[0];
        if (size == 2) return std::uint64_t{p[0]} << 8 | p[1];
        std::uint64_t v = 0;
        for (unsigned i = 0; i < size; ++i) v = (v << 8) | p[i];
        return v;
    }
    std::uint64_t offset(std::uint64_t index) const {
        return be(layout.tableOffset + index * layout.offsetSize, layout.offsetSize);
    }
    // The count after the marker at pos; pos moves past it.
    std::uint64_t count(std::uint64_t& pos) const {
        const std::uint64_t n = b[pos++] & 0x0F;
        if (n != 0x0F) return n;
        const unsigned size = 1u << (b[pos++] & 0x0F);
        const std::uint64_t full = be(pos, size);
        pos += size;
        return full;
    }
};
}  // namespace

ValueType BinaryPropertyListView::Object::type() const {
    const CheckedList list{view_->bytes_, view_->layout_};
    const std::uint8_t marker = list.b[list.offset(index_)];
    switch (marker >> 4) {
    case 0x0: return marker == 0x00 ? ValueType::Null : ValueType::Boolean;
    case 0x1: return ValueType::Integer;
    case 0x2: return ValueType::Real;
    case 0x3: return ValueType::Date;
    case 0x4: return ValueType::Data;
    case 0x5:
    case 0x6: return ValueType::String;
    case 0xA: return ValueType::Array;
    default: return ValueType::Dictionary;  // the check let no other type through
    }
}

std::optional<BinaryPropertyListView::Object> BinaryPropertyListView::Object::find(std::string_view key) const {
    const CheckedList list{view_->bytes_, view_->layout_};
    std::uint64_t pos = list.offset(index_);
    if ((list.b[pos] >> 4) != 0xD) return std::nullopt;
    const std::uint64_t n = list.count(pos);
    const unsigned refSize = view_->layout_.refSize;
    // An ASCII key equals a single-byte key only byte for byte (other bytes
    // decode to text that is not ASCII); anything else is compared decoded.
    const bool asciiKey = isASCII(key);
    std::optional<Object> found;
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t keyIndex = list.be(pos + i * refSize, refSize);
        std::uint64_t at = list.offset(keyIndex);
        const std::uint8_t marker = list.b[at];
        bool equal;
        if (asciiKey && (marker >> 4) == 0x5) {
            const std::uint64_t length = list.count(at);
            equal = length == key.size() && (length == 0 || std::memcmp(list.b.data() + at, key.data(), length) == 0);
        } else {
            std::string decoded;
            BinaryReader(view_->bytes_, view_->limits_, view_->layout_).stringAt(keyIndex, decoded);
            equal = decoded == key;
        }
        if (equal) found = Object(view_, list.be(pos + (n + i) * refSize, refSize));
    }
    return found;
}

void BinaryPropertyListView::Object::entries(void (*visit)(void*, std::string_view, const Object&), void* context) const {
    const CheckedList list{view_->bytes_, view_->layout_};
    std::uint64_t pos = list.offset(index_);
    if ((list.b[pos] >> 4) != 0xD) return;
    const std::uint64_t n = list.count(pos);
    const unsigned refSize = view_->layout_.refSize;
    std::string decoded;
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t keyIndex = list.be(pos + i * refSize, refSize);
        std::uint64_t at = list.offset(keyIndex);
        std::string_view key;
        // Single-byte text that is ASCII is its own UTF-8; anything else is decoded.
        bool ascii = false;
        if ((list.b[at] >> 4) == 0x5) {
            const std::uint64_t length = list.count(at);
            key = std::string_view(reinterpret_cast<const char*>(list.b.data() + at), length);
            ascii = isASCII(key);
        }
        if (!ascii) {
            decoded.clear();
            BinaryReader(view_->bytes_, view_->limits_, view_->layout_).stringAt(keyIndex, decoded);
            key = decoded;
        }
        visit(context, key, Object(view_, list.be(pos + (n + i) * refSize, refSize)));
    }
}

std::optional<std::string> BinaryPropertyListView::Object::string() const {
    if (type() != ValueType::String) return std::nullopt;
    std::string text;
    BinaryReader(view_->bytes_, view_->limits_, view_->layout_).stringAt(index_, text);
    return text;
}

bool BinaryPropertyListView::Object::isString(std::string_view text) const {
    const CheckedList list{view_->bytes_, view_->layout_};
    std::uint64_t pos = list.offset(index_);
    // Single-byte text equals ASCII text only byte for byte (other bytes decode to text that is not ASCII).
    if ((list.b[pos] >> 4) == 0x5 && isASCII(text)) {
        const std::uint64_t length = list.count(pos);
        return length == text.size() && (length == 0 || std::memcmp(list.b.data() + pos, text.data(), length) == 0);
    }
    return string() == text;
}

std::optional<std::int64_t> BinaryPropertyListView::Object::integer() const {
    const CheckedList list{view_->bytes_, view_->layout_};
    const std::uint64_t pos = list.offset(index_);
    const std::uint8_t marker = list.b[pos];
    if ((marker >> 4) != 0x1) return std::nullopt;
    const unsigned size = 1u << (marker & 0x0F);  // 16-byte integers keep their low 64 bits
    return static_cast<std::int64_t>(list.be(pos + 1 + (size == 16 ? 8 : 0), size == 16 ? 8 : size));
}

std::optional<std::span<const std::uint8_t>> BinaryPropertyListView::Object::data() const {
    const CheckedList list{view_->bytes_, view_->layout_};
    std::uint64_t pos = list.offset(index_);
    if ((list.b[pos] >> 4) != 0x4) return std::nullopt;
    const std::uint64_t n = list.count(pos);
    return list.b.subspan(pos, n);
}

Value BinaryPropertyListView::Object::value() const {
    return BinaryReader(view_->bytes_, view_->limits_, view_->layout_).valueAt(index_);
}

Expected<Value> PropertyList::decodeXML(std::span<const std::uint8_t> bytes, const PropertyListLimits& limits) {
    if (auto e = sizeError(bytes, limits)) return makeUnexpected(std::move(*e));
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.find('<') == std::string_view::npos) return makeUnexpected(corruptError("not an XML property list"));
    if (!xmlNestingWithin(text, limits.maxDepth)) return makeUnexpected(corruptError("nesting too deep"));
    const std::string terminated(text);  // the parser gets a NUL-terminated copy, whatever it reads past the length
    plist_t root = nullptr;
    plist_from_xml(terminated.c_str(), static_cast<std::uint32_t>(terminated.size()), &root);
    if (!root) return makeUnexpected(corruptError("malformed XML property list"));
    PlistPtr guard(root);
    return fromPlist(root, 0, limits);
}

}  // namespace vorn
