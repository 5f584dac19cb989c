// The accept-file dialog: accepted files move into the downloads folder
// without replacing anything there, a decline moves nothing, only regular
// files are offered, and a cancel withdraws the alert.
#include "TempRoot.h"

#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKHelpers.h"
#include "OrvelleKit/OVKShowOpenDialogOperation.h"
#include "OrvelleKit/OVKIdentityConfiguration.h"
#include "OrvelleKit/OVKKeychain.h"
#include "OrvelleKit/OVKResourceHosting.h"
#include "Quendle/QNDSerialOperationQueue.h"

#include "Foundation/TestRunLoop.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDOperationQueue.h"
#include "SystemAlerts/RecordingAlertService.h"

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ShowOpenDialogTest : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    TempRoot root;
    std::shared_ptr<vorn::RecordingAlertService> alerts = std::make_shared<vorn::RecordingAlertService>();
    QNDOperationQueue queue{"dialog"};
    std::string inbox, downloads;

    void SetUp() override {
        OVKShowOpenDialogOperation::setSystemAlertService(alerts);
        inbox = root.path() + "/tmp/inbox";
        downloads = root.path() + "/users/ada/Downloads";
        fs::create_directories(inbox);
    }
    void TearDown() override { OVKShowOpenDialogOperation::setSystemAlertService(nullptr); }
    std::string file(const std::string& name, const std::string& text) {
        std::ofstream(inbox + "/" + name) << text;
        return ovk_fileURLWithPath(inbox + "/" + name);
    }
    std::shared_ptr<OVKShowOpenDialogOperation> show(std::set<std::string> urls, bool keep = false, bool autoAccept = false) {
        auto dialog = std::make_shared<OVKShowOpenDialogOperation>(std::move(urls), keep, std::nullopt, "Ms %@ Ada", autoAccept,
                                                                   "com.quorvin.notes", std::nullopt);
        dialog->setDestinationFolder(downloads);
        queue.addOperation(dialog);
        loop.runUntil([&] { return dialog->isEnded() || !alerts->liveAlerts().empty(); }, 10.0);
        return dialog;
    }
    bool answer(unsigned long button, const std::shared_ptr<OVKShowOpenDialogOperation>& dialog) {
        auto live = alerts->liveAlerts();
        if (live.size() != 1 || !alerts->respond(live.front(), button)) return false;
        return loop.runUntil([&] { return dialog->isEnded(); }, 10.0);
    }
};

TEST_F(ShowOpenDialogTest, Accepted_MoveIntoDownloadsWithoutReplacing) {
    fs::create_directories(downloads);
    std::ofstream(downloads + "/notes.pdf") << "the student's own";
    auto dialog = show({file("notes.pdf", "from the teacher"), file("data", "raw")});
    ASSERT_EQ(alerts->alerts().size(), 1u);
    EXPECT_EQ(alerts->alerts()[0].options.string(vorn::kSystemAlertHeaderKey), "Ms %@ Ada sent you 2 files");
    ASSERT_TRUE(answer(vorn::kSystemAlertDefaultResponse, dialog));
    ASSERT_FALSE(dialog->error()) << dialog->error()->description();
    EXPECT_EQ(readFile(downloads + "/notes.pdf"), "the student's own");
    EXPECT_EQ(readFile(downloads + "/notes 2.pdf"), "from the teacher");
    EXPECT_EQ(readFile(downloads + "/data"), "raw");
    EXPECT_FALSE(fs::exists(inbox + "/notes.pdf"));
    auto accepted = dialog->acceptedFileURLs();
    ASSERT_EQ(accepted.size(), 2u);
    EXPECT_EQ(ovk_pathFromFileURL(accepted[0]), downloads + "/data");
    EXPECT_EQ(ovk_pathFromFileURL(accepted[1]), downloads + "/notes 2.pdf");
}

TEST_F(ShowOpenDialogTest, DeclinedOrDismissed_MovesNothing) {
    for (unsigned long button : {vorn::kSystemAlertAlternateResponse, vorn::kSystemAlertCancelResponse}) {
        auto url = file("sheet.txt", "x");
        auto dialog = show({url});
        ASSERT_TRUE(answer(button, dialog));
        ASSERT_TRUE(dialog->error());
        EXPECT_TRUE(dialog->error()->is(OVKErrorDomain, OVKErrorCodeFilesDeclined));
        EXPECT_TRUE(fs::exists(*ovk_pathFromFileURL(url)));
        EXPECT_FALSE(fs::exists(downloads + "/sheet.txt"));
    }
}

TEST_F(ShowOpenDialogTest, OnlyRegularFilesAreOffered) {
    fs::create_symlink("/etc/hostname", inbox + "/link");
    fs::create_directories(inbox + "/folder");
    for (const auto& url : {ovk_fileURLWithPath(inbox + "/link"), ovk_fileURLWithPath(inbox + "/folder"),
                            ovk_fileURLWithPath(inbox + "/missing"), std::string("https://example.org/a.txt")}) {
        SCOPED_TRACE(url);
        auto dialog = show({url});
        ASSERT_TRUE(dialog->isEnded());
        EXPECT_TRUE(dialog->error()->is(OVKErrorDomain, OVKErrorCodeInvalidParameter));
    }
    EXPECT_TRUE(alerts->alerts().empty());
}

TEST_F(ShowOpenDialogTest, KeepOriginalsCopiesAndAutoAcceptAsksNobody) {
    auto url = file("a b%.txt", "kept");
    auto dialog = show({url}, true, true);
    ASSERT_TRUE(loop.runUntil([&] { return dialog->isEnded(); }, 10.0));
    ASSERT_FALSE(dialog->error());
    EXPECT_TRUE(alerts->alerts().empty());
    EXPECT_EQ(readFile(*ovk_pathFromFileURL(url)), "kept");
    EXPECT_EQ(readFile(downloads + "/a b%.txt"), "kept");
}

TEST_F(ShowOpenDialogTest, Cancel_WithdrawsTheAlert) {
    auto dialog = show({file("x.txt", "x")});
    ASSERT_EQ(alerts->liveAlerts().size(), 1u);
    dialog->cancel();
    ASSERT_TRUE(loop.runUntil([&] { return dialog->isEnded(); }, 10.0));
    EXPECT_TRUE(dialog->error()->is(QNDErrorDomain, QNDErrorCodeCancelled));
    EXPECT_TRUE(alerts->liveAlerts().empty());
}

TEST(FileURL, RoundTripsAndRefusesOthers) {
    EXPECT_EQ(ovk_fileURLWithPath("/a b/ü.txt"), "file:///a%20b/%C3%BC.txt");
    EXPECT_EQ(ovk_pathFromFileURL("file:///a%20b/%C3%BC.txt"), "/a b/ü.txt");
    EXPECT_EQ(ovk_pathFromFileURL("file://localhost/x"), "/x");
    for (const char* bad : {"https://h/x", "file://host/x", "file:///x?y", "file:///a%00b", "file:///a%zz", "file:relative"})
        EXPECT_FALSE(ovk_pathFromFileURL(bad)) << bad;
}

namespace hosting {

struct Recorder : OVKHostResourcesOperationDelegate {
    std::vector<OVKResource> published;
    int started = 0, finished = 0;
    void hostResourcesOperationDidPublishResources(OVKHostResourcesOperation&, const std::vector<OVKResource>& r) override { published = r; }
    void hostResourcesOperationDownloadDidStart(OVKHostResourcesOperation&, const OVKResource&, const std::string&) override { ++started; }
    void hostResourcesOperationDownloadDidFinish(OVKHostResourcesOperation&, const OVKResource&, const std::string&,
                                                 const std::optional<vorn::Error>&) override {
        ++finished;
    }
};

TEST_F(ShowOpenDialogTest, Hosting_OneDownloadOnlyFromTheAnchoredClient) {
    auto keychain = OVKKeychainProvider::sharedProvider().keychain();
    auto student = *keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("member: ada"));
    auto teacher = *keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("leader: t1"));
    auto stranger = *keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("leader: t2"));
    auto recorder = std::make_shared<Recorder>();
    auto host = std::make_shared<OVKHostResourcesOperation>(
        OVKHostResourcesConfiguration{{file("a b.txt", "shared")}, student, {teacher->certificate()}, 1, "127.0.0.1"}, recorder);
    QNDSerialOperationQueue serial("hosting");
    serial.addOperation(host);
    ASSERT_TRUE(loop.runUntil([&] { return !recorder->published.empty() || host->isEnded(); }, 10.0));
    ASSERT_EQ(recorder->published.size(), 1u);
    auto get = [&](const std::shared_ptr<OVKIdentity>& who) {
        auto session = OVKURLSession::make({who, {student->certificate()}, "", false, 10, 1 << 20});
        std::optional<OVKURLResponse> answer;
        session->download(recorder->published[0].url, [&](OVKURLResponse r) { answer = std::move(r); });
        EXPECT_TRUE(loop.runUntil([&] { return answer.has_value(); }, 10.0));
        return *answer;
    };
    EXPECT_TRUE(get(stranger).error);
    auto got = get(teacher);
    ASSERT_FALSE(got.error) << got.error->description();
    EXPECT_EQ(std::string(got.data.begin(), got.data.end()), "shared");
    ASSERT_TRUE(loop.runUntil([&] { return host->isEnded(); }, 10.0));
    EXPECT_FALSE(host->error());
    EXPECT_EQ(recorder->finished, 1);
}

}  // namespace hosting

}  // namespace
