// The simulated account server's files: modes, hashes, the stash's keyed digests, scripts.
#include "Accounts/AccountAuthentication.h"
#include "Accounts/AccountService.h"
#include "Accounts/AccountStore.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

class AccountFiles : public ::testing::Test {
protected:
    std::string root;
    void SetUp() override {
        char pattern[] = "/tmp/accounts-test-XXXXXX";
        root = ::mkdtemp(pattern);
        vorn::VornRoot::setPath(root);
    }
    void TearDown() override {
        vorn::VornRoot::setPath({});
        std::filesystem::remove_all(root);
    }
    static std::string contentsOfFolder(const std::string& folder) {
        std::string all;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path());
                all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        return all;
    }
    static unsigned modeOf(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

TEST_F(AccountFiles, PasswordsAndCredentialsAreKeptOnlyAsHashesInPrivateFiles) {
    vorn::AccountStore store;
    ASSERT_TRUE(store.addAccount("alice@school.example", vorn::SecretData::fromString("correct horse"), vorn::Dictionary{{"mode", 1}}));
    EXPECT_TRUE(store.verifyPassword("alice@school.example", vorn::SecretData::fromString("correct horse")));
    EXPECT_FALSE(store.verifyPassword("alice@school.example", vorn::SecretData::fromString("correct horsE")));
    ASSERT_TRUE(store.stash("alice@school.example", vorn::SecretData::fromString("correct horse")));
    auto digest = store.stashedDigest("alice@school.example");
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->size(), 64u);

    const std::string folder = vorn::AccountStore::folder();
    EXPECT_EQ(contentsOfFolder(folder).find("correct horse"), std::string::npos);
    EXPECT_EQ(modeOf(folder), 0700u);
    for (const char* file : {"/Accounts.plist", "/Stash.plist", "/StashKey"}) EXPECT_EQ(modeOf(folder + file), 0600u) << file;
}

TEST_F(AccountFiles, ScriptsShapeTheServersAnswer) {
    vorn::AccountStore store;
    ASSERT_TRUE(store.addAccount("bob", vorn::SecretData::fromString("pw"), vorn::Dictionary{{"alternateIdentifier", "A1"}}));
    ASSERT_TRUE(store.scriptAccount("bob", vorn::Dictionary{{"securityLevel", 4}, {"token", false}, {"alternateIdentifier", vorn::Value()}}));
    auto response = vorn::AccountService::responseForAccount("bob", *store.account("bob"));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->integer(vorn::kAccountSecurityLevelKey), 4);
    EXPECT_FALSE(response->contains(vorn::kAccountShortLivedTokenKey));
    EXPECT_FALSE(response->contains(vorn::kAccountAlternateIdentifierKey));
    EXPECT_FALSE(store.scriptAccount("nobody", {}));

    vorn::Error disabled = vorn::AccountService::scriptedError(vorn::Dictionary{{"error", -7018}, {"ec", -23101}});
    EXPECT_EQ(disabled.code, vorn::kAccountErrorServerRejected);
    auto underlying = vorn::Error::fromDictionary(*disabled.userInfo.dictionary(vorn::kUnderlyingErrorKey));
    ASSERT_TRUE(underlying);
    EXPECT_EQ(underlying->userInfo.dictionary("Status")->integer("ec"), -23101);
}

TEST_F(AccountFiles, ADamagedAccountsFileIsAnErrorNotACrash) {
    ASSERT_TRUE(vorn::VornRoot::ensureFolder(vorn::AccountStore::folder(), 0700));
    std::ofstream(vorn::AccountStore::folder() + "/Accounts.plist") << "bplist00\x01\x02";
    vorn::AccountStore store;
    EXPECT_FALSE(store.account("alice"));
    EXPECT_FALSE(store.addAccount("alice", vorn::SecretData::fromString("pw"), {}));
}

}  // namespace
