// Shared pieces of the courierq tests: a temporary folder, a mail library with
// one account whose outgoing server is a loopback SMTP sink, and messages.
#pragma once

#include "Mail/MailCredentialStore.h"
#include "Mail/MailLibrary.h"
#include "Foundation/tests/TempFolder.h"
#include "SMTPSink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace courierq::testing {

using TempFolder = vorn::testing::TempFolder;

inline vorn::Data messageBody(const std::string& tag, std::size_t size) {
    std::string text = "From: ada@example.org\r\nTo: bo@example.org\r\nSubject: " + tag + "\r\nX-Tag: " + tag + "\r\n\r\n";
    while (text.size() + 2 < size) text += std::string(std::min<std::size_t>(76, size - text.size() - 2), 'a') + "\r\n";
    return vorn::Data(text.begin(), text.end());
}

inline std::string tagOf(const std::string& data) {
    auto at = data.find("X-Tag: ");
    if (at == std::string::npos) return {};
    return data.substr(at + 7, data.find("\r\n", at) - at - 7);
}

inline vorn::PVLibraryMessage draft(const std::string& accountIdentifier) {
    vorn::PVLibraryMessage m;
    m.accountIdentifier = accountIdentifier;
    m.sender = "ada@example.org";
    m.recipients = {"bo@example.org"};
    return m;
}

// A library in a temporary folder with the active account "ada" sending to the sink.
struct MailFixture {
    TempFolder folder;
    vorn::SMTPSink sink;
    std::shared_ptr<vorn::MailLibrary> library;
    std::shared_ptr<vorn::MailCredentialStore> credentials;
    vorn::MailAccount account;

    MailFixture() {
        sink.start(folder.path() + "/sink-ca.pem");
        library = *vorn::MailLibrary::open(folder.path() + "/Mail");
        credentials = std::make_shared<vorn::MailCredentialStore>(library->mailDirectory() + "/Credentials.sqlite");
        vorn::MailAccount a;
        a.identifier = "ada";
        a.emailAddress = "ada@example.org";
        a.smtpURL = sink.url();
        a.supportsPurging = true;
        account = *library->addAccount(a);
    }
};

}  // namespace courierq::testing
