// The class roster: its model, the answers of a fetch and the cache file.
#include "DVYClassRosterController.h"
#include "DVYContainerSupport.h"
#include "DVYRosterhub.h"
#include "DoorveyTestSupport.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/PropertyList.h"
#include "Foundation/TestRunLoop.h"
#include "KIP/KIPError.h"
#include "Log/Log.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

namespace {

class ClassRoster : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    dvytest::TemporaryRoot root;
    DVYContainerSupport container{root.path + "/Library"};
    std::vector<OVKPupilDaemonProxy::DictionaryReply> pending;  // fetches not answered yet
    std::vector<std::shared_ptr<LYClassConfiguration>> applied;
    int applies = 0;
    std::shared_ptr<DVYClassRosterController> roster = DVYClassRosterController::make(
        container, [this](std::shared_ptr<LYClassConfiguration> c) { applied.push_back(c), ++applies; },
        [this](OVKPupilDaemonProxy::DictionaryReply reply) {
            std::lock_guard lock(mutex);
            pending.push_back(std::move(reply));
        });
    std::mutex mutex;

    // Starts a fetch and waits until it reached the source.
    OVKPupilDaemonProxy::DictionaryReply fetch() {
        const std::size_t before = count();
        roster->fetchConfiguration();
        EXPECT_TRUE(loop.runUntil([&] { return count() > before; }, 10));
        std::lock_guard lock(mutex);
        return pending.back();
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return pending.size();
    }
    void settle() {
        roster->drainWriter();
        loop.runUntilIdle();
    }
    std::string file() const { return container.classRosterInformationFileURL(); }
    static ino_t inode(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }
};

TEST_F(ClassRoster, AFetchedRosterIsArchivedPrivatelyAndReadBackAtStartUp) {
    fetch()(dvytest::rosterProfile(), std::nullopt);
    settle();
    ASSERT_EQ(applied.size(), 1u);
    ASSERT_TRUE(applied[0]);
    EXPECT_EQ(applied[0]->classes().size(), 2u);
    struct stat st {}, folder {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((root.path + "/Library/Doorvey/Roster").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    roster->readCachedClassRoster();
    loop.runUntilIdle();
    ASSERT_EQ(applied.size(), 2u);
    ASSERT_TRUE(applied[1]);
    EXPECT_EQ(applied[1]->dictionary(), dvytest::rosterProfile());
}

TEST_F(ClassRoster, AnEqualAnswerLogsTheSameConfigurationAndWritesNothing) {
    fetch()(dvytest::rosterProfile(), std::nullopt);
    settle();
    const ino_t before = inode(file());
    vorn::LogCapture log;
    fetch()(dvytest::rosterProfile(), std::nullopt);
    settle();
    EXPECT_TRUE(log.contains("Doorvey has the same configuration with the fetched configuration. No need to update the UI..."));
    EXPECT_EQ(inode(file()), before);
    EXPECT_EQ(applies, 1);
}

TEST_F(ClassRoster, AFailedFetchKeepsFileAndRosterAndOnlyNoConfigurationRemovesThem) {
    fetch()(dvytest::rosterProfile(), std::nullopt);
    settle();
    fetch()(std::nullopt, vorn::makeKIPError(vorn::kKIPErrorConnectionInvalid, "pupild is not running"));
    settle();
    EXPECT_TRUE(vorn::fileExists(file()));
    EXPECT_EQ(applies, 1);

    fetch()(std::nullopt, std::nullopt);
    settle();
    EXPECT_FALSE(vorn::fileExists(file()));
    ASSERT_EQ(applies, 2);
    EXPECT_FALSE(applied.back());

    fetch()(std::nullopt, std::nullopt);  // nothing left to remove: nothing changes
    settle();
    EXPECT_EQ(applies, 2);
}

TEST_F(ClassRoster, ALateAnswerNeverOverwritesANewerOne) {
    auto older = fetch();
    auto newer = fetch();
    newer(dvytest::rosterProfile("Newer School"), std::nullopt);
    settle();
    older(dvytest::rosterProfile("Older School"), std::nullopt);
    settle();
    ASSERT_EQ(applies, 1);
    EXPECT_EQ(applied.back()->schoolName(), "Newer School");
    EXPECT_EQ(container.cachedClassConfiguration()->schoolName(), "Newer School");
}

TEST_F(ClassRoster, ARosterFileThatIsNotAPrivateRegularFileIsIgnored) {
    fetch()(dvytest::rosterProfile(), std::nullopt);
    settle();
    ASSERT_TRUE(container.cachedClassConfiguration());
    ASSERT_EQ(::chmod(file().c_str(), 0644), 0);
    EXPECT_FALSE(container.cachedClassConfiguration());
    ASSERT_EQ(::chmod(file().c_str(), 0600), 0);
    const std::string real = file() + ".real";
    ASSERT_EQ(::rename(file().c_str(), real.c_str()), 0);
    ASSERT_EQ(::symlink(real.c_str(), file().c_str()), 0);
    EXPECT_FALSE(container.cachedClassConfiguration());
}

TEST_F(ClassRoster, AHandOverIsKeptAsAPlainDictionaryThatStartUpDoesNotRead) {
    auto archive = LYClassConfiguration(dvytest::rosterProfile()).archivedData();
    ASSERT_TRUE(archive);
    std::optional<std::optional<vorn::Error>> done;
    roster->saveClassConfiguration(*archive, [&](std::optional<vorn::Error> e) { done = e; });
    settle();
    ASSERT_TRUE(done);
    EXPECT_FALSE(*done);
    ASSERT_EQ(applies, 1);
    EXPECT_FALSE(container.cachedClassConfiguration());
    ASSERT_TRUE(container.cachedClassDictionary());
    EXPECT_EQ(*container.cachedClassDictionary(), dvytest::rosterProfile());

    // The next fetch always counts as different and writes the archive.
    fetch()(dvytest::rosterProfile(), std::nullopt);
    settle();
    EXPECT_EQ(applies, 2);
    EXPECT_TRUE(container.cachedClassConfiguration());
}

TEST_F(ClassRoster, AHandOverThatIsNoConfigurationAnswersSix) {
    for (std::optional<vorn::Data> bad : {std::optional<vorn::Data>(), std::optional<vorn::Data>(vorn::Data{0, 1, 2})}) {
        std::optional<vorn::Error> error;
        roster->saveClassConfiguration(bad, [&](std::optional<vorn::Error> e) { error = e; });
        settle();
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->is("LYErrorDomain", 6));
    }
    EXPECT_EQ(applies, 0);
    EXPECT_FALSE(vorn::fileExists(file()));
}

TEST(DVYRosterhub, TheSameObjectTwiceDoesNothingAndNilClears) {
    DVYRosterhub hub(std::nullopt);
    int contactResets = 0;
    hub.setHooks({[&] { ++contactResets; }, {}});
    auto c = LYClassConfiguration::make(dvytest::rosterProfile());
    hub.setClassConfiguration(c);
    hub.setClassConfiguration(c);
    EXPECT_EQ(contactResets, 1);
    hub.setClassConfiguration(LYClassConfiguration::make(dvytest::rosterProfile()));  // equal, but another object
    EXPECT_EQ(contactResets, 2);
    EXPECT_TRUE(hub.hasClasses());
    EXPECT_EQ(hub.schoolName(), "Hill School");
    hub.setClassConfiguration(nullptr);
    EXPECT_FALSE(hub.hasClasses());
    EXPECT_FALSE(hub.hasStudents());
    EXPECT_EQ(hub.schoolName(), "");
    EXPECT_FALSE(hub.classInfoForClassID("1"));
}

TEST(DVYRosterhub, AReaderOnAnotherThreadSeesOneRosterWhole) {
    DVYRosterhub hub(std::nullopt);
    auto a = LYClassConfiguration::make(dvytest::rosterProfile("A"));
    auto b = LYClassConfiguration::make(dvytest::rosterProfile("B"));
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        for (int i = 0; i < 200000 && !stop; ++i) {
            auto s = hub.snapshot();
            if (s->classConfiguration && s->schoolName != s->classConfiguration->schoolName()) ++torn;
        }
    });
    for (int i = 0; i < 2000; ++i) hub.setClassConfiguration(i % 2 ? a : b);
    stop = true;
    reader.join();
    EXPECT_EQ(torn, 0);
}

}  // namespace
