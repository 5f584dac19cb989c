// The paired-accessory store on real preference files: reading what is
// there, the one-time move into the system group container, and bad content.
#include "PairedAccessoryStore.h"
#include "UserDefaultsDomain.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

const vorn::UUID kLocal = *vorn::UUID::fromString("6F1C2B3A-1111-4222-8333-444455556666");
const vorn::UUID kOther = *vorn::UUID::fromString("0B0B0B0B-2222-4333-8444-555566667777");
const vorn::Data kRemote{1, 2, 3, 4};
constexpr const char* kDomain = "com.quorvin.BTZephrel";

class StoreTest : public ::testing::Test {
public:
    std::filesystem::path root;
    StoreTest() {
        std::string pattern = (std::filesystem::temp_directory_path() / "btstore-XXXXXX").string();
        root = mkdtemp(pattern.data());
        vorn::VornRoot::setPath(root.string());
    }
    ~StoreTest() override {
        vorn::VornRoot::setPath("");
        std::filesystem::remove_all(root);
    }
    std::shared_ptr<PreferencesDomain> container() { return UserDefaultsDomain::containerDomain(kDomain); }
    std::shared_ptr<PreferencesDomain> legacy() { return UserDefaultsDomain::legacyDomain(kDomain); }
};

TEST_F(StoreTest, WrittenList_ReadBackFromTheContainerFile) {
    auto store = PairedAccessoryStore::make(container(), legacy());
    vorn::Array entries{PairedAccessoryStore::entry(kLocal, kRemote)};
    ASSERT_EQ(store->setPairedAccessories(entries), std::nullopt);
    auto reopened = PairedAccessoryStore::make(container(), legacy());
    EXPECT_EQ(reopened->pairedAccessories(), entries);
    EXPECT_TRUE(std::filesystem::exists(root / "system/var/containers/Shared/SystemGroup/systemgroup.com.quorvin.bluetooth/Library/Preferences/com.quorvin.BTZephrel.plist"));
}

TEST_F(StoreTest, OldListOutsideContainer_MovedInOnce) {
    auto old = legacy();
    old->setValue(kPairedAccessoriesKey, vorn::Array{PairedAccessoryStore::entry(kLocal, kRemote)});
    auto inside = container();
    inside->setValue(kPairedAccessoriesKey, vorn::Array{PairedAccessoryStore::entry(kOther, kRemote)});
    auto store = PairedAccessoryStore::make(inside, old);
    store->migrate();
    EXPECT_EQ(store->pairedAccessories(),
              (vorn::Array{PairedAccessoryStore::entry(kOther, kRemote), PairedAccessoryStore::entry(kLocal, kRemote)}));
    EXPECT_EQ(legacy()->valueForKey(kPairedAccessoriesKey), std::nullopt);
    store->migrate();
    EXPECT_EQ(store->pairedAccessories().size(), 2u);
}

TEST_F(StoreTest, NoContainer_MigrationKeepsTheList) {
    auto old = legacy();
    old->setValue(kPairedAccessoriesKey, vorn::Array{PairedAccessoryStore::entry(kLocal, kRemote)});
    auto store = PairedAccessoryStore::make(nullptr, old);
    store->migrate();
    EXPECT_EQ(store->pairedAccessories(), (vorn::Array{PairedAccessoryStore::entry(kLocal, kRemote)}));
    EXPECT_EQ(legacy()->valueForKey(kPairedAccessoriesKey).has_value(), true);
}

TEST_F(StoreTest, BothNamesOneDomain_MigrationKeepsTheList) {
    auto same = legacy();
    same->setValue(kPairedAccessoriesKey, vorn::Array{PairedAccessoryStore::entry(kLocal, kRemote)});
    auto store = PairedAccessoryStore::make(legacy(), same);
    store->migrate();
    EXPECT_EQ(store->pairedAccessories().size(), 1u);
}

TEST_F(StoreTest, MalformedContent_ReadsAsNoEntries) {
    const vorn::Value cases[] = {
        vorn::Value("not a list"),
        vorn::Value(vorn::Array{vorn::Value(3), vorn::Value("x")}),
        vorn::Value(vorn::Array{vorn::Dictionary{{kPairedAccessoryLocalIdentifierKey, 7}}}),
        vorn::Value(vorn::Array{vorn::Dictionary{{kPairedAccessoryLocalIdentifierKey, kLocal.uuidString()},
                                                 {kPairedAccessoryRemoteIdentifierKey, "not data"}}}),
    };
    for (const auto& value : cases) {
        auto domain = container();
        domain->setValue(kPairedAccessoriesKey, value);
        EXPECT_TRUE(PairedAccessoryStore::make(domain, legacy())->pairedAccessories().empty()) << value.description();
    }
}

TEST_F(StoreTest, CorruptFile_ReadsAsNoEntries_AndCanBeWrittenAgain) {
    auto path = root / "system/var/containers/Shared/SystemGroup/systemgroup.com.quorvin.bluetooth/Library/Preferences/com.quorvin.BTZephrel.plist";
    std::filesystem::create_directories(path.parent_path());
    std::string garbage = "bplist00 garbage";
    ASSERT_TRUE(vorn::writeFileAtomically(path.string(), std::span(reinterpret_cast<const std::uint8_t*>(garbage.data()), garbage.size())));
    auto store = PairedAccessoryStore::make(container(), legacy());
    EXPECT_TRUE(store->pairedAccessories().empty());
    EXPECT_EQ(store->setPairedAccessories({PairedAccessoryStore::entry(kLocal, kRemote)}), std::nullopt);
    EXPECT_EQ(store->pairedAccessories().size(), 1u);
}

TEST_F(StoreTest, NoDomainAtAll_WriteFailsClearly) {
    auto store = PairedAccessoryStore::make(nullptr, nullptr);
    EXPECT_TRUE(store->pairedAccessories().empty());
    EXPECT_NE(store->setPairedAccessories({}), std::nullopt);
}

}  // namespace
