// Signals delivered as events of the main run loop (a signalfd watched by
// RunLoop::watch), so a handler runs on the main thread like any other work.
//
//   auto source = SignalSource::make({SIGTERM, SIGINT}, [](int signal) { cleanUp(); std::exit(15); });
//
// The signals are blocked for the calling thread (and the threads it starts
// afterwards): make the source, or call blockSignals(), before starting
// threads, normally first in main(). Destroying the source stops the events
// but leaves the signals blocked; a handler may destroy its own source.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/RunLoop.h"

#include <functional>
#include <memory>
#include <vector>

namespace vorn {

class SignalSource {
public:
    using Handler = std::function<void(int signalNumber)>;

    static Expected<std::unique_ptr<SignalSource>> make(std::vector<int> signals, Handler handler);
    // Blocks the signals for this thread and those it starts later.
    static void blockSignals(const std::vector<int>& signals);
    ~SignalSource();
    SignalSource(const SignalSource&) = delete;
    SignalSource& operator=(const SignalSource&) = delete;

    SignalSource(int fd, Handler handler);  // use make()

private:
    void readable();

    int fd_;
    Handler handler_;
    WatchHandle watch_;
};

}  // namespace vorn
