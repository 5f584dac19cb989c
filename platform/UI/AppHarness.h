// The common options of UI hosts and apps, and the step script that drives
// them through simulated input:
//
//   --root DIR        the Vorn root (VornRoot::setPath)
//   --size WxH        the screen size in points (default 1024x768)
//   --snapshot DIR    where `snap` steps write their PNGs
//   --script FILE     steps to run once the app has launched, one a line:
//       tap NAME      taps the topmost visible view whose accessibility name, identifier or text is NAME
//       type TEXT     types TEXT into the first responder
//       key KEY       presses Return, Backspace, Escape, Tab, Space, Up, Down, Left, Right or one character
//       wait SECONDS  lets the run loop's clock move on
//       swipe DIR [P] drags one finger P points (200) up, down, left or right from near the opposite edge
//       back          taps the back button of the navigation bar on screen
//       expect TEXT   fails unless a visible view shows TEXT
//       await [S] TEXT  waits until a visible view shows TEXT (another process's doing), failing after S seconds (30)
//       absent TEXT   fails while a visible view shows TEXT
//       snap NAME     writes DIR/NN-NAME.png (NN counts the snaps from 01)
//       quit          ends the app with status 0
//   Blank lines and lines starting with '#' are skipped. A step that finds
//   nothing ends the app with status 1 and says which line failed.
//
//   auto options = AppHarness::parse(argc, argv);     // removes what it knows
//   if (!options) { fprintf(stderr, "%s\n", options.error().c_str()); return 64; }
//   AppHarness harness(*options);
//   harness.apply();                                  // root and screen size, before windows are made
//   ... make the window, launch ...
//   harness.start();                                  // runs the script after launch, if any
#pragma once

#include "Foundation/Error.h"
#include "UI/Geometry.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn::ui {

class View;
class Window;

struct HarnessOptions {
    std::string root;
    Size size{1024, 768};
    std::string snapshotDirectory;
    std::string scriptPath;
};

class AppHarness : public std::enable_shared_from_this<AppHarness> {
public:
    // Takes the harness options out of argv (argc shrinks); an error text for a bad one.
    static std::expected<HarnessOptions, std::string> parse(int& argc, char** argv);
    static const char* usage();  // the option lines, for --help

    explicit AppHarness(HarnessOptions options);
    const HarnessOptions& options() const { return options_; }
    void apply() const;
    // Reads the script and runs it step by step on the main run loop, each
    // step once animations and transitions have settled. Without a script: nothing.
    Expected<void> start();

    // One step now (tests call this directly); an error says what was not found.
    std::expected<void, std::string> runStep(const std::string& line);
    bool isFinished() const { return finished_; }
    int exitStatus() const { return status_; }

    // The topmost visible view named NAME (accessibility label or visible text), or nullptr.
    static std::shared_ptr<View> findView(View& root, const std::string& name, bool substring = false);
    static bool tap(View& view);
    // A press at `from`, `moves` moves of `step` each, a release (window coordinates).
    static void swipe(Window& window, Point from, Point step, int moves);

private:
    void scheduleNext(double delay);
    void next();
    void fail(const std::string& message);

    HarnessOptions options_;
    std::vector<std::string> lines_;
    std::size_t line_ = 0;
    int snaps_ = 0;
    bool finished_ = false;
    int status_ = 0;
    double waitUntil_ = 0;
    double awaitSeconds_ = 30;
    std::optional<double> awaitDeadline_;
    int settleChecks_ = 0;
};

}  // namespace vorn::ui
