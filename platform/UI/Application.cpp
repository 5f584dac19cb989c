#include "UI/Application.h"

#include "Foundation/LocalizedStrings.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/RunLoop.h"
#include "UI/UILog.h"
#include "UI/Accessibility.h"
#include "UI/Keyboard.h"
#include "UI/Screen.h"
#include "UI/View.h"
#include "UI/ViewController.h"
#include "UI/Window.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFont>
#include <QLocale>
#include <QSocketNotifier>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace vorn::ui {

namespace {

Application* gShared = nullptr;
QApplication* gQt = nullptr;  // never destroyed: widgets may outlive main()
bool gServing = false;

// Serves the main run loop from Qt's loop: what is ready now, without waiting.
void serveRunLoop() {
    if (gServing) return;
    gServing = true;
    RunLoop& loop = RunLoop::main();
    for (int i = 0; i < 64 && loop.runOnce(-1); ++i) {
    }
    gServing = false;
}

void joinLoops() {
    // Readable whenever a posted task, a due timer or a watched descriptor is ready.
    auto* notifier = new QSocketNotifier(RunLoop::main().pollDescriptor(), QSocketNotifier::Read, gQt);
    QObject::connect(notifier, &QSocketNotifier::activated, gQt, [] { serveRunLoop(); });
    // Before Qt blocks: tasks posted from this thread, and a timer scheduled
    // here, which arms the run loop's timerfd only inside a pass.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(gQt->thread()))
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, gQt, [] { serveRunLoop(); });
}

int gArgc = 1;
char gArg0[] = "vorn-ui";
char* gArgv[] = {gArg0, nullptr};

}  // namespace

Application::Application() {}

Application& Application::initialize(int& argc, char** argv) {
    if (gShared) return *gShared;
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        // Qt would pick this folder itself, with a warning on every start.
        std::string runtime = "/tmp/runtime-" + std::to_string(getuid());
        mkdir(runtime.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    // Points are pixels: no scaling by the display's density.
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    setenv("QT_SCALE_FACTOR", "1", 1);
    if (!QApplication::instance()) gQt = new QApplication(argc, argv);
    else gQt = qobject_cast<QApplication*>(QApplication::instance());
    QApplication::setAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents, true);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(17);
    QApplication::setFont(font);
    gShared = new Application();
    gShared->name_ = argc > 0 && argv && argv[0] ? argv[0] : "vorn-ui";
    if (auto slash = gShared->name_.rfind('/'); slash != std::string::npos) gShared->name_ = gShared->name_.substr(slash + 1);
    joinLoops();
    Accessibility::install();
    return *gShared;
}

Application& Application::shared() {
    if (!gShared) initialize(gArgc, gArgv);
    return *gShared;
}

bool Application::hasShared() { return gShared != nullptr; }

void Application::launch(std::shared_ptr<ApplicationDelegate> delegate) {
    delegate_ = std::move(delegate);
    if (launched_) return;
    launched_ = true;
    bool ok = !delegate_ || delegate_->didFinishLaunching(*this);
    NotificationCenter::defaultCenter().post(VornApplicationDidFinishLaunchingNotification, this);
    if (!ok) uiLog().error("The application's delegate did not finish launching");
    setApplicationState(ApplicationState::Active);
}

int Application::run(std::shared_ptr<ApplicationDelegate> delegate) {
    launch(std::move(delegate));
    if (terminated_) return exitStatus_;
    // The run loop's first pass runs inside Qt's loop, so a terminate() there ends exec().
    QMetaObject::invokeMethod(gQt, [] { serveRunLoop(); }, Qt::QueuedConnection);
    int status = gQt->exec();
    return exitStatus_ ? exitStatus_ : status;
}

void Application::terminate(int status) {
    if (terminated_) return;
    terminated_ = true;
    exitStatus_ = status;
    if (delegate_) delegate_->willTerminate(*this);
    NotificationCenter::defaultCenter().post(VornApplicationWillTerminateNotification, this);
    QApplication::exit(status);
}

void Application::windowWasClosed() {
    // The last window closed by the window system ends the app, as a device app ends with its scene.
    bool anyVisible = std::any_of(windows_.begin(), windows_.end(), [](Window* w) { return w->widget()->isVisible(); });
    if (!anyVisible) terminate(0);
}

void Application::setApplicationState(ApplicationState state) {
    if (state == state_) return;
    auto& center = NotificationCenter::defaultCenter();
    ApplicationState old = state_;
    if (old == ApplicationState::Active) {
        if (delegate_) delegate_->willResignActive(*this);
        center.post(VornApplicationWillResignActiveNotification, this);
    }
    if (old == ApplicationState::Background) {
        if (delegate_) delegate_->willEnterForeground(*this);
        center.post(VornApplicationWillEnterForegroundNotification, this);
    }
    state_ = state;
    if (state == ApplicationState::Background) {
        if (delegate_) delegate_->didEnterBackground(*this);
        center.post(VornApplicationDidEnterBackgroundNotification, this);
    }
    if (state == ApplicationState::Active) {
        if (delegate_) delegate_->didBecomeActive(*this);
        center.post(VornApplicationDidBecomeActiveNotification, this);
    }
}

void Application::settle() {
    RunLoop& loop = RunLoop::main();
    for (int round = 0; round < 200; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        bool ran = false;
        for (int i = 0; i < 1000 && loop.runOnce(-1); ++i) ran = true;
        if (!ran) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!loop.runOnce(-1)) return;
        }
    }
}

void Application::setUserInterfaceStyle(UserInterfaceStyle style) {
    TraitCollection previous = traits_;
    traits_.userInterfaceStyle = style;
    if (!(previous == traits_)) applyTraits(previous);
}

void Application::setContentSizeScale(double scale) {
    TraitCollection previous = traits_;
    traits_.contentSizeScale = scale;
    if (previous == traits_) return;
    applyTraits(previous);
    NotificationCenter::defaultCenter().post(VornContentSizeCategoryDidChangeNotification, this);
}

void Application::setLayoutDirection(LayoutDirection direction) {
    TraitCollection previous = traits_;
    traits_.layoutDirection = direction;
    if (!(previous == traits_)) applyTraits(previous);
}

void Application::setLayoutDirectionForLocalizations(const std::vector<std::string>& localizations) {
    setLayoutDirection(layoutDirectionForLocalizations(localizations, LocalizedStrings::processLanguages()));
}

LayoutDirection Application::layoutDirectionForLocalizations(const std::vector<std::string>& localizations,
                                                             const std::vector<std::string>& preferredLanguages) {
    // The texts come from the localization LocalizedStrings chooses; the layout reads as they do.
    const auto chosen = LocalizedStrings::preferredLocalizations(localizations, preferredLanguages);
    return chosen.empty() ? LayoutDirection::LeftToRight : layoutDirectionForLanguage(chosen.front());
}

LayoutDirection Application::layoutDirectionForLanguage(std::string_view language) {
    std::string name(language);
    std::replace(name.begin(), name.end(), '-', '_');
    // Qt's locale data knows each language's script ("az_Arab" too); an unknown name is its "C" locale.
    const QLocale locale(QString::fromStdString(name));
    if (name.empty() || locale.language() == QLocale::C) return LayoutDirection::LeftToRight;
    return locale.textDirection() == Qt::RightToLeft ? LayoutDirection::RightToLeft : LayoutDirection::LeftToRight;
}

void Application::applyTraits(const TraitCollection& previous) {
    for (Window* w : windows()) w->propagateTraitChange(previous);
}

void Application::setFirstResponder(View* view) {
    firstResponder_ = view;
    // The keyboard shows while a text input is first responder, whatever the one before was.
    if (view && view->isTextInput()) Keyboard::shared().show(*view);
    else Keyboard::shared().hide();
}

std::vector<Window*> Application::windows() const { return windows_; }
Window* Application::keyWindow() const { return keyWindow_; }

void Application::registerWindow(Window* window) {
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
}

void Application::unregisterWindow(Window* window) {
    std::erase(windows_, window);
    if (keyWindow_ == window) keyWindow_ = windows_.empty() ? nullptr : windows_.back();
}

void Application::makeKey(Window* window) { keyWindow_ = window; }

void Application::setInterfaceOrientation(InterfaceOrientation orientation) {
    if (orientation == orientation_) return;
    bool landscape = orientation == InterfaceOrientation::LandscapeLeft || orientation == InterfaceOrientation::LandscapeRight;
    unsigned bit = 1u << unsigned(orientation);
    for (Window* w : windows())
        if (auto root = w->rootViewController(); root && !(root->supportedInterfaceOrientations() & bit)) return;
    orientation_ = orientation;
    Size size = Screen::main().bounds().size;
    bool wide = size.width > size.height;
    if (wide != landscape) size = {size.height, size.width};
    Screen::main().setSize(size);
    for (Window* w : windows()) {
        if (auto root = w->rootViewController()) root->viewWillTransitionToSize(size);
        w->setFrame(Rect(0, 0, size.width, size.height));
    }
}

}  // namespace vorn::ui
