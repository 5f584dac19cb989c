// What a UI test needs beside its TestRunLoop: the offscreen platform, the
// application, both loops settled, the manual clock moved, taps and typing
// through QTest, and snapshots into the build folder.
//
//   struct LockScreenTest : ::testing::Test {
//       vorn::TestRunLoop loop;                  // first: built first, destroyed last
//       vorn::ui::UITestEnvironment ui{loop};
//   };
//   auto window = ui.show(controller);         // a 1024x768 window, appeared
//   ASSERT_TRUE(ui.tap("Join Classes"));
//   ui.advanceBy(0.35);                        // the push animation ends
//   ui.snapshot(*window, "join-classes");      // build/default/snapshots/tests/<test>/join-classes.png
//
// Link Vorn::UITesting (tests only).
#pragma once

#include "Foundation/TestRunLoop.h"
#include "UI/Geometry.h"

#include <memory>
#include <string>

namespace vorn::ui {

class View;
class ViewController;
class Window;

class UITestEnvironment {
public:
    explicit UITestEnvironment(TestRunLoop& loop, Size screen = {1024, 768});
    ~UITestEnvironment();

    void settle();                   // Qt events and ready run-loop work, until idle
    void advanceBy(double seconds);  // the manual clock, then settle
    std::shared_ptr<Window> show(std::shared_ptr<ViewController> root);
    bool tap(const std::string& name);  // the topmost visible view so named
    bool tap(View& view);
    void type(const std::string& text);  // into the first responder
    void key(int qtKey);
    // Writes <build>/snapshots/tests/<suite>.<test>/<name>.png; returns the path ("" on failure).
    std::string snapshot(View& view, const std::string& name);

private:
    TestRunLoop& loop_;
    std::shared_ptr<Window> window_;
};

}  // namespace vorn::ui
