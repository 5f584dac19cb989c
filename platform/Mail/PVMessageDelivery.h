// A delivery object: sends one message through an account's outgoing server.
// The caller sets it up (account, delegate, archive account, user-requested
// mark) and calls deliverSynchronously on its own thread. The completion is
// called with keepOutboxCopy = false only once the server accepted the
// message; only then may the caller delete its outbox copy.
#pragma once

#include "Mail/MailAccount.h"
#include "Mail/PVDeliveryResult.h"
#include "Mail/PVLibraryMessage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vorn {

class PVDeliveryDelegate {
public:
    virtual ~PVDeliveryDelegate() = default;
    virtual void setPercentDone(double fraction) = 0;
};

class PVMessageDelivery {
public:
    enum class Kind { Outgoing, Placeholder, Parcelink };

    explicit PVMessageDelivery(PVLibraryMessage message) : message_(std::move(message)) {}
    virtual ~PVMessageDelivery() = default;

    virtual Kind kind() const = 0;
    virtual PVDeliveryResult deliverSynchronously(const std::function<void(bool keepOutboxCopy)>& completion) = 0;

    const PVLibraryMessage& message() const { return message_; }
    void setMessage(PVLibraryMessage m) { message_ = std::move(m); }
    const std::optional<MailAccount>& account() const { return account_; }
    void setAccount(std::optional<MailAccount> a) { account_ = std::move(a); }
    // The account that actually sent; the set account unless the delivery chose another.
    virtual std::optional<MailAccount> accountAfterDelivery() const { return account_; }
    const std::optional<MailAccount>& archiveAccount() const { return archiveAccount_; }
    void setArchiveAccount(std::optional<MailAccount> a) { archiveAccount_ = std::move(a); }
    void setDelegate(std::weak_ptr<PVDeliveryDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<PVDeliveryDelegate> delegate() const { return delegate_.lock(); }
    bool isUserRequested() const { return userRequested_; }
    void setIsUserRequested(bool v) { userRequested_ = v; }
    std::uint64_t conversationFlags() const { return conversationFlags_; }
    void setConversationFlags(std::uint64_t f) { conversationFlags_ = f; }
    std::int64_t originalConversationId() const { return originalConversationId_; }
    void setOriginalConversationId(std::int64_t id) { originalConversationId_ = id; }
    std::int64_t parcelinkState() const { return parcelinkState_; }
    void setParcelinkState(std::int64_t s) { parcelinkState_ = s; }

private:
    PVLibraryMessage message_;
    std::optional<MailAccount> account_;
    std::optional<MailAccount> archiveAccount_;
    std::weak_ptr<PVDeliveryDelegate> delegate_;
    bool userRequested_ = false;
    std::uint64_t conversationFlags_ = 0;
    std::int64_t originalConversationId_ = 0;
    std::int64_t parcelinkState_ = 0;
};

}  // namespace vorn
