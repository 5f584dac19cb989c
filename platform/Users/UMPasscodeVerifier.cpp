#include "Users/UMPasscodeVerifier.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"

#include <crypt.h>
#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>

namespace vorn {
namespace {

const Logger& log() {
    static const Logger logger("com.quorvin.usermanager", "Auth");
    return logger;
}

std::mutex& fileMutex() {
    static std::mutex mutex;
    return mutex;
}

// Answers PAM's password prompt with the passcode; PAM frees (and we wipe) the copy.
int conversation(int count, const struct pam_message** messages, struct pam_response** responses, void* context) {
    auto* passcode = static_cast<const SecretData*>(context);
    auto* out = static_cast<pam_response*>(std::calloc(std::size_t(count), sizeof(pam_response)));
    if (!out) return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        if (messages[i]->msg_style == PAM_PROMPT_ECHO_OFF || messages[i]->msg_style == PAM_PROMPT_ECHO_ON) {
            out[i].resp = ::strndup(reinterpret_cast<const char*>(passcode->bytes().data()), passcode->size());
            if (!out[i].resp) {
                for (int j = 0; j < i; ++j) {
                    if (out[j].resp) wipeBytes(out[j].resp, std::strlen(out[j].resp));
                    std::free(out[j].resp);
                }
                std::free(out);
                return PAM_BUF_ERR;
            }
        }
    }
    *responses = out;
    return PAM_SUCCESS;
}

// The password file's lines, without the given user's.
std::string linesWithout(const std::string& text, const std::string& username) {
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line))
        if (!line.empty() && !line.starts_with(username + ":")) out += line + "\n";
    return out;
}

}  // namespace

UMPasscodeVerifier::UMPasscodeVerifier() : UMPasscodeVerifier(VornRoot::systemFolder() + "/etc") {}

UMPasscodeVerifier::UMPasscodeVerifier(std::string etcFolder)
    : etcFolder_(std::move(etcFolder)), passwordFile_(etcFolder_ + "/vorn-passwd") {}

Expected<void> UMPasscodeVerifier::ensureServiceFile() const {
    if (auto made = createDirectory(etcFolder_ + "/pam.d", 0700); !made) return made;
    const std::string text = "# Written by usermanagerd: the device users' passwords.\n"
                             "auth required pam_pwdfile.so pwdfile=" + passwordFile_ + " nodelay\n"
                             "account required pam_permit.so\n";
    const std::string path = etcFolder_ + "/pam.d/" + kPAMServiceName;
    if (auto existing = vorn::readFile(path); existing && std::string(existing->begin(), existing->end()) == text) return {};
    return writeFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 0600);
}

Expected<std::string> UMPasscodeVerifier::readFile() const {
    if (!fileExists(passwordFile_)) return std::string();
    auto bytes = vorn::readFile(passwordFile_, 4u << 20);
    if (!bytes) return makeUnexpected(bytes.error());
    return std::string(bytes->begin(), bytes->end());
}

Expected<void> UMPasscodeVerifier::writeFile(const std::string& text) const {
    if (auto made = createDirectory(etcFolder_, 0700); !made) return made;
    return writeFileAtomically(passwordFile_, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                               kSecretFileMode);
}

Expected<void> UMPasscodeVerifier::setPasscode(const std::string& username, const SecretData& passcode) {
    if (!VornRoot::isValidUserName(username)) return makeUnexpected(posixError(EINVAL));
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!::crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt)) return makeUnexpected(posixError(errno ? errno : EINVAL));
    struct crypt_data data;
    std::memset(&data, 0, sizeof data);
    const char* hash = ::crypt_r(passcode.c_str(), salt, &data);
    if (!hash || hash[0] == '*') {
        wipeBytes(&data, sizeof data);
        return makeUnexpected(posixError(EINVAL));
    }
    std::string line = username + ":" + hash + "\n";
    wipeBytes(&data, sizeof data);

    std::lock_guard lock(fileMutex());
    auto text = readFile();
    if (!text) return makeUnexpected(text.error());
    if (auto written = writeFile(linesWithout(*text, username) + line); !written) return written;
    return ensureServiceFile();
}

Expected<void> UMPasscodeVerifier::removePasscode(const std::string& username) {
    std::lock_guard lock(fileMutex());
    auto text = readFile();
    if (!text) return makeUnexpected(text.error());
    return writeFile(linesWithout(*text, username));
}

bool UMPasscodeVerifier::hasPasscode(const std::string& username) const {
    std::lock_guard lock(fileMutex());
    auto text = readFile();
    return text && (text->starts_with(username + ":") || text->find("\n" + username + ":") != std::string::npos);
}

bool UMPasscodeVerifier::verify(const std::string& username, const SecretData& passcode) const {
    if (!VornRoot::isValidUserName(username)) return false;
    if (auto e = ensureServiceFile(); !e) {
        log().error("Cannot write the PAM service file: %@", e.error());
        return false;
    }
    struct pam_conv conv = {&conversation, const_cast<SecretData*>(&passcode)};
    pam_handle_t* handle = nullptr;
    const std::string confdir = etcFolder_ + "/pam.d";
    int status = ::pam_start_confdir(kPAMServiceName, username.c_str(), &conv, confdir.c_str(), &handle);
    if (status != PAM_SUCCESS) {
        log().error("PAM could not start: %{public}s", ::pam_strerror(handle, status));
        return false;
    }
    status = ::pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    if (status == PAM_SUCCESS) status = ::pam_acct_mgmt(handle, PAM_SILENT);
    ::pam_end(handle, status);
    return status == PAM_SUCCESS;
}

}  // namespace vorn
