// smtpsink: a loopback SMTP server with TLS for demos. Prints its URL and the
// path of its certificate, then accepts messages until SIGINT/SIGTERM, writing
// each one it accepts to stdout as "accepted <from> -> <recipients> (<n> bytes)".
#include "SMTPSink.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }
}  // namespace

int main(int argc, char** argv) {
    std::string caFile;
    int reply = 250;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--ca" && i + 1 < argc) caFile = argv[++i];
        else if (arg == "--reply" && i + 1 < argc) reply = std::atoi(argv[++i]);
        else {
            std::printf("usage: %s --ca FILE [--reply CODE]\n", argv[0]);
            return arg == "--help" ? 0 : 1;
        }
    }
    if (caFile.empty()) {
        std::printf("usage: %s --ca FILE [--reply CODE]\n", argv[0]);
        return 1;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    vorn::SMTPSink sink;
    if (!sink.start(caFile)) {
        std::fprintf(stderr, "smtpsink: cannot start\n");
        return 1;
    }
    sink.setReplyForData([reply](const vorn::SMTPSink::Envelope&) { return reply; });
    std::printf("%s %s\n", sink.url().c_str(), caFile.c_str());
    std::fflush(stdout);
    std::size_t shown = 0;
    while (!stopRequested) {
        ::usleep(100000);  // an operator tool's idle poll, not a test
        auto received = sink.received();
        for (; shown < received.size(); ++shown) {
            std::string to;
            for (const auto& r : received[shown].recipients) to += (to.empty() ? "" : ", ") + r;
            std::printf("accepted %s -> %s (%zu bytes)\n", received[shown].from.c_str(), to.c_str(), received[shown].data.size());
            std::fflush(stdout);
        }
    }
    sink.stop();
    return 0;
}
