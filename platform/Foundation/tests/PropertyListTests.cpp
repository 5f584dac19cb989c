#include "Foundation/PropertyList.h"
#include "Foundation/PropertyListWriter.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace vorn;

namespace {

Data bytesOf(std::string_view s) { return Data(s.begin(), s.end()); }

Dictionary manyKeys(int n) {
    Dictionary d;
    for (int i = 0; i < n; ++i) d.set("key" + std::to_string(i), i);
    return d;
}

// More than 255 objects: references and offsets need two bytes.
Array manyObjects(int n) {
    Array a;
    for (int i = 0; i < n; ++i) a.push_back(i % 2 ? Value("item " + std::to_string(i)) : Value(Data(20, std::uint8_t(i))));
    return a;
}

std::string repeated(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

struct RoundTrip {
    const char* name;
    Value value;
    bool xml = true;  // XML cannot hold null, and keeps whole-second dates only
};

const std::vector<RoundTrip>& roundTrips() {
    static const std::vector<RoundTrip> rows = {
        {"null", Value(), false},
        {"true", true},
        {"false", false},
        {"zero", 0},
        {"one byte", 255},
        {"two bytes", 256},
        {"four bytes", 70000},
        {"eight bytes", std::int64_t{1} << 40},
        {"int64 max", std::numeric_limits<std::int64_t>::max()},
        {"int64 min", std::numeric_limits<std::int64_t>::min()},
        {"minus one", -1},
        {"real", 3.25},
        {"tiny real", -2.5e-300},
        {"empty string", ""},
        {"ascii string", "Room 4"},
        {"long string", std::string(300, 'x')},
        {"unicode string", "Gr\u00fc\u00dfe \u4e16\u754c \U0001F44B"},
        {"long unicode string", repeated("\u00e9\U0001F44B", 20)},
        {"empty data", Data{}},
        {"data", Data{0, 1, 2, 0xFF, 0x80}},
        {"long data", Data(1000, 0xAB)},
        {"date", Date(819551245.0)},
        {"fractional date", Date(819551245.625), false},
        {"negative fractional date", Date(-1.5), false},
        {"distant past", Date::distantPast()},
        {"distant future", Date::distantFuture()},
        {"empty array", Array{}},
        {"array", Array{1, "two", 3.5, true, Array{Data{9}}}},
        {"empty dictionary", Dictionary{}},
        {"dictionary", Dictionary{{"Name", "A"}, {"Nested", Dictionary{{"List", Array{1, 2}}, {"When", Date(10.0)}}}}},
        {"many keys", manyKeys(40)},
        {"many objects", manyObjects(700)},
        {"shared strings", Array{"same", "same", Dictionary{{"same", "same"}}}},
    };
    return rows;
}

}  // namespace

TEST(PropertyList, EveryTypeRoundTripsInBothForms) {
    for (const auto& row : roundTrips()) {
        for (auto format : {PropertyListFormat::Binary, PropertyListFormat::XML}) {
            const bool xml = format == PropertyListFormat::XML;
            SCOPED_TRACE(std::string(row.name) + (xml ? " (XML)" : " (binary)"));
            auto bytes = PropertyList::encode(row.value, format);
            if (xml && !row.xml) {
                if (!bytes) continue;  // null: refused with an error
                auto back = PropertyList::decode(*bytes);
                ASSERT_TRUE(back);
                EXPECT_EQ(back->asDate()->timeIntervalSinceReferenceDate(),
                          std::floor(row.value.asDate()->timeIntervalSinceReferenceDate()));
                continue;
            }
            ASSERT_TRUE(bytes) << bytes.error().description();
            EXPECT_EQ(PropertyList::detectFormat(*bytes), format);
            auto back = PropertyList::decode(*bytes);
            ASSERT_TRUE(back) << back.error().description();
            EXPECT_EQ(*back, row.value) << back->description();
        }
    }
}

TEST(PropertyList, BinaryEncodingIsDeterministic) {
    Dictionary a{{"b", 1}, {"a", Array{"x", "x"}}};
    Dictionary b;
    b.set("a", Array{"x", "x"});
    b.set("b", 1);
    EXPECT_EQ(PropertyList::encode(a), PropertyList::encode(b));
}

TEST(PropertyList, XMLRefusesNullAndInvalidText) {
    for (const Value& v : {Value(), Value(Array{Value()}), Value(std::string("a\0b", 3)), Value(std::string("\xC3("))}) {
        auto bytes = PropertyList::encode(v, PropertyListFormat::XML);
        ASSERT_FALSE(bytes) << v.description();
        EXPECT_TRUE(bytes.error().is(kVornFoundationErrorDomain, kPropertyListWriteInvalidError));
    }
    EXPECT_FALSE(PropertyList::encode(Value(std::string("\xFF")), PropertyListFormat::Binary));
}

// Our binary form is the standard one: libplist reads what we write and we read what it writes.
TEST(PropertyList, BinaryFormInteroperatesWithLibplist) {
    const Dictionary sample{{"Name", "Gr\u00fc\u00dfe"}, {"Count", -7}, {"Big", std::int64_t{1} << 40}, {"Flag", true},
                            {"Ratio", 0.5}, {"Blob", Data{1, 2, 3}}, {"List", Array{"a", 2}}};
    auto ours = PropertyList::encode(sample);
    ASSERT_TRUE(ours);
    plist_t parsed = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(ours->data()), static_cast<std::uint32_t>(ours->size()), &parsed);
    ASSERT_NE(parsed, nullptr);
    std::uint64_t count = 0;
    plist_get_uint_val(plist_dict_get_item(parsed, "Count"), &count);
    EXPECT_EQ(static_cast<std::int64_t>(count), -7);
    char* name = nullptr;
    plist_get_string_val(plist_dict_get_item(parsed, "Name"), &name);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "Gr\u00fc\u00dfe");
    std::free(name);

    char* bin = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(parsed, &bin, &length);
    plist_free(parsed);
    ASSERT_NE(bin, nullptr);
    auto back = PropertyList::decode(std::span(reinterpret_cast<const std::uint8_t*>(bin), length));
    plist_to_bin_free(bin);
    ASSERT_TRUE(back) << back.error().description();
    EXPECT_EQ(*back, Value(sample));
}

namespace {

// Builds a binary property list from hand-written objects, for inputs our encoder never makes.
Data handMade(const std::vector<Data>& objects, std::uint64_t top = 0, int refSize = 1) {
    Data out = bytesOf("bplist00");
    std::vector<std::uint64_t> offsets;
    for (const Data& o : objects) {
        offsets.push_back(out.size());
        out.insert(out.end(), o.begin(), o.end());
    }
    const std::uint64_t table = out.size();
    for (auto off : offsets) {
        out.push_back(static_cast<std::uint8_t>(off >> 8));
        out.push_back(static_cast<std::uint8_t>(off));
    }
    for (int i = 0; i < 6; ++i) out.push_back(0);
    out.push_back(2);
    out.push_back(static_cast<std::uint8_t>(refSize));
    auto put8 = [&](std::uint64_t v) {
        for (int i = 7; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put8(objects.size());
    put8(top);
    put8(table);
    return out;
}

struct CorruptCase {
    const char* name;
    Data bytes;
};

std::vector<CorruptCase> corruptCases() {
    std::vector<Data> laughs;  // each array holds the next twice: 2^60 values if expanded
    for (int i = 0; i < 60; ++i) laughs.push_back(Data{0xA2, std::uint8_t(i + 1), std::uint8_t(i + 1)});
    laughs.push_back(Data{0x10, 1});
    Data good = *PropertyList::encode(Dictionary{{"a", 1}});
    Data badTrailer = good;
    badTrailer[badTrailer.size() - 26] = 9;  // offset integer size 9
    Data topOutOfRange = good;
    topOutOfRange[topOutOfRange.size() - 9] = 0x7F;
    return {
        {"empty", {}},
        {"header only", bytesOf("bplist00")},
        {"text", bytesOf("hello, world")},
        {"bad header", bytesOf(std::string("bplist99") + std::string(40, '\0'))},
        {"bad trailer sizes", badTrailer},
        {"top object out of range", topOutOfRange},
        {"array holds itself", handMade({Data{0xA1, 0}})},
        {"reference out of range", handMade({Data{0xA1, 5}})},
        {"key is not a string", handMade({Data{0xD1, 1, 1}, Data{0x10, 1}})},
        {"uid", handMade({Data{0x80, 1}})},
        {"unknown marker", handMade({Data{0x70}})},
        {"string longer than the data", handMade({Data{0x5F, 0x10, 0x7F, 'a'}})},
        {"integer size 32", handMade({Data{0x15, 0}})},
        {"exponential sharing", handMade(laughs)},
        {"xml unterminated", bytesOf("<?xml version=\"1.0\"?><plist><dict><key>a</key>")},
        {"xml garbage", bytesOf("<plist><frobnicate/></plist>")},
        {"xml too deep", bytesOf(std::string("<plist>") + [] {
             std::string s;
             for (int i = 0; i < 5000; ++i) s += "<array>";
             return s;
         }())},
    };
}

}  // namespace

TEST(PropertyList, CorruptBytesGiveReadCorruptError) {
    for (const auto& c : corruptCases()) {
        SCOPED_TRACE(c.name);
        auto value = PropertyList::decode(c.bytes);
        ASSERT_FALSE(value) << value->description();
        EXPECT_TRUE(value.error().is(kVornFoundationErrorDomain, kPropertyListReadCorruptError)) << value.error().description();
        EXPECT_TRUE(value.error().userInfo.string(kDebugDescriptionErrorKey));
    }
}

TEST(PropertyList, EveryTruncationOfAValidListIsAnError) {
    const Value sample = Dictionary{{"Name", "Gr\u00fc\u00dfe"}, {"List", Array{1, 2.5, Date(3.0), Data(40, 7)}}, {"S", std::string(20, 'q')}};
    for (auto format : {PropertyListFormat::Binary, PropertyListFormat::XML}) {
        Data full = *PropertyList::encode(sample, format);
        std::size_t end = full.size();
        if (format == PropertyListFormat::XML) {  // a cut after the root element leaves a complete document
            std::string_view text(reinterpret_cast<const char*>(full.data()), full.size());
            end = text.rfind("</dict>");
        }
        for (std::size_t n = 0; n < end; ++n) {
            auto value = PropertyList::decode(std::span(full.data(), n));
            EXPECT_FALSE(value && *value == sample) << "prefix " << n;
        }
    }
}

TEST(PropertyList, FlippedBytesNeverCrashTheDecoder) {
    Data full = *PropertyList::encode(Dictionary{{"Name", "x"}, {"List", Array{1, -2, Dictionary{{"d", Data{1}}}}}});
    for (std::size_t i = 0; i < full.size(); ++i) {
        for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            Data bad = full;
            bad[i] ^= flip;
            (void)PropertyList::decode(bad);
        }
    }
}

TEST(PropertyList, LimitsRefuseOversizedAndDeeplyNestedInput) {
    Value nested = Array{};
    for (int i = 0; i < 10; ++i) nested = Array{nested};
    for (auto format : {PropertyListFormat::Binary, PropertyListFormat::XML}) {
        Data bytes = *PropertyList::encode(nested, format);
        EXPECT_TRUE(PropertyList::decode(bytes, {.maxBytes = bytes.size(), .maxDepth = 11}));
        EXPECT_FALSE(PropertyList::decode(bytes, {.maxBytes = bytes.size(), .maxDepth = 9}));
        auto tooBig = PropertyList::decode(bytes, {.maxBytes = bytes.size() - 1});
        ASSERT_FALSE(tooBig);
        EXPECT_TRUE(tooBig.error().is(kVornFoundationErrorDomain, kPropertyListReadCorruptError));
    }
}

namespace {

// The view must pass exactly what decodeBinary passes, fail with its error,
// and read the same values.
void expectViewAgrees(std::span<const std::uint8_t> bytes, const PropertyListLimits& limits = {}) {
    auto decoded = PropertyList::decodeBinary(bytes, limits);
    auto view = BinaryPropertyListView::open(bytes, limits);
    ASSERT_EQ(bool(decoded), bool(view));
    if (!decoded) {
        EXPECT_EQ(decoded.error(), view.error());
        return;
    }
    const auto root = view->root();
    EXPECT_EQ(root.value(), *decoded);
    EXPECT_EQ(root.type(), decoded->type());
    EXPECT_EQ(root.string(), decoded->asString() ? std::optional(*decoded->asString()) : std::nullopt);
    EXPECT_EQ(root.integer(), decoded->asInteger() ? std::optional(*decoded->asInteger()) : std::nullopt);
    if (auto data = root.data()) EXPECT_EQ(Data(data->begin(), data->end()), *decoded->asData());
    else EXPECT_FALSE(decoded->isData());
    if (const Dictionary* d = decoded->asDictionary()) {
        for (const auto& [key, item] : *d) {
            auto found = root.find(key);
            ASSERT_TRUE(found) << key;
            EXPECT_EQ(found->value(), item) << key;
        }
        EXPECT_FALSE(root.find("no such key"));
        Dictionary walked;  // the last of equal keys counts, as in decoding
        root.forEachEntry([&](std::string_view key, const BinaryPropertyListView::Object& item) {
            walked.set(std::string(key), item.value());
        });
        EXPECT_EQ(walked, *d);
    } else {
        root.forEachEntry([](std::string_view key, const BinaryPropertyListView::Object&) { ADD_FAILURE() << key; });
        EXPECT_FALSE(root.find("a"));
    }
}

}  // namespace

TEST(PropertyListView, AgreesWithTheDecoderOnEveryInput) {
    for (const auto& row : roundTrips()) {
        SCOPED_TRACE(row.name);
        expectViewAgrees(*PropertyList::encode(row.value));
        expectViewAgrees(*PropertyList::encode(Dictionary{{"v", row.value}, {"type", "x"}}));
    }
    for (const auto& c : corruptCases()) {
        SCOPED_TRACE(c.name);
        expectViewAgrees(c.bytes);
    }
    // Keys our encoder never writes: a repeated key (the last counts), Latin-1 and UTF-16 keys.
    expectViewAgrees(handMade({Data{0xD2, 1, 1, 2, 3}, Data{0x51, 'a'}, Data{0x10, 1}, Data{0x10, 2}}));
    expectViewAgrees(handMade({Data{0xD1, 1, 2}, Data{0x51, 0xE9}, Data{0x10, 1}}));
    expectViewAgrees(handMade({Data{0xD1, 1, 2}, Data{0x61, 0x00, 0xE9}, Data{0x10, 1}}));
    {
        Data bytes = handMade({Data{0xD1, 1, 2}, Data{0x51, 0xE9}, Data{0x10, 1}});
        EXPECT_TRUE(BinaryPropertyListView::open(bytes)->root().find("\u00e9"));
    }
    const Data sample = *PropertyList::encode(
        Dictionary{{"Name", "Gr\u00fc\u00dfe"}, {"List", Array{1, 2.5, Date(3.0), Data(40, 7)}}, {"S", std::string(20, 'q')}});
    for (std::size_t n = 0; n < sample.size(); ++n) expectViewAgrees(std::span(sample.data(), n));
    for (std::size_t i = 0; i < sample.size(); ++i) {
        for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            Data bad = sample;
            bad[i] ^= flip;
            expectViewAgrees(bad);
        }
    }
    Value nested = Array{};
    for (int i = 0; i < 10; ++i) nested = Array{nested};
    const Data deep = *PropertyList::encode(nested);
    expectViewAgrees(deep, {.maxBytes = deep.size(), .maxDepth = 9});
    expectViewAgrees(deep, {.maxBytes = deep.size() - 1});
}

TEST(PropertyList, FieldsGiveTheBytesOfTheSameDictionary) {
    const Value payload = Data(300, 0x5A);
    const Value nested = Dictionary{{"m", Data{1, 2, 3}}, {"same", "same"}};
    const Value text = "same";                   // shared with a key below
    const Value unicode = "Gr\u00fc\u00dfe \U0001F44B";
    const Value many = manyObjects(300);        // two-byte references
    const std::vector<std::vector<PropertyList::Field>> rows = {
        {},
        {{"k", &text}},
        {{"args", &nested}, {"k", &text}, {"op", &unicode}},
        {{"$archiver", &text}, {"$top", &nested}, {"$version", &payload}},
        {{"a", &many}, {"same", &text}, {"\u00e9", &unicode}},
    };
    for (const auto& fields : rows) {
        Dictionary d;
        for (const auto& f : fields) d.set(std::string(f.key), *f.value);
        auto expected = PropertyList::encode(Value(d));
        auto bytes = PropertyList::encodeFields(fields);
        ASSERT_TRUE(bytes) << bytes.error().description();
        EXPECT_EQ(*bytes, *expected) << fields.size() << " fields";
    }
    // Out of order or repeated keys would not be a dictionary's bytes.
    const PropertyList::Field unsorted[] = {{"b", &text}, {"a", &text}};
    EXPECT_FALSE(PropertyList::encodeFields(unsorted));
    const PropertyList::Field repeated[] = {{"a", &text}, {"a", &text}};
    EXPECT_FALSE(PropertyList::encodeFields(repeated));
}

namespace {
std::uint64_t fnv1a(std::span<const std::uint8_t> bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
    return h;
}
Data patterned(std::size_t n) {
    Data d(n);
    for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return d;
}
}  // namespace

// Lists with large data and text (screen frames, archives of them) keep the
// exact bytes they were first written with: sizes around the writer's bulk
// copy, one- two- and four-byte lengths, shared and Unicode text, nesting.
TEST(PropertyList, LargeDataAndTextKeepTheirBytes) {
    const std::string longText(5000, 'q');
    std::string unicode;
    for (int i = 0; i < 3000; ++i) unicode += "Gr\u00fc\u00dfe";
    const Value frame = patterned(200000);
    const Value text = "same";
    const PropertyList::Field message[] = {{"id", &text}, {"payload", &frame}, {"type", &text}};
    struct Case {
        const char* name;
        Expected<Data> bytes;
        std::size_t size;
        std::uint64_t fingerprint;
    } cases[] = {
        {"data of 4095 bytes", PropertyList::encode(Dictionary{{"payload", patterned(4095)}}), 4156, 0xb2b3fa834c1c680ull},
        {"data of 4096 bytes", PropertyList::encode(Dictionary{{"payload", patterned(4096)}}), 4157, 0x7cae0bd94f27af4dull},
        {"data of 4097 bytes", PropertyList::encode(Dictionary{{"payload", patterned(4097)}}), 4158, 0xf232074e6cf6589cull},
        {"four-byte length", PropertyList::encode(Dictionary{{"a", patterned(70000)}, {"b", "text"}, {"c", 5}}), 70094, 0xe134d44ed7e9279ull},
        {"mixed array", PropertyList::encode(Array{patterned(5000), longText, Data(10, 1), longText, unicode, Data{}, ""}), 40087, 0x2361437f3e8fb981ull},
        {"archive of a frame",
         PropertyList::encode(Dictionary{{"$archiver", "VornKeyedArchiver"},
                                         {"$top", Dictionary{{"$class", "ScreenFrame"}, {"png", patterned(1 << 20)}}},
                                         {"$version", 1}}),
         1048747, 0x83f52c3f223ed40ull},
        {"empty fields around a large one", PropertyList::encode(Dictionary{{"e", Data{}}, {"s", ""}, {"big", patterned(8192)}}), 8267, 0xce865785d89769fdull},
        {"data as the root", PropertyList::encode(patterned(100000)), 100050, 0xbb0661580eb06dd4ull},
        {"a message's fields", PropertyList::encodeFields(message), 200098, 0xcbf27539627dd3edull},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.bytes) << c.name;
        EXPECT_EQ(c.bytes->size(), c.size) << c.name;
        EXPECT_EQ(fnv1a(*c.bytes), c.fingerprint) << c.name << " 0x" << std::hex << fnv1a(*c.bytes);
    }
}

// A message sent with its payload apart: the bytes written around the data
// left out, with that data put back where they say, are the list's own bytes,
// whatever the data's size (one-, two- and four-byte lengths, the offset table
// growing past two bytes) and wherever it lies among the fields.
TEST(PropertyList, FieldsWithOneDataLeftOutAreTheListAroundIt) {
    const Value text = "result";
    const Value id = std::int64_t(41);
    const Value nested = Dictionary{{"k", patterned(5000)}, {"n", Array{1, "x"}}};
    for (std::size_t size : {0u, 10u, 4095u, 4096u, 70000u, 1u << 20}) {
        const Value payload = patterned(size);
        const PropertyList::Field first[] = {{"a", &payload}, {"id", &id}, {"type", &text}};
        const PropertyList::Field middle[] = {{"id", &id}, {"payload", &payload}, {"type", &text}, {"userInfo", &nested}};
        const PropertyList::Field last[] = {{"id", &id}, {"type", &text}, {"z", &payload}};
        using Fields = std::span<const PropertyList::Field>;
        for (Fields fields : {Fields(first), Fields(middle), Fields(last)}) {
            SCOPED_TRACE(testing::Message() << size << " bytes after " << fields.front().key);
            auto whole = PropertyList::encodeFields(fields);
            auto apart = PropertyList::encodeFieldsLeavingOut(fields, &payload);
            ASSERT_TRUE(whole && apart);
            ASSERT_LE(apart->at, apart->bytes.size());
            Data joined = apart->bytes;
            joined.insert(joined.begin() + static_cast<std::ptrdiff_t>(apart->at), payload.asData()->begin(),
                          payload.asData()->end());
            EXPECT_EQ(joined, *whole);
        }
    }
    const Value stranger = Data(3, 1);
    const PropertyList::Field fields[] = {{"id", &id}, {"type", &text}};
    EXPECT_FALSE(PropertyList::encodeFieldsLeavingOut(fields, &stranger));  // not among the fields
    EXPECT_FALSE(PropertyList::encodeFieldsLeavingOut(fields, &text));      // not data
}

namespace {
// A value tree with everything the writer shares or widens: repeated strings
// as keys and items, Unicode, nesting, large data, more than 256 and 65536 objects.
Value mixedTree(int seed, int size) {
    std::uint32_t state = std::uint32_t(seed) * 2654435761u + 1;
    auto next = [&] { return state = state * 1103515245u + 12345u, state >> 8; };
    const char* words[] = {"same", "text", "Gr\u00fc\u00dfe", "", "$class", "k", "\U0001F44B x"};
    auto leaf = [&]() -> Value {
        switch (next() % 8) {
        case 0: return Value(std::int64_t(next()) - 1000);
        case 1: return Value(words[next() % 7]);
        case 2: return Value(Data(next() % 40, std::uint8_t(next())));
        case 3: return Value(next() % 2 == 0);
        case 4: return Value(double(next()) / 7);
        case 5: return Value(Date(double(next())));
        case 6: return Value();
        default: return Value("item " + std::to_string(next() % 50));
        }
    };
    Array items;
    for (int i = 0; i < size; ++i) {
        if (i % 5 == 0) {
            Dictionary d;
            for (int j = 0; j < 4; ++j) d.set(words[next() % 7] + std::to_string(j), leaf());
            items.push_back(Value(std::move(d)));
        } else {
            items.push_back(leaf());
        }
    }
    return Value(Dictionary{{"items", Value(std::move(items))}, {"same", "same"}, {"text", Array{"text", "same"}}});
}

Value deeplyNested(int depth) {
    Value v = 1;
    for (int i = 0; i < depth; ++i) v = Array{v};
    return v;
}
}  // namespace

// The one-walk writer gives the bytes encode() gives, for every value, and
// the same errors.
TEST(PropertyListWriter, GivesTheBytesOfEncode) {
    std::vector<std::pair<std::string, Value>> rows;
    for (const auto& row : roundTrips()) rows.emplace_back(row.name, row.value);
    for (int seed = 0; seed < 6; ++seed) rows.emplace_back("mixed tree " + std::to_string(seed), mixedTree(seed, 10 + seed * 60));
    rows.emplace_back("more than 65536 objects", mixedTree(7, 50000));
    rows.emplace_back("large data and text", Array{patterned(70000), std::string(5000, 'q'), patterned(4096)});
    rows.emplace_back("nesting at the limit", deeplyNested(255));
    rows.emplace_back("nesting past the limit", deeplyNested(256));
    rows.emplace_back("invalid UTF-8", Array{"ok", std::string("\xff\xfe")});
    for (const auto& [name, value] : rows) {
        auto expected = PropertyList::encode(value);
        auto bytes = BinaryPropertyListWriter::write([&](BinaryPropertyListWriter& w) { w.value(value); });
        ASSERT_EQ(bool(bytes), bool(expected)) << name;
        if (!expected) {
            EXPECT_EQ(bytes.error().description(), expected.error().description()) << name;
            continue;
        }
        EXPECT_EQ(*bytes, *expected) << name;
        // With room for a frame's length in front, the list follows it unchanged.
        auto framed = BinaryPropertyListWriter::write([&](BinaryPropertyListWriter& w) { w.value(value); },
                                                      {.prefixBytes = 4, .expectedBytes = 0});
        ASSERT_TRUE(framed) << name;
        EXPECT_TRUE(std::equal(framed->begin() + 4, framed->end(), expected->begin(), expected->end())) << name;
    }
}

TEST(PropertyListWriter, RefusesCountsNotKept) {
    auto fewer = BinaryPropertyListWriter::write([](BinaryPropertyListWriter& w) {
        w.beginArray(2);
        w.integer(1);
    });
    EXPECT_FALSE(fewer);
    auto more = BinaryPropertyListWriter::write([](BinaryPropertyListWriter& w) {
        w.beginArray(1);
        w.integer(1);
        w.integer(2);
    });
    EXPECT_FALSE(more);
    EXPECT_FALSE(BinaryPropertyListWriter::write([](BinaryPropertyListWriter&) {}));
}
