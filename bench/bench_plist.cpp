// Property-list encode and decode of a 50-record dictionary: our PropertyList
// against libplist's own calls (a plist_t tree built directly, plist_to_bin;
// plist_from_bin and a walk that reads every value).
#include "BenchSummary.h"

#include "Foundation/PropertyList.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRecords = 50;

struct Record {
    std::string identifier, name, email, room;
    std::int64_t grade, mascot;
    double joined;
    std::vector<std::uint8_t> photo;
};

const std::vector<Record>& records() {
    static const std::vector<Record> rows = [] {
        std::vector<Record> out;
        for (int i = 0; i < kRecords; ++i) {
            out.push_back(Record{"E621E1F8-C36C-495A-93FC-0C247A3E" + std::to_string(1000 + i), "Student " + std::to_string(i),
                                 "student" + std::to_string(i) + "@school.example", "Room " + std::to_string(i % 7),
                                 i % 12, -i * 1000003, 819551245.0 + i * 3600.0,
                                 std::vector<std::uint8_t>(64 + i, static_cast<std::uint8_t>(i))});
        }
        return out;
    }();
    return rows;
}

vorn::Value buildValue() {
    vorn::Dictionary all;
    for (const Record& r : records()) {
        all.set(r.identifier, vorn::Dictionary{{"Identifier", r.identifier}, {"Name", r.name}, {"Email", r.email},
                                               {"Room", r.room}, {"Grade", r.grade}, {"Mascot", r.mascot},
                                               {"Joined", vorn::Date(r.joined)}, {"Photo", vorn::Data(r.photo)}});
    }
    return all;
}

plist_t buildPlist() {
    plist_t all = plist_new_dict();
    for (const Record& r : records()) {
        plist_t d = plist_new_dict();
        plist_dict_set_item(d, "Identifier", plist_new_string(r.identifier.c_str()));
        plist_dict_set_item(d, "Name", plist_new_string(r.name.c_str()));
        plist_dict_set_item(d, "Email", plist_new_string(r.email.c_str()));
        plist_dict_set_item(d, "Room", plist_new_string(r.room.c_str()));
        plist_dict_set_item(d, "Grade", plist_new_uint(static_cast<std::uint64_t>(r.grade)));
        plist_dict_set_item(d, "Mascot", plist_new_uint(static_cast<std::uint64_t>(r.mascot)));
        plist_dict_set_item(d, "Joined", plist_new_date(static_cast<std::int32_t>(r.joined), 0));
        plist_dict_set_item(d, "Photo", plist_new_data(reinterpret_cast<const char*>(r.photo.data()), r.photo.size()));
        plist_dict_set_item(all, r.identifier.c_str(), d);
    }
    return all;
}

// Reads every value out of a libplist tree, as a caller of the plain API must.
std::size_t walk(plist_t node) {
    std::size_t n = 1;
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            if (!item) break;
            n += walk(item) + (key ? std::string(key).size() : 0);
            std::free(key);
        }
        std::free(it);
        break;
    }
    case PLIST_ARRAY:
        for (std::uint32_t i = 0; i < plist_array_get_size(node); ++i) n += walk(plist_array_get_item(node, i));
        break;
    case PLIST_STRING: {
        std::uint64_t length = 0;
        const char* p = plist_get_string_ptr(node, &length);
        n += std::string(p, length).size();
        break;
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* p = plist_get_data_ptr(node, &length);
        n += std::vector<std::uint8_t>(p, p + length).size();
        break;
    }
    case PLIST_UINT: {
        std::uint64_t v = 0;
        plist_get_uint_val(node, &v);
        n += v & 1;
        break;
    }
    case PLIST_DATE: {
        std::int32_t s = 0, u = 0;
        plist_get_date_val(node, &s, &u);
        n += static_cast<std::size_t>(s & 1);
        break;
    }
    default: break;
    }
    return n;
}

void BM_PlistEncodeOurs(benchmark::State& state) {
    for (auto _ : state) {
        auto bytes = vorn::PropertyList::encode(buildValue());
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_PlistEncodeLibplist(benchmark::State& state) {
    for (auto _ : state) {
        plist_t root = buildPlist();
        char* bin = nullptr;
        std::uint32_t length = 0;
        plist_to_bin(root, &bin, &length);
        benchmark::DoNotOptimize(bin);
        plist_to_bin_free(bin);
        plist_free(root);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_PlistDecodeOurs(benchmark::State& state) {
    const vorn::Data bytes = *vorn::PropertyList::encode(buildValue());
    for (auto _ : state) {
        auto value = vorn::PropertyList::decode(bytes);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_PlistDecodeLibplist(benchmark::State& state) {
    const vorn::Data bytes = *vorn::PropertyList::encode(buildValue());
    for (auto _ : state) {
        plist_t root = nullptr;
        plist_from_bin(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()), &root);
        benchmark::DoNotOptimize(walk(root));
        plist_free(root);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

BENCHMARK(BM_PlistEncodeOurs);
BENCHMARK(BM_PlistEncodeLibplist);
BENCHMARK(BM_PlistDecodeOurs);
BENCHMARK(BM_PlistDecodeLibplist);

}  // namespace

int main(int argc, char** argv) {
    using vorn::bench::Metric;
    return vorn::bench::runAndSummarize(
        argc, argv,
        {{"plist encode 50 records", "BM_PlistEncodeOurs", "BM_PlistEncodeLibplist", Metric::ItemsPerSecond, {}, "records/s"},
         {"plist decode 50 records", "BM_PlistDecodeOurs", "BM_PlistDecodeLibplist", Metric::ItemsPerSecond, {}, "records/s"}});
}
