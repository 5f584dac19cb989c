// The keychain: identities and certificates in access groups, each named by a
// persistent reference (16 random bytes, stable for the item's life). Stored
// in one SQLite file (mode 0600, folder 0700).
//
//   auto keychain = OVKKeychainProvider::sharedProvider().keychain();
//   auto identity = keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("Student"));  // not stored
//   auto reference = keychain->addIdentity(*identity, OVKOrvelleKeychainGroupIdentifier);          // Expected<Data>
//   auto again = keychain->identityWithPersistentID(*reference);                                  // nullptr when gone
//   keychain->removeItemWithPersistentID(*reference);
//
// Adding an item that the group already holds answers its existing reference.
// Failures are OrvelleKit error 20 (OVKErrorCodeKeychain) with the SQLite or
// OpenSSL reason under VornLocalizedDescription; no key material appears in
// errors or logs. Thread-safe; calls are synchronous.
#pragma once

#include "OrvelleKit/OVKCertificate.h"
#include "OrvelleKit/OVKIdentity.h"
#include "OrvelleKit/OVKIdentityConfiguration.h"

#include "Foundation/Error.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

class OVKKeychain {
public:
    // Opens (or creates) the store at path; the file gets mode 0600.
    static vorn::Expected<std::shared_ptr<OVKKeychain>> openAtPath(const std::string& path);
    struct Private {};
    OVKKeychain(Private, std::string path, sqlite3* db);
    ~OVKKeychain();
    OVKKeychain(const OVKKeychain&) = delete;
    OVKKeychain& operator=(const OVKKeychain&) = delete;

    const std::string& path() const { return path_; }

    // A new EC P-256 key and a self-signed certificate for the common name. Not stored.
    vorn::Expected<std::shared_ptr<OVKIdentity>> makeIdentityWithConfiguration(const OVKIdentityConfiguration& configuration);
    // nullptr for data that is not one DER certificate.
    std::shared_ptr<OVKCertificate> makeCertificateWithData(const vorn::Data& der) const;

    vorn::Expected<vorn::Data> addIdentity(const OVKIdentity& identity, const std::string& accessGroup);
    vorn::Expected<vorn::Data> addCertificate(const OVKCertificate& certificate, const std::string& accessGroup);

    // nullptr when no item of that kind has the reference.
    std::shared_ptr<OVKIdentity> identityWithPersistentID(const vorn::Data& persistentID);
    // The certificate of a certificate item, or of an identity item.
    std::shared_ptr<OVKCertificate> certificateWithPersistentID(const vorn::Data& persistentID);
    // Removing a reference that names nothing is OrvelleKit error 12.
    vorn::Expected<void> removeItemWithPersistentID(const vorn::Data& persistentID);
    // The references of a group's items, oldest first.
    std::vector<vorn::Data> persistentIDsInAccessGroup(const std::string& accessGroup);

private:
    enum class Kind { Certificate = 1, Identity = 2 };
    vorn::Expected<vorn::Data> addItem(Kind kind, const std::string& accessGroup, const OVKCertificate& certificate,
                                       const vorn::Data& keyDER);
    struct Row {
        Kind kind;
        vorn::Data certificate;
        vorn::Data key;
    };
    std::optional<Row> row(const vorn::Data& persistentID);

    std::string path_;
    sqlite3* db_ = nullptr;
    std::mutex mutex_;
};
