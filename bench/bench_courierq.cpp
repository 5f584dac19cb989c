// Messages delivered per second to a loopback SMTP sink: courierq's delivery
// queue (outbox store, send policy, records, SMTP over TLS) against curl's
// own SMTP upload of the same messages through the easy API.
#include "BenchSummary.h"
#include "Foundation/RunLoop.h"
#include "Log/Log.h"
#include "MessagePersistenceDeliveryInfo.h"
#include "PVDeliveryQueue.h"
#include "SMTPSink.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

using namespace vorn;

namespace {

constexpr int kMessagesPerIteration = 10;

struct Environment {
    std::string folder;
    SMTPSink sink;
    std::shared_ptr<MailLibrary> library;
    std::shared_ptr<MailCredentialStore> credentials;
    Data body;

    Environment() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-courierq-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        sink.start(folder + "/ca.pem");
        library = *MailLibrary::open(folder + "/Mail");
        credentials = std::make_shared<MailCredentialStore>(folder + "/Mail/Credentials.sqlite");
        MailAccount account;
        account.identifier = "bench";
        account.smtpURL = sink.url();
        library->addAccount(account);
        std::string text = "From: ada@example.org\r\nTo: bo@example.org\r\nSubject: bench\r\n\r\n";
        while (text.size() < 4096) text += std::string(76, 'x') + "\r\n";
        body.assign(text.begin(), text.end());
    }
    ~Environment() {
        sink.stop();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Environment& environment() {
    static Environment e;
    return e;
}

void BM_CourierqDelivery(benchmark::State& state) {
    auto& env = environment();
    RunLoop::main();
    PVDeliveryQueue::Configuration c;
    c.library = env.library;
    c.deliveryContext = MailDeliveryContext{env.library, env.credentials, env.sink.caFile(), 30};
    c.pauseBetweenMessages = 0;
    NotificationCenter center;
    c.center = &center;
    auto queue = PVDeliveryQueue::make(c);
    PVLibraryMessage draft;
    draft.accountIdentifier = "bench";
    draft.sender = "ada@example.org";
    draft.recipients = {"bo@example.org"};
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kMessagesPerIteration; ++i) queue->append(draft, env.body);
        queue->waitUntilIdle();
        RunLoop::main().runOnce(0);
        state.ResumeTiming();
        queue->processQueue();
        queue->waitUntilIdle();
    }
    state.SetItemsProcessed(state.iterations() * kMessagesPerIteration);
}

struct Upload {
    const Data* body;
    std::size_t offset;
};

std::size_t readBody(char* buffer, std::size_t size, std::size_t count, void* userdata) {
    auto* u = static_cast<Upload*>(userdata);
    std::size_t n = std::min(size * count, u->body->size() - u->offset);
    std::memcpy(buffer, u->body->data() + u->offset, n);
    u->offset += n;
    return n;
}

void BM_CurlSMTPUpload(benchmark::State& state) {
    auto& env = environment();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::string url = env.sink.url();
    for (auto _ : state) {
        for (int i = 0; i < kMessagesPerIteration; ++i) {
            CURL* curl = curl_easy_init();
            curl_slist* rcpt = curl_slist_append(nullptr, "<bo@example.org>");
            Upload upload{&env.body, 0};
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
            curl_easy_setopt(curl, CURLOPT_CAINFO, env.sink.caFile().c_str());
            curl_easy_setopt(curl, CURLOPT_MAIL_FROM, "<ada@example.org>");
            curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, readBody);
            curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
            curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
            if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("curl upload failed");
            curl_slist_free_all(rcpt);
            curl_easy_cleanup(curl);
        }
    }
    state.SetItemsProcessed(state.iterations() * kMessagesPerIteration);
}

}  // namespace

BENCHMARK(BM_CourierqDelivery)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlSMTPUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    LogSystem::setMinimumLevel(LogLevel::Error);
    return vorn::bench::runAndSummarize(
        argc, argv,
        {{"courierq delivery", "BM_CourierqDelivery/real_time", "BM_CurlSMTPUpload/real_time", vorn::bench::Metric::ItemsPerSecond, {}, "messages/s"}});
}
