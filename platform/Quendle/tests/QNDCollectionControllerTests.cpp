#include "Quendle/QNDCollectionController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

using Controller = QNDCollectionController<std::string>;
using Content = std::vector<std::string>;

struct Recorder : Controller::Delegate {
    std::vector<std::string> events;
    std::vector<Content> arrangedAtWillChange;
    void controllerWillChangeContent(Controller& c) override {
        events.push_back("will");
        arrangedAtWillChange.push_back(c.arrangedObjects());
    }
    void controllerWillChangeObject(Controller&, const std::string& object, std::size_t index,
                                    QNDCollectionChangeType type, std::size_t newIndex) override {
        auto n = [](std::size_t i) { return i == QNDNotFound ? std::string("-") : std::to_string(i); };
        const char* name = type == QNDCollectionChangeInsert ? "insert" : type == QNDCollectionChangeDelete ? "delete" : "move";
        events.push_back(std::string(name) + " " + object + " " + n(index) + ">" + n(newIndex));
    }
    void controllerDidChangeContent(Controller&) override { events.push_back("did"); }
};

int byName(const std::string& a, const std::string& b) { return a.compare(b); }

struct CollectionControllerTest : ::testing::Test {
    struct Model {
        vorn::Observable<Content> students;
    };
    std::shared_ptr<Model> model = std::make_shared<Model>();
    std::shared_ptr<Controller> controller = std::make_shared<Controller>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();

    void bind(Content initial, std::vector<Controller::Comparator> sort = {}) {
        model->students.set(std::move(initial));
        controller->setSortDescriptors(std::move(sort));
        controller->setDelegate(recorder);
        controller->bindContent(std::shared_ptr<vorn::Observable<Content>>(model, &model->students));
        recorder->events.clear();
    }
};

TEST_F(CollectionControllerTest, ContentChangesAreReportedAsTheSmallestSetOfChanges) {
    struct Case {
        const char* name;
        Content before, after;
        bool sorted;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"insert in the middle shifts without moving", {"ann", "cy"}, {"cy", "ann", "bo"}, true,
         {"will", "insert bo ->1", "did"}},
        {"delete", {"ann", "bo", "cy"}, {"cy", "ann"}, true, {"will", "delete bo 1>-", "did"}},
        {"reorder of unsorted content", {"ann", "bo", "cy"}, {"cy", "ann", "bo"}, false, {"will", "move cy 2>0", "did"}},
        {"delete, insert and move at once", {"ann", "bo", "cy", "di"}, {"di", "ann", "ed", "cy"}, false,
         {"will", "delete bo 1>-", "move di 3>0", "insert ed ->2", "did"}},
        {"same arrangement", {"ann", "bo"}, {"bo", "ann"}, true, {}},
    };
    for (const auto& c : cases) {
        controller = std::make_shared<Controller>();
        if (c.sorted) bind(c.before, {byName});
        else bind(c.before);
        model->students.set(c.after);
        EXPECT_THAT(recorder->events, ElementsAreArray(c.expected)) << c.name;
        Content expected = c.after;
        if (c.sorted) std::sort(expected.begin(), expected.end());
        EXPECT_EQ(controller->arrangedObjects(), expected) << c.name;
    }
}

TEST_F(CollectionControllerTest, BindingReportsTheContentAsInsertsAndArrangesOnlyAfterWillChange) {
    model->students.set({"cy", "ann", "bo"});
    controller->setSortDescriptors({byName});
    controller->setDelegate(recorder);
    controller->bindContent(std::shared_ptr<vorn::Observable<Content>>(model, &model->students));
    EXPECT_THAT(recorder->events, ElementsAre("will", "insert ann ->0", "insert bo ->1", "insert cy ->2", "did"));
    ASSERT_EQ(recorder->arrangedAtWillChange.size(), 1u);
    EXPECT_THAT(recorder->arrangedAtWillChange[0], IsEmpty());
    EXPECT_EQ(controller->numberOfArrangedObjects(), 3u);
    EXPECT_EQ(controller->arrangedObjectAtIndex(0), "ann");
}

TEST_F(CollectionControllerTest, NewSortDescriptorsRearrangeWithMoves) {
    bind({"ann", "bo", "cy"}, {byName});
    controller->setSortDescriptors({[](const std::string& a, const std::string& b) { return b.compare(a); }});
    EXPECT_THAT(recorder->events, ElementsAre("will", "move cy 2>0", "move bo 1>1", "did"));
    EXPECT_THAT(controller->arrangedObjects(), ElementsAre("cy", "bo", "ann"));
}

TEST_F(CollectionControllerTest, LaterComparatorsBreakTiesAndFullTiesKeepContentOrder) {
    auto byLength = [](const std::string& a, const std::string& b) { return int(a.size()) - int(b.size()); };
    bind({"zed", "al", "bea", "cy"}, {byLength});
    EXPECT_THAT(controller->arrangedObjects(), ElementsAre("al", "cy", "zed", "bea"));
    controller->setSortDescriptors({byLength, byName});
    EXPECT_THAT(controller->arrangedObjects(), ElementsAre("al", "cy", "bea", "zed"));
}

TEST_F(CollectionControllerTest, UnboundOrVanishedContentIsNoLongerFollowed) {
    bind({"ann"});
    controller->unbindContent();
    model->students.set({"ann", "bo"});
    EXPECT_THAT(recorder->events, IsEmpty());
    EXPECT_THAT(controller->arrangedObjects(), ElementsAre("ann"));

    controller->bindContent(std::shared_ptr<vorn::Observable<Content>>(model, &model->students));
    recorder->events.clear();
    model.reset();  // the controller holds the content weakly
    controller->unbindContent();
    EXPECT_THAT(controller->arrangedObjects(), ElementsAre("ann", "bo"));
}

}  // namespace
