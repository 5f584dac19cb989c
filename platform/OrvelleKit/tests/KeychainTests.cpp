#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKKeychainProvider.h"

#include "TempRoot.h"

#include "Foundation/FileUtilities.h"
#include "Log/Log.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

class KeychainTest : public ::testing::Test {
protected:
    std::shared_ptr<OVKKeychain> keychain() {
        auto k = OVKKeychainProvider::sharedProvider().keychain();
        EXPECT_TRUE(k) << (OVKKeychainProvider::sharedProvider().lastError() ? OVKKeychainProvider::sharedProvider().lastError()->description() : "");
        return k;
    }
    std::shared_ptr<OVKIdentity> makeIdentity(const std::string& name) {
        auto identity = keychain()->makeIdentityWithConfiguration(OVKIdentityConfiguration(name));
        EXPECT_TRUE(identity);
        return identity ? *identity : nullptr;
    }

    TempRoot root_;
};

bool contains(const vorn::Data& haystack, const vorn::Data& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

TEST_F(KeychainTest, IdentitySurvivesARestartOfTheProcess) {
    const std::string path = OVKKeychainProvider::defaultStorePath();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The first process: make and store an identity, hand its reference over, exit.
        ::close(fds[0]);
        auto k = OVKKeychain::openAtPath(path);
        if (!k) ::_exit(2);
        auto identity = (*k)->makeIdentityWithConfiguration(OVKIdentityConfiguration("member: survivor"));
        if (!identity) ::_exit(3);
        auto reference = (*k)->addIdentity(**identity, OVKOrvelleKeychainGroupIdentifier);
        if (!reference) ::_exit(4);
        auto fingerprint = (*identity)->certificate()->fingerprint();
        vorn::Data out = *reference;
        out.insert(out.end(), fingerprint.begin(), fingerprint.end());
        if (::write(fds[1], out.data(), out.size()) != ssize_t(out.size())) ::_exit(5);
        ::_exit(0);
    }
    ::close(fds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::uint8_t buffer[256];
    ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    ::close(fds[0]);
    ASSERT_EQ(n, 16 + 64);
    vorn::Data reference(buffer, buffer + 16);
    std::string fingerprint(reinterpret_cast<char*>(buffer) + 16, 64);

    auto identity = keychain()->identityWithPersistentID(reference);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->certificate()->fingerprint(), fingerprint);
    EXPECT_EQ(identity->certificate()->commonNames(), std::vector<std::string>{"member: survivor"});
    // The stored key still signs for the certificate.
    EXPECT_TRUE(OVKIdentity::makeWithData(identity->certificate()->dataRepresentation(), identity->privateKeyData()));
    EXPECT_EQ(keychain()->persistentIDsInAccessGroup(OVKOrvelleKeychainGroupIdentifier), std::vector<vorn::Data>{reference});
}

TEST_F(KeychainTest, DuplicateAddAnswersTheSameReference) {
    auto k = keychain();
    auto identity = makeIdentity("Student");
    auto first = k->addIdentity(*identity, OVKOrvelleKeychainGroupIdentifier);
    auto second = k->addIdentity(*identity, OVKOrvelleKeychainGroupIdentifier);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(first->size(), 16u);

    // The same certificate as a certificate item, and in another group, are other items.
    auto asCertificate = k->addCertificate(*identity->certificate(), OVKOrvelleKeychainGroupIdentifier);
    auto otherGroup = k->addIdentity(*identity, OVKPupilDaemonKeychainGroupIdentifier);
    ASSERT_TRUE(asCertificate && otherGroup);
    EXPECT_NE(*asCertificate, *first);
    EXPECT_NE(*otherGroup, *first);
    EXPECT_EQ(k->addCertificate(*identity->certificate(), OVKOrvelleKeychainGroupIdentifier), *asCertificate);

    // Two identities made for one common name are two items.
    auto twin = makeIdentity("Student");
    auto twinReference = k->addIdentity(*twin, OVKOrvelleKeychainGroupIdentifier);
    ASSERT_TRUE(twinReference);
    EXPECT_NE(*twinReference, *first);
}

TEST_F(KeychainTest, RemovalReallyDeletesTheItemAndItsKeyBytes) {
    auto k = keychain();
    auto keep = makeIdentity("Keep");
    auto identity = makeIdentity("Remove me");
    auto keepReference = k->addIdentity(*keep, OVKPupilDaemonKeychainGroupIdentifier);
    auto reference = k->addIdentity(*identity, OVKPupilDaemonKeychainGroupIdentifier);
    ASSERT_TRUE(keepReference && reference);
    const vorn::Data key = identity->privateKeyData();
    ASSERT_FALSE(key.empty());
    auto before = vorn::readFile(k->path());
    ASSERT_TRUE(before);
    ASSERT_TRUE(contains(*before, key));

    ASSERT_TRUE(k->removeItemWithPersistentID(*reference));
    EXPECT_FALSE(k->identityWithPersistentID(*reference));
    EXPECT_FALSE(k->certificateWithPersistentID(*reference));
    auto again = k->removeItemWithPersistentID(*reference);
    ASSERT_FALSE(again);
    EXPECT_TRUE(again.error().is(OVKErrorDomain, OVKErrorCodeNotFound));
    EXPECT_TRUE(k->identityWithPersistentID(*keepReference));

    auto after = vorn::readFile(k->path());
    ASSERT_TRUE(after);
    EXPECT_FALSE(contains(*after, key));
    EXPECT_FALSE(contains(*after, identity->certificate()->dataRepresentation()));
}

TEST_F(KeychainTest, StoreFileIsReadableOnlyByItsOwner) {
    auto k = keychain();
    ASSERT_TRUE(k->addIdentity(*makeIdentity("Mode"), OVKOrvelleKeychainGroupIdentifier));
    struct stat file {};
    ASSERT_EQ(::stat(k->path().c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    struct stat folder {};
    std::string folderPath = k->path().substr(0, k->path().rfind('/'));
    ASSERT_EQ(::stat(folderPath.c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(k->path().rfind(root_.path(), 0), 0u);  // under the root

    // A store left with a wider mode is narrowed when opened.
    ASSERT_EQ(::chmod(k->path().c_str(), 0644), 0);
    OVKKeychainProvider::sharedProvider().reset();
    ASSERT_TRUE(keychain());
    ASSERT_EQ(::stat(k->path().c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
}

TEST_F(KeychainTest, LookupsByUnknownOrWrongKindReferencesGiveNothing) {
    auto k = keychain();
    auto certificateReference = k->addCertificate(*makeIdentity("Anchor")->certificate(), OVKPupilDaemonKeychainGroupIdentifier);
    ASSERT_TRUE(certificateReference);
    EXPECT_TRUE(k->certificateWithPersistentID(*certificateReference));
    EXPECT_FALSE(k->identityWithPersistentID(*certificateReference));  // a certificate has no key
    EXPECT_FALSE(k->identityWithPersistentID(vorn::Data(16, 0xAB)));
    EXPECT_FALSE(k->identityWithPersistentID({}));
    EXPECT_FALSE(k->addCertificate(*makeIdentity("x")->certificate(), ""));
}

TEST_F(KeychainTest, CertificatesAnswerValidityNamesFingerprintAndData) {
    OVKIdentityConfiguration configuration("member: 42 ABC");
    configuration.setStartDate(vorn::Date(800000000.0));
    configuration.setValidityInterval(10 * OVKDayInterval);
    auto made = keychain()->makeIdentityWithConfiguration(configuration);
    ASSERT_TRUE(made);
    auto certificate = (*made)->certificate();
    EXPECT_EQ(certificate->commonNames(), std::vector<std::string>{"member: 42 ABC"});
    EXPECT_EQ(certificate->validityDateInterval().startDate, vorn::Date(800000000.0));
    EXPECT_EQ(certificate->validityDateInterval().duration(), 10 * OVKDayInterval);
    EXPECT_TRUE(certificate->isTemporallyValidAtDate(vorn::Date(800000000.0 + 5 * OVKDayInterval)));
    EXPECT_FALSE(certificate->isTemporallyValidAtDate(vorn::Date(800000000.0 + 11 * OVKDayInterval)));

    // The fingerprint is the SHA-256 of the DER data, in upper-case hex.
    unsigned char digest[32];
    unsigned length = 0;
    const auto& der = certificate->dataRepresentation();
    ASSERT_TRUE(EVP_Digest(der.data(), der.size(), digest, &length, EVP_sha256(), nullptr));
    std::string expected;
    for (unsigned char b : digest) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", b);
        expected += two;
    }
    EXPECT_EQ(certificate->fingerprint(), expected);

    auto copy = keychain()->makeCertificateWithData(der);
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, *certificate);
    EXPECT_EQ(copy->validityDateInterval(), certificate->validityDateInterval());
}

TEST_F(KeychainTest, CertificateDataThatIsNotOneCertificateIsRefused) {
    auto der = makeIdentity("Data")->certificate()->dataRepresentation();
    vorn::Data truncated(der.begin(), der.begin() + long(der.size() / 2));
    vorn::Data trailing = der;
    trailing.push_back(0);
    vorn::Data flipped = der;
    flipped[1] ^= 0xFF;
    const vorn::Data cases[] = {{}, {0x30}, truncated, trailing, flipped, vorn::Data(100, 0x41)};
    for (const auto& data : cases) EXPECT_FALSE(keychain()->makeCertificateWithData(data)) << data.size();
}

TEST_F(KeychainTest, TrustNeedsAnAnchorThatIsTheCertificateOrSignedIt) {
    auto teacher = makeIdentity("Teacher")->certificate();
    auto other = makeIdentity("Other")->certificate();
    EXPECT_TRUE(teacher->isTrustedByAnchors({teacher}));
    EXPECT_TRUE(teacher->isTrustedByAnchors({other, teacher}));
    EXPECT_FALSE(teacher->isTrustedByAnchors({other}));
    EXPECT_FALSE(teacher->isTrustedByAnchors({}));
    // Outside its validity even its own anchor does not trust it.
    EXPECT_FALSE(teacher->isTrustedByAnchors({teacher}, teacher->validityDateInterval().endDate.addingTimeInterval(OVKDayInterval)));
}

TEST_F(KeychainTest, PrivateKeysAppearInNoLogLineOrDescription) {
    vorn::LogCapture capture(vorn::LogLevel::Debug);
    vorn::LogSystem::setPrivateLoggingEnabled(true);  // even with private values shown
    auto identity = makeIdentity("Quiet");
    auto reference = keychain()->addIdentity(*identity, OVKOrvelleKeychainGroupIdentifier);
    ASSERT_TRUE(reference);
    vorn::LogSystem::setPrivateLoggingEnabled(false);
    const vorn::Data key = identity->privateKeyData();
    std::string keyText(key.begin(), key.end());
    auto lines = capture.messages();
    lines.push_back(identity->description());
    lines.push_back(identity->certificate()->description());
    ASSERT_FALSE(capture.messages().empty());
    for (const auto& line : lines) {
        EXPECT_EQ(line.find(keyText.substr(key.size() - 32)), std::string::npos) << line;
        EXPECT_EQ(line.find("PRIVATE"), std::string::npos) << line;
    }
}

}  // namespace
