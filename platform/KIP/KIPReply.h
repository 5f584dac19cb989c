// The reply to one incoming call. Handlers answer exactly once, from any
// thread, with a result dictionary or an Error:
//
//   exported->handle("fetchConfigurationType", [](const Dictionary&, KIPReply reply) {
//       DispatchQueue::main().async([reply] { reply(Dictionary{{"type", 1}}); });
//   });
//   reply(makeUnexpected(Error("LYErrorDomain", 6)));   // the caller gets this Error
//
// Copies share one answer: the first call sends, later ones are ignored. When
// the last copy goes away unanswered, the caller gets kKIPErrorNoReply rather
// than waiting for ever. A reply to a connection that has gone is dropped.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <functional>
#include <memory>

namespace vorn {

class KIPReply {
public:
    using Sender = std::function<void(Expected<Dictionary>)>;
    KIPReply() = default;  // answers nobody
    explicit KIPReply(Sender sender);

    void operator()(Expected<Dictionary> result) const;
    bool hasReplied() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vorn
