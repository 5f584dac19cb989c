#include "KIP/KIPReply.h"

#include "KIP/KIPError.h"

#include <atomic>

namespace vorn {

struct KIPReply::State {
    Sender sender;
    std::atomic<bool> replied{false};
    ~State() {
        if (!replied.exchange(true) && sender) sender(makeUnexpected(makeKIPError(kKIPErrorNoReply, "no reply was sent")));
    }
};

KIPReply::KIPReply(Sender sender) : state_(std::make_shared<State>()) { state_->sender = std::move(sender); }

void KIPReply::operator()(Expected<Dictionary> result) const {
    if (!state_ || state_->replied.exchange(true)) return;
    if (state_->sender) state_->sender(std::move(result));
}

bool KIPReply::hasReplied() const { return state_ && state_->replied.load(); }

}  // namespace vorn
