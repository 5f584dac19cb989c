#include "Foundation/KeyedArchiver.h"

#include "Foundation/PropertyList.h"
#include "Foundation/PropertyListWriter.h"

#include <algorithm>

namespace vorn {

namespace {

constexpr std::size_t kMaxObjectDepth = 64;
constexpr std::string_view kClassKey = "$class";

Error invalidValue(std::string reason) {
    return Error(kVornFoundationErrorDomain, kCoderInvalidValueError, Dictionary{{kDebugDescriptionErrorKey, std::move(reason)}});
}

}  // namespace

// An archive as flat records: no dictionary per object. Each object's fields
// are gathered while it encodes, then sorted by key (the last of equal keys
// kept, as a dictionary keeps it) and written by the one-walk writer in the
// order a dictionary would give them.
struct KeyedArchiver::Records {
    enum class Kind : std::uint8_t { Plain, Borrowed, Object, Objects, ObjectDictionary };
    struct Field {
        std::uint32_t keyAt, keyLength;  // in keys
        Kind kind;
        std::uint32_t index;  // Plain: in values; Borrowed: in borrowed; Object: in objects; lists: first in members
        std::uint32_t count;  // lists: members
    };
    struct Object {
        std::string className;
        std::uint32_t firstField, fieldCount;  // in fields
    };
    struct Member {
        std::uint32_t keyAt, keyLength;  // dictionaries of objects: the name
        std::uint32_t object;
    };

    std::string keys;
    std::vector<Value> values;
    std::vector<std::span<const std::uint8_t>> borrowed;
    std::vector<Object> objects;
    std::vector<Field> fields;                // finished objects' fields, object after object
    std::vector<Member> members;
    std::vector<std::vector<Field>> pending;  // the fields of the objects encoding now, by depth
    std::size_t depth = 0;
    bool inUse = false;
    bool heap = false;

    static Records& lease() {
        thread_local Records mine;
        if (mine.inUse) {  // an archive made while another encodes
            auto* other = new Records;
            other->heap = true;
            return *other;
        }
        mine.inUse = true;
        return mine;
    }
    void release() {
        if (heap) {
            delete this;
            return;
        }
        keys.clear();
        values.clear();
        borrowed.clear();
        objects.clear();
        fields.clear();
        members.clear();
        for (std::size_t i = 0; i < pending.size(); ++i) pending[i].clear();
        depth = 0;
        if (values.capacity() > 4096 || fields.capacity() > 4096) *this = Records();  // no huge tables kept
        inUse = false;
    }

    std::string_view key(std::uint32_t at, std::uint32_t length) const { return std::string_view(keys).substr(at, length); }
    std::string_view key(const Field& f) const { return key(f.keyAt, f.keyLength); }
    std::pair<std::uint32_t, std::uint32_t> addKey(std::string_view k) {
        const auto at = static_cast<std::uint32_t>(keys.size());
        keys.append(k);
        return {at, static_cast<std::uint32_t>(k.size())};
    }

    // Sorts the fields of the object that just encoded (stable: the last of
    // equal keys is kept) and moves them to the finished ones.
    std::uint32_t finishObject(std::string className) {
        std::vector<Field>& mine = pending[depth];
        auto less = [this](const Field& a, const Field& b) { return key(a) < key(b); };
        if (mine.size() <= 32) {
            for (std::size_t i = 1; i < mine.size(); ++i)
                for (std::size_t j = i; j > 0 && less(mine[j], mine[j - 1]); --j) std::swap(mine[j], mine[j - 1]);
        } else {
            // Keys are appended as fields come, so their offsets keep the order of equal keys.
            std::sort(mine.begin(), mine.end(), [&](const Field& a, const Field& b) {
                return less(a, b) || (!less(b, a) && a.keyAt < b.keyAt);
            });
        }
        const auto first = static_cast<std::uint32_t>(fields.size());
        for (std::size_t i = 0; i < mine.size(); ++i) {
            if (i + 1 < mine.size() && key(mine[i]) == key(mine[i + 1])) continue;
            fields.push_back(mine[i]);
        }
        mine.clear();
        objects.push_back({std::move(className), first, static_cast<std::uint32_t>(fields.size()) - first});
        return static_cast<std::uint32_t>(objects.size() - 1);
    }

    void writeObject(BinaryPropertyListWriter& w, std::uint32_t index) const {
        const Object& o = objects[index];
        w.beginDictionary(o.fieldCount + 1);
        // "$class" goes where a dictionary sorts it among the field keys.
        bool classWritten = false;
        for (std::uint32_t i = o.firstField; i < o.firstField + o.fieldCount; ++i) {
            const Field& f = fields[i];
            if (!classWritten && key(f) > kClassKey) {
                w.key(kClassKey);
                w.string(o.className);
                classWritten = true;
            }
            w.key(key(f));
            writeItem(w, f);
        }
        if (!classWritten) {
            w.key(kClassKey);
            w.string(o.className);
        }
    }

    void writeItem(BinaryPropertyListWriter& w, const Field& f) const {
        switch (f.kind) {
        case Kind::Plain: return w.value(values[f.index]);
        case Kind::Borrowed: return w.data(borrowed[f.index]);
        case Kind::Object: return writeObject(w, f.index);
        case Kind::Objects:
            w.beginArray(f.count);
            for (std::uint32_t i = f.index; i < f.index + f.count; ++i) writeObject(w, members[i].object);
            return;
        case Kind::ObjectDictionary:
            w.beginDictionary(f.count);
            for (std::uint32_t i = f.index; i < f.index + f.count; ++i) {
                w.key(key(members[i].keyAt, members[i].keyLength));
                writeObject(w, members[i].object);
            }
            return;
        }
    }

    Value objectValue(std::uint32_t index) const {
        const Object& o = objects[index];
        Dictionary d;
        d.set(std::string(kClassKey), Value(o.className));
        for (std::uint32_t i = o.firstField; i < o.firstField + o.fieldCount; ++i) d.set(std::string(key(fields[i])), itemValue(fields[i]));
        return Value(std::move(d));
    }

    Value itemValue(const Field& f) const {
        switch (f.kind) {
        case Kind::Plain: return values[f.index];
        case Kind::Borrowed: return Value(Data(borrowed[f.index].begin(), borrowed[f.index].end()));
        case Kind::Object: return objectValue(f.index);
        case Kind::Objects: {
            Array items;
            for (std::uint32_t i = f.index; i < f.index + f.count; ++i) items.push_back(objectValue(members[i].object));
            return Value(std::move(items));
        }
        case Kind::ObjectDictionary: {
            Dictionary items;
            for (std::uint32_t i = f.index; i < f.index + f.count; ++i)
                items.set(std::string(key(members[i].keyAt, members[i].keyLength)), objectValue(members[i].object));
            return Value(std::move(items));
        }
        }
        return Value();
    }

    std::size_t dataBytes() const {
        std::size_t n = 0;
        for (const auto& b : borrowed) n += b.size();
        for (const auto& v : values)
            if (const Data* d = v.asData()) n += d->size();
        return n;
    }
};

namespace {

// The archive's own keys around the top item, in their sorted order.
template <class Top> Expected<Data> writeArchive(Top&& top, std::size_t expectedBytes) {
    return BinaryPropertyListWriter::write(
        [&](BinaryPropertyListWriter& w) {
            w.beginDictionary(3);
            w.key("$archiver");
            w.string("VornKeyedArchiver");
            w.key("$top");
            top(w);
            w.key("$version");
            w.integer(1);
        },
        {.prefixBytes = 0, .expectedBytes = expectedBytes});
}

}  // namespace

KeyedArchiver::KeyedArchiver() : records_(Records::lease()) {}

KeyedArchiver::~KeyedArchiver() { records_.release(); }

Expected<Data> KeyedArchiver::archivedData(const Coding& root) {
    KeyedArchiver archiver;
    auto top = archiver.encodeRecord(root);
    if (!top) return makeUnexpected(*archiver.error_);
    const Records& r = archiver.records_;
    return writeArchive([&](BinaryPropertyListWriter& w) { r.writeObject(w, *top); }, r.dataBytes() + 64 * r.fields.size());
}

Expected<Value> KeyedArchiver::archivedValue(const Coding& root) {
    KeyedArchiver archiver;
    auto top = archiver.encodeRecord(root);
    if (!top) return makeUnexpected(*archiver.error_);
    Dictionary archive;
    archive.set("$archiver", Value("VornKeyedArchiver"));
    archive.set("$top", archiver.records_.objectValue(*top));
    archive.set("$version", Value(1));
    return Value(std::move(archive));
}

Expected<Data> KeyedArchiver::archivedDataWithValue(const Value& root) {
    if (const Dictionary* d = root.asDictionary(); d && d->contains("$class"))
        return makeUnexpected(invalidValue("a plain dictionary may not hold \"$class\""));
    const Data* data = root.asData();
    return writeArchive([&](BinaryPropertyListWriter& w) { w.value(root); }, data ? data->size() : 0);
}

void KeyedArchiver::failWithError(Error error) {
    if (!error_) error_ = std::move(error);
}

bool KeyedArchiver::checkKey(std::string_view key) {
    if (error_ || records_.depth == 0) return false;
    if (key.empty() || key.front() == '$') {
        failWithError(invalidValue("reserved or empty key \"" + std::string(key) + "\""));
        return false;
    }
    return true;
}

void KeyedArchiver::put(std::string_view key, Value value) {
    if (!checkKey(key)) return;
    auto [at, length] = records_.addKey(key);
    records_.pending[records_.depth - 1].push_back(
        {at, length, Records::Kind::Plain, static_cast<std::uint32_t>(records_.values.size()), 0});
    records_.values.push_back(std::move(value));
}

void KeyedArchiver::encodeData(std::string_view key, std::span<const std::uint8_t> bytes) {
    if (!checkKey(key)) return;
    auto [at, length] = records_.addKey(key);
    records_.pending[records_.depth - 1].push_back(
        {at, length, Records::Kind::Borrowed, static_cast<std::uint32_t>(records_.borrowed.size()), 0});
    records_.borrowed.push_back(bytes);
}

void KeyedArchiver::encodeValue(std::string_view key, Value value) {
    if (const Dictionary* d = value.asDictionary(); d && d->contains("$class")) {
        failWithError(invalidValue("a plain dictionary may not hold \"$class\" (key \"" + std::string(key) + "\")"));
        return;
    }
    put(key, std::move(value));
}

void KeyedArchiver::encodeObject(std::string_view key, const Coding* object) {
    if (!object) return;
    auto index = encodeRecord(*object);
    if (!index || !checkKey(key)) return;
    auto [at, length] = records_.addKey(key);
    records_.pending[records_.depth - 1].push_back({at, length, Records::Kind::Object, *index, 0});
}

namespace {
// A list of objects (or a dictionary of them) as a field of the object encoding now.
void appendMembers(KeyedArchiver::Records& r, std::string_view key, KeyedArchiver::Records::Kind kind,
                   std::span<const KeyedArchiver::Records::Member> items) {
    auto [at, length] = r.addKey(key);
    const auto first = static_cast<std::uint32_t>(r.members.size());
    r.members.insert(r.members.end(), items.begin(), items.end());
    r.pending[r.depth - 1].push_back({at, length, kind, first, static_cast<std::uint32_t>(items.size())});
}
}  // namespace

void KeyedArchiver::putObjects(std::string_view key, std::span<const Coding* const> objects) {
    std::vector<Records::Member> items;
    items.reserve(objects.size());
    for (const Coding* object : objects) {
        auto index = encodeRecord(*object);
        if (!index) return;
        items.push_back({0, 0, *index});
    }
    if (checkKey(key)) appendMembers(records_, key, Records::Kind::Objects, items);
}

void KeyedArchiver::putObjectDictionary(std::string_view key, std::span<const std::pair<std::string_view, const Coding*>> objects) {
    std::vector<Records::Member> items;
    items.reserve(objects.size());
    for (const auto& [name, object] : objects) {
        auto index = encodeRecord(*object);
        if (!index) return;
        auto [at, length] = records_.addKey(name);
        items.push_back({at, length, *index});
    }
    if (checkKey(key)) appendMembers(records_, key, Records::Kind::ObjectDictionary, items);
}

std::optional<std::uint32_t> KeyedArchiver::encodeRecord(const Coding& object) {
    if (error_) return std::nullopt;
    if (records_.depth >= kMaxObjectDepth) {
        failWithError(invalidValue("objects nested too deep (a cycle?)"));
        return std::nullopt;
    }
    std::string name = object.className();
    if (name.empty() || name.front() == '$') {
        failWithError(invalidValue("bad class name \"" + name + "\""));
        return std::nullopt;
    }
    if (records_.pending.size() <= records_.depth) records_.pending.emplace_back();
    ++records_.depth;
    object.encodeWithCoder(*this);
    --records_.depth;
    if (error_) {
        records_.pending[records_.depth].clear();
        return std::nullopt;
    }
    return records_.finishObject(std::move(name));
}

}  // namespace vorn
