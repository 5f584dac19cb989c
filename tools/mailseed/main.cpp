// mailseed: puts users, mail accounts and queued outbox messages into a Vorn
// root, for demos and manual runs of courierq.
//
//   mailseed user <uid> <name> [--current]        add a user to the user manager (and make it current)
//   mailseed current <uid>                        make a user current
//   mailseed account <user> <identifier> <smtp-url> [<login> <password>]
//   mailseed trust <user> <ca-file>               trust anchors for the outgoing servers
//   mailseed queue <user> <account> <to> <subject> <size>
//
// The root is $VORN_ROOT (or --root DIR before the command).
#include "Foundation/FileUtilities.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"
#include "Mail/MailCredentialStore.h"
#include "Mail/MailLibrary.h"
#include "MessagePersistenceDeliveryInfo.h"
#include "Users/UMUserManagerService.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vorn;

namespace {

int usage() {
    std::printf("usage: mailseed [--root DIR] user <uid> <name> [--current]\n"
                "       mailseed [--root DIR] current <uid>\n"
                "       mailseed [--root DIR] account <user> <identifier> <smtp-url> [<login> <password>]\n"
                "       mailseed [--root DIR] trust <user> <ca-file>\n"
                "       mailseed [--root DIR] queue <user> <account> <to> <subject> <size>\n");
    return 1;
}

int fail(const std::string& what, const Error& error) {
    std::fprintf(stderr, "mailseed: %s: %s\n", what.c_str(), error.localizedDescription().c_str());
    return 1;
}

Expected<std::shared_ptr<MailLibrary>> libraryFor(const std::string& user) {
    auto folder = VornRoot::userLibraryFolder(user);
    if (!folder) return makeUnexpected(folder.error());
    return MailLibrary::open(*folder + "/Mail");
}

bool parseUnsigned(const std::string& text, unsigned long long& out) {
    char* end = nullptr;
    out = std::strtoull(text.c_str(), &end, 10);
    return !text.empty() && end && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--root") {
        VornRoot::setPath(args[1]);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty() || args[0] == "--help") return usage();
    const std::string& command = args[0];
    UMUserManagerService manager(std::make_shared<UMUserManagerState>(UMUserManagerState::defaultPath()));
    unsigned long long number = 0;

    if (command == "user" && (args.size() == 3 || args.size() == 4) && parseUnsigned(args[1], number)) {
        if (auto r = manager.addUser({std::uint32_t(number), args[2], args[2], false}); !r) return fail("add user", r.error());
        if (args.size() == 4 && args[3] == "--current")
            if (auto r = manager.setCurrentUser(std::uint32_t(number)); !r) return fail("set current user", r.error());
        return 0;
    }
    if (command == "current" && args.size() == 2 && parseUnsigned(args[1], number)) {
        if (auto r = manager.setCurrentUser(std::uint32_t(number)); !r) return fail("set current user", r.error());
        return 0;
    }
    if (command == "account" && (args.size() == 4 || args.size() == 6)) {
        auto library = libraryFor(args[1]);
        if (!library) return fail("open mail library", library.error());
        MailAccount account;
        account.identifier = args[2];
        account.emailAddress = args[2];
        account.smtpURL = args[3];
        if (args.size() == 6) account.smtpUsername = args[4];
        if (auto r = (*library)->addAccount(account); !r) return fail("add account", r.error());
        if (args.size() == 6) {
            MailCredentialStore store((*library)->mailDirectory() + "/Credentials.sqlite");
            if (auto r = store.setPassword(account.identifier, args[5]); !r) return fail("store password", r.error());
        }
        return 0;
    }
    if (command == "trust" && args.size() == 3) {
        auto defaults = UserDefaults::makeForUser("com.quorvin.mail", args[1]);
        if (!defaults) return fail("open mail defaults", defaults.error());
        if (auto r = (*defaults)->setObject(Value(args[2]), "OutgoingServerTrustAnchors"); !r) return fail("write defaults", r.error());
        return 0;
    }
    if (command == "queue" && args.size() == 6 && parseUnsigned(args[5], number)) {
        auto library = libraryFor(args[1]);
        if (!library) return fail("open mail library", library.error());
        auto outbox = (*library)->outboxMailbox();
        if (!outbox) return fail("open outbox", outbox.error());
        std::string text = "From: " + args[2] + "\r\nTo: " + args[3] + "\r\nSubject: " + args[4] + "\r\n\r\n";
        while (text.size() + 2 < number) text += std::string(std::min<std::size_t>(76, number - text.size() - 2), 'x') + "\r\n";
        PVLibraryMessage message;
        message.accountIdentifier = args[2];
        message.sender = args[2];
        message.recipients = {args[3]};
        message.subject = args[4];
        message.flags = MessageFlags::QueuedForDelivery;
        auto added = (*library)->addMessage(outbox->rowID, message, Data(text.begin(), text.end()));
        if (!added) return fail("queue message", added.error());
        MessageDeliveryInfo info;
        info.setMessageSize(added->size);
        MessagePersistenceDeliveryInfo::setDeliveryInfo(**library, info, *added);
        std::printf("queued %lld (%llu bytes)\n", static_cast<long long>(added->libraryID), static_cast<unsigned long long>(added->size));
        return 0;
    }
    return usage();
}
