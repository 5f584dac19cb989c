// The mail library's store: accounts, mailboxes, messages, their flags and
// per-message metadata in one SQLite database (WAL) in the mail directory,
// with each message body as a file below its mailbox folder.
//
//   auto library = MailLibrary::open(root + "/users/ada/Library/Mail");
//   auto outbox = (*library)->outboxMailbox();
//   auto copy = (*library)->addMessage(outbox->rowID, message, body);
//   (*library)->setFlags({copy->libraryID}, MessageFlags::QueuedForDelivery, 0);
//
// Thread-safe: every call takes the library's lock. Every statement is
// prepared once with bound values. Observers are called on the thread that
// made the change, after the lock is released.
#pragma once

#include "Foundation/Error.h"
#include "Mail/MailAccount.h"
#include "Mail/PVLibraryMessage.h"
#include "Mail/PVMessageCriterion.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace vorn {

enum class MailboxType : std::int64_t { Generic = 0, Trash = 3, Sent = 4, Drafts = 5, Outbox = 6, Inbox = 7, Unsent = 8 };

struct MailboxInfo {
    std::int64_t rowID = 0;
    std::string url;
    MailboxType type = MailboxType::Generic;
    std::string accountIdentifier;  // empty for local mailboxes
    bool isLocal = false;
    std::string path;               // folder relative to the mail directory
    std::string description() const { return "<Mailbox " + url + ">"; }
    friend bool operator==(const MailboxInfo&, const MailboxInfo&) = default;
};

struct MailStoreChange {
    enum class Kind { FlagsChanged, MessagesAdded, MessagesDeleted };
    Kind kind;
    std::int64_t mailboxID = 0;      // of the changed messages (0 when mixed)
    std::vector<std::int64_t> libraryIDs;
    std::uint64_t changedFlags = 0;  // FlagsChanged: the bits that were set or cleared
};

inline constexpr const char* kMailLibraryErrorDomain = "com.quorvin.mail.library";

class MailLibrary : public std::enable_shared_from_this<MailLibrary> {
public:
    static Expected<std::shared_ptr<MailLibrary>> open(const std::string& mailDirectory);
    ~MailLibrary();
    MailLibrary(const MailLibrary&) = delete;
    MailLibrary& operator=(const MailLibrary&) = delete;

    const std::string& mailDirectory() const { return mailDirectory_; }
    std::string placeholderDirectory() const { return mailDirectory_ + "/Placeholders"; }
    // The library's private scratch folder (mode 0700); never the shared /tmp.
    std::string temporaryDirectory() const { return mailDirectory_ + "/tmp"; }

    // Accounts.
    Expected<std::vector<MailAccount>> accounts();
    Expected<MailAccount> addAccount(MailAccount account);  // also makes its inbox
    Expected<void> removeAccount(const std::string& identifier);
    Expected<void> setAccountActive(const std::string& identifier, bool active);
    // The account a message is from, inactive ones included; nullopt when it is gone.
    Expected<std::optional<MailAccount>> accountForMessage(const PVLibraryMessage& message);
    Expected<std::optional<MailAccount>> accountWithIdentifier(const std::string& identifier);

    // Mailboxes.
    Expected<MailboxInfo> outboxMailbox();
    Expected<MailboxInfo> localMailbox(MailboxType type);  // Outbox, Drafts, Unsent (made on first use)
    Expected<std::vector<MailboxInfo>> mailboxes();
    Expected<std::vector<MailboxInfo>> mailboxesForAccount(const std::string& accountIdentifier);
    Expected<std::optional<MailboxInfo>> mailboxOfType(const std::string& accountIdentifier, MailboxType type);
    Expected<std::optional<MailboxInfo>> mailboxWithID(std::int64_t rowID);
    std::string fullPath(const MailboxInfo& mailbox) const { return mailDirectory_ + "/" + mailbox.path; }

    // Messages. addMessage writes the body file first, so a row never lacks its body.
    Expected<PVLibraryMessage> addMessage(std::int64_t mailboxID, PVLibraryMessage message, const Data& body);
    Expected<std::vector<PVLibraryMessage>> messagesInMailbox(std::int64_t mailboxID);
    Expected<std::optional<PVLibraryMessage>> messageWithLibraryID(std::int64_t libraryID);
    Expected<std::vector<PVLibraryMessage>> loadMessages(const PVMessageCriterion& criterion, std::size_t limit);
    // Calls `handler` for each match, oldest first, until it answers false.
    Expected<void> iterateMessages(const PVMessageCriterion& criterion,
                                   const std::function<bool(const PVLibraryMessage&)>& handler);
    Expected<void> setFlags(const std::vector<std::int64_t>& libraryIDs, std::uint64_t set, std::uint64_t clear);
    Expected<void> deleteMessages(const std::vector<std::int64_t>& libraryIDs);  // rows, metadata and files
    Expected<void> moveMessages(const std::vector<std::int64_t>& libraryIDs, std::int64_t mailboxID);
    Expected<void> compact();
    Expected<Data> bodyData(const PVLibraryMessage& message);
    std::string bodyPath(const PVLibraryMessage& message);
    std::string attachmentsPath(const PVLibraryMessage& message);

    // Per-message metadata (text values).
    Expected<std::optional<std::string>> metadata(std::int64_t libraryID, const std::string& key);
    Expected<void> setMetadata(std::int64_t libraryID, const std::string& key, const std::optional<std::string>& value);

    using Observer = std::function<void(const MailStoreChange&)>;
    std::uint64_t addObserver(Observer observer);
    void removeObserver(std::uint64_t token);

private:
    explicit MailLibrary(std::string mailDirectory);
    Expected<void> setUp();
    void notify(const MailStoreChange& change);
    Expected<std::string> mailboxPathLocked(std::int64_t mailboxID);

    std::string mailDirectory_;
    sqlite3* db_ = nullptr;
    std::recursive_mutex mutex_;
    std::mutex observerMutex_;
    std::map<std::uint64_t, Observer> observers_;
    std::uint64_t nextToken_ = 1;
};

}  // namespace vorn
