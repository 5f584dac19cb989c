#include "Accounts/AccountStore.h"

#include "Accounts/AccountAuthentication.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"

#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <mutex>

namespace vorn {

namespace {
std::mutex& storeMutex() {
    static std::mutex mutex;
    return mutex;
}
std::string accountsPath() { return AccountStore::folder() + "/Accounts.plist"; }
std::string stashPath() { return AccountStore::folder() + "/Stash.plist"; }
std::string stashKeyPath() { return AccountStore::folder() + "/StashKey"; }
Error storeError(std::string text) { return Error(kVornFoundationErrorDomain, 4, Dictionary{{kLocalizedDescriptionKey, std::move(text)}}); }
}  // namespace

std::string AccountStore::folder() { return VornRoot::systemFolder() + "/Library/Accounts"; }

AccountStore::AccountStore() : passwords_(folder() + "/etc") {}

Expected<Dictionary> AccountStore::readAll(const std::string& path) const {
    if (!fileExists(path)) return Dictionary{};
    auto value = readPropertyListFile(path);
    if (!value) return makeUnexpected(value.error());
    if (!value->isDictionary()) return makeUnexpected(storeError(path + " is not a dictionary"));
    return *value->asDictionary();
}

Expected<void> AccountStore::writeAll(const std::string& path, const Dictionary& all) const {
    if (auto made = VornRoot::ensureFolder(folder(), 0700); !made) return made;
    return writePropertyListFile(path, Value(all), PropertyListFormat::Binary, 0600);
}

Expected<void> AccountStore::addAccount(const std::string& name, const SecretData& password, const Dictionary& script) {
    if (name.empty() || name.size() > 255) return makeUnexpected(storeError("an account name is 1 to 255 bytes"));
    std::lock_guard lock(storeMutex());
    auto all = readAll(accountsPath());
    if (!all) return makeUnexpected(all.error());
    Dictionary account = script;
    account.erase(kAccountPasswordKey);  // the clear text is never kept
    all->set(name, account);
    if (auto written = writeAll(accountsPath(), *all); !written) return written;
    return passwords_.setPasscode(name, password);
}

Expected<void> AccountStore::scriptAccount(const std::string& name, const Dictionary& script) {
    std::lock_guard lock(storeMutex());
    auto all = readAll(accountsPath());
    if (!all) return makeUnexpected(all.error());
    const Dictionary* existing = all->dictionary(name);
    if (!existing) return makeUnexpected(storeError("no account " + name));
    Dictionary account = *existing;
    for (const auto& [key, value] : script) {
        if (value.isNull())
            account.erase(key);
        else
            account.set(key, value);
    }
    all->set(name, account);
    return writeAll(accountsPath(), *all);
}

std::optional<Dictionary> AccountStore::account(const std::string& name) const {
    std::lock_guard lock(storeMutex());
    auto all = readAll(accountsPath());
    if (!all) return std::nullopt;
    const Dictionary* found = all->dictionary(name);
    return found ? std::optional<Dictionary>(*found) : std::nullopt;
}

bool AccountStore::verifyPassword(const std::string& name, const SecretData& password) const {
    return passwords_.verify(name, password);
}

Expected<Data> AccountStore::stashKey() const {
    if (fileExists(stashKeyPath())) {
        auto key = readFile(stashKeyPath(), 64);
        if (!key) return makeUnexpected(key.error());
        if (key->size() != 32) return makeUnexpected(storeError("the stash key is damaged"));
        return *key;
    }
    Data key(32);
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return makeUnexpected(storeError("no random source"));
    if (auto made = VornRoot::ensureFolder(folder(), 0700); !made) return makeUnexpected(made.error());
    if (auto written = writeFileAtomically(stashKeyPath(), key, 0600); !written)
        return makeUnexpected(written.error());
    return key;
}

Expected<void> AccountStore::stash(const std::string& name, const SecretData& credential) {
    std::lock_guard lock(storeMutex());
    auto key = stashKey();
    if (!key) return makeUnexpected(key.error());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key->data(), static_cast<int>(key->size()), credential.bytes().data(), credential.size(), digest, &length))
        return makeUnexpected(storeError("cannot hash the credential"));
    wipeBytes(key->data(), key->size());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    auto all = readAll(stashPath());
    if (!all) return makeUnexpected(all.error());
    all->set(name, hex);
    return writeAll(stashPath(), *all);
}

std::optional<std::string> AccountStore::stashedDigest(const std::string& name) const {
    std::lock_guard lock(storeMutex());
    auto all = readAll(stashPath());
    return all ? all->string(name) : std::nullopt;
}

}  // namespace vorn
