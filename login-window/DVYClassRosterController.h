// The class roster's fetch from pupild and its cache file: the start-up
// read, the fetch on launch and on every configuration-change notice, the
// handling of each answer and the login service's hand-over.
//
//   DVYClassRosterController roster(container, [](auto configuration) { window.newClassRosterReceived(configuration); });
//   roster.readCachedClassRoster();
//   roster.fetchConfiguration();
//
// Every answer is handled on one serial writer queue, so the file is never
// written by two answers at once; writes replace the file atomically (0600,
// folder 0700). Each fetch and hand-over takes a sequence number when it
// starts, and an answer older than one already handled is dropped: a late
// answer never overwrites a newer roster. An answer that carries an error
// (pupild unreachable, not the daemon) keeps the file and the roster shown;
// only an answer of "no configuration" removes them.
// `apply` runs on the main queue, in the order the answers were handled.
#pragma once

#include "DVYContainerSupport.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/Error.h"
#include "OrvelleKit/OVKPupilDaemonProxy.h"

#include <atomic>
#include <functional>
#include <memory>

class DVYClassRosterController : public std::enable_shared_from_this<DVYClassRosterController> {
public:
    using Apply = std::function<void(std::shared_ptr<LYClassConfiguration>)>;
    // The one place the configuration source is reached (OVKOrvelleConfiguration by default).
    using Source = std::function<void(OVKPupilDaemonProxy::DictionaryReply)>;

    static std::shared_ptr<DVYClassRosterController> make(const DVYContainerSupport& container, Apply apply, Source source = {});

    void readCachedClassRoster();
    void fetchConfiguration();
    // The login service's hand-over: archive bytes, or none. The completion
    // gets login-service error 6 for none or bytes that are no configuration.
    void saveClassConfiguration(std::optional<vorn::Data> archive, std::function<void(std::optional<vorn::Error>)> completion);

    // Tests: waits until every answer queued so far is handled.
    void drainWriter() { writer_->drain(); }

private:
    DVYClassRosterController(const DVYContainerSupport& container, Apply apply, Source source);
    void handleAnswer(std::uint64_t sequence, std::optional<vorn::Dictionary> configuration, std::optional<vorn::Error> error);
    bool claim(std::uint64_t sequence);
    void queueApply(std::shared_ptr<LYClassConfiguration> configuration);

    const DVYContainerSupport& container_;
    Apply apply_;
    Source source_;
    std::shared_ptr<vorn::DispatchQueue> writer_;
    std::atomic<std::uint64_t> issued_{0};
    std::uint64_t newestHandled_ = 0;  // on the writer queue only
};
