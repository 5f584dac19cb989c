// A signal delivered as an event of the main run loop (a signalfd watched by
// RunLoop::watch), so its handler runs on the main thread like any other work.
//
//   auto source = PUPSignalSource::make(SIGTERM, [] { cleanUp(); std::exit(15); });
//
// The signal is blocked for the calling thread (and the threads it starts
// afterwards): make the source before starting threads, normally first in main().
#pragma once

#include "Foundation/Error.h"
#include "Foundation/RunLoop.h"

#include <functional>
#include <memory>

class PUPSignalSource {
public:
    static vorn::Expected<std::unique_ptr<PUPSignalSource>> make(int signalNumber, std::function<void()> handler);
    // Blocks the signal for this thread and those it starts later.
    static void blockSignal(int signalNumber);
    ~PUPSignalSource();

    PUPSignalSource(int signalNumber, int fd, std::function<void()> handler);  // use make()

private:
    void readable();

    int signalNumber_;
    int fd_;
    std::function<void()> handler_;
    vorn::WatchHandle watch_;
};
