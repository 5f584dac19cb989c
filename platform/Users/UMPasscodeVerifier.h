// The device users' passwords: kept as yescrypt hashes in a 0600 file
// (<root>/system/etc/vorn-passwd, "name:hash" lines, folder 0700) and checked
// through PAM, with a service file written under <root>/system/etc/pam.d/
// that names pam_pwdfile.so over that file.
//
//   UMPasscodeVerifier verifier;               // the root's files
//   verifier.setPasscode("ada", password);     // hashes and stores; the clear text is never written
//   bool ok = verifier.verify("ada", password);
//
// Thread-safe; the file is replaced atomically.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/SecretData.h"

#include <string>

namespace vorn {

class UMPasscodeVerifier {
public:
    UMPasscodeVerifier();  // files under the root's system/etc
    explicit UMPasscodeVerifier(std::string etcFolder);

    Expected<void> setPasscode(const std::string& username, const SecretData& passcode);
    Expected<void> removePasscode(const std::string& username);
    bool hasPasscode(const std::string& username) const;
    // True only when PAM accepts the passcode for the user.
    bool verify(const std::string& username, const SecretData& passcode) const;

    const std::string& passwordFilePath() const { return passwordFile_; }
    static constexpr const char* kPAMServiceName = "vorn-usermanager";

private:
    Expected<void> ensureServiceFile() const;
    Expected<std::string> readFile() const;
    Expected<void> writeFile(const std::string& text) const;

    std::string etcFolder_;
    std::string passwordFile_;
};

}  // namespace vorn
