// The UI application: Qt's application object joined to the main run loop,
// the app's life cycle, windows, first responder, traits (light or dark,
// text size), status bar and rotation.
//
//   int main(int argc, char** argv) {
//       auto& app = vorn::ui::Application::initialize(argc, argv);
//       return app.run(std::make_shared<MyDelegate>());
//   }
//
// One loop, one clock: Qt's loop serves RunLoop::main() through a socket
// notifier on the run loop's epoll descriptor and before it blocks, so posted
// tasks, timers, animations and gesture delays of ours all run on the run
// loop's Clock. Without DISPLAY the platform is "offscreen" (headless); with
// DISPLAY every window is a real X11 window. Main thread only.
#pragma once

#include "UI/TraitCollection.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QApplication;

namespace vorn::ui {

class View;
class Window;

enum class ApplicationState { Active = 0, Inactive = 1, Background = 2 };
enum class InterfaceOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 4, LandscapeRight = 3 };
enum InterfaceOrientationMask : unsigned {
    OrientationMaskPortrait = 1u << 1,
    OrientationMaskPortraitUpsideDown = 1u << 2,
    OrientationMaskLandscapeRight = 1u << 3,
    OrientationMaskLandscapeLeft = 1u << 4,
    OrientationMaskLandscape = (1u << 3) | (1u << 4),
    OrientationMaskAll = 0x1e,
};

// Life-cycle notices, also posted on the default notification center.
inline constexpr const char* VornApplicationDidFinishLaunchingNotification = "VornApplicationDidFinishLaunchingNotification";
inline constexpr const char* VornApplicationDidBecomeActiveNotification = "VornApplicationDidBecomeActiveNotification";
inline constexpr const char* VornApplicationWillResignActiveNotification = "VornApplicationWillResignActiveNotification";
inline constexpr const char* VornApplicationDidEnterBackgroundNotification = "VornApplicationDidEnterBackgroundNotification";
inline constexpr const char* VornApplicationWillEnterForegroundNotification = "VornApplicationWillEnterForegroundNotification";
inline constexpr const char* VornApplicationWillTerminateNotification = "VornApplicationWillTerminateNotification";
// Posted (object: the application) when the preferred text size changes.
inline constexpr const char* VornContentSizeCategoryDidChangeNotification = "VornContentSizeCategoryDidChangeNotification";

class Application;

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching(Application&) { return true; }
    virtual void didBecomeActive(Application&) {}
    virtual void willResignActive(Application&) {}
    virtual void didEnterBackground(Application&) {}
    virtual void willEnterForeground(Application&) {}
    virtual void willTerminate(Application&) {}
};

class Application {
public:
    // Makes Qt's application object once per process (argv must outlive it).
    static Application& initialize(int& argc, char** argv);
    static Application& shared();   // initializes with no arguments when needed
    static bool hasShared();

    // Launches (didFinishLaunching, then active) and runs the loop until terminate().
    int run(std::shared_ptr<ApplicationDelegate> delegate);
    void launch(std::shared_ptr<ApplicationDelegate> delegate);  // the launch steps alone (tests, harness)
    void terminate(int status = 0);
    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    ApplicationState applicationState() const { return state_; }
    void setApplicationState(ApplicationState state);  // runs the delegate's and the notices' transitions

    // Runs Qt's pending events and the main run loop's ready work until both
    // are idle (bounded); what tests call between steps.
    void settle();

    TraitCollection traitCollection() const { return traits_; }
    void setUserInterfaceStyle(UserInterfaceStyle style);
    void setContentSizeScale(double scale);
    // Right to left for right-to-left languages: layouts mirror.
    void setLayoutDirection(LayoutDirection direction);
    // What a program calls once at start, after initialize(): the direction of
    // the language its texts show in, which is the one of `localizations` (the
    // program's "<language>.lproj" folders, LocalizedStrings::localizations())
    // that serves the process's languages best. A program that ships no
    // right-to-left localization stays left to right, whatever the language.
    void setLayoutDirectionForLocalizations(const std::vector<std::string>& localizations);
    static LayoutDirection layoutDirectionForLocalizations(const std::vector<std::string>& localizations,
                                                          const std::vector<std::string>& preferredLanguages);
    // The direction texts in `language` read in: "ar", "he_IL", "fa-IR" and
    // "ur" right to left; an unknown or empty name left to right.
    static LayoutDirection layoutDirectionForLanguage(std::string_view language);

    View* firstResponder() const { return firstResponder_; }
    void setFirstResponder(View* view);

    std::vector<Window*> windows() const;
    Window* keyWindow() const;
    void registerWindow(Window* window);
    void unregisterWindow(Window* window);
    void makeKey(Window* window);
    void windowWasClosed();

    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
    InterfaceOrientation interfaceOrientation() const { return orientation_; }
    // Rotates the screen: windows take the new size and their root controllers
    // hear viewWillTransitionToSize, when they support the orientation.
    void setInterfaceOrientation(InterfaceOrientation orientation);

    const std::string& applicationName() const { return name_; }

private:
    Application();
    void applyTraits(const TraitCollection& previous);

    std::shared_ptr<ApplicationDelegate> delegate_;
    ApplicationState state_ = ApplicationState::Inactive;
    TraitCollection traits_;
    View* firstResponder_ = nullptr;
    std::vector<Window*> windows_;
    Window* keyWindow_ = nullptr;
    bool statusBarHidden_ = false;
    InterfaceOrientation orientation_ = InterfaceOrientation::LandscapeLeft;
    bool launched_ = false;
    int exitStatus_ = 0;
    bool terminated_ = false;
    std::string name_;
};

}  // namespace vorn::ui
