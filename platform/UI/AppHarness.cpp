#include "UI/AppHarness.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/RunLoop.h"
#include "Foundation/VornRoot.h"
#include "UI/Animation.h"
#include "UI/Application.h"
#include "UI/NavigationBar.h"
#include "UI/NavigationController.h"
#include "UI/Screen.h"
#include "UI/Snapshot.h"
#include "UI/UILog.h"
#include "UI/Window.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <sstream>

namespace vorn::ui {

namespace {

std::string trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    std::size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

bool matches(const View& v, const std::string& name, bool substring) {
    for (const std::string& text : {v.accessibilityLabel(), v.accessibilityIdentifier(), v.visibleText()}) {
        if (text.empty()) continue;
        if (text == name || (substring && text.find(name) != std::string::npos)) return true;
    }
    return false;
}

// Depth first, front to back: the last subview is on top.
std::shared_ptr<View> search(View& v, const std::string& name, bool substring) {
    if (v.isHidden() || v.presentationAlpha() <= 0.01) return nullptr;
    auto subs = v.subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (auto found = search(**it, name, substring)) return found;
    if (matches(v, name, substring)) return v.shared_from_this();
    return nullptr;
}

std::shared_ptr<NavigationBar> visibleNavigationBar(View& v) {
    if (v.isHidden()) return nullptr;
    auto subs = v.subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        if (auto bar = std::dynamic_pointer_cast<NavigationBar>(*it); bar && !bar->isHidden()) return bar;
        if (auto found = visibleNavigationBar(**it)) return found;
    }
    return nullptr;
}

std::optional<Qt::Key> keyNamed(const std::string& name) {
    static const std::pair<const char*, Qt::Key> keys[] = {
        {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}, {"Backspace", Qt::Key_Backspace}, {"Delete", Qt::Key_Delete},
        {"Escape", Qt::Key_Escape}, {"Tab", Qt::Key_Tab},     {"Space", Qt::Key_Space},         {"Up", Qt::Key_Up},
        {"Down", Qt::Key_Down},     {"Left", Qt::Key_Left},   {"Right", Qt::Key_Right},
    };
    for (auto& [n, k] : keys)
        if (name == n) return k;
    return std::nullopt;
}

QWidget* keyTarget() {
    if (View* responder = Application::shared().firstResponder()) return responder->keyInputWidget();
    return QApplication::focusWidget();
}

}  // namespace

std::expected<HarnessOptions, std::string> AppHarness::parse(int& argc, char** argv) {
    HarnessOptions options;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char* option) -> std::expected<std::string, std::string> {
            if (i + 1 >= argc) return std::unexpected(std::string(option) + " needs a value");
            return std::string(argv[++i]);
        };
        if (arg == "--root" || arg == "--snapshot" || arg == "--script" || arg == "--size") {
            auto v = value(arg.c_str());
            if (!v) return std::unexpected(v.error());
            if (arg == "--root") options.root = *v;
            else if (arg == "--snapshot") options.snapshotDirectory = *v;
            else if (arg == "--script") options.scriptPath = *v;
            else {
                unsigned w = 0, h = 0;
                char x = 0, extra = 0;
                if (std::sscanf(v->c_str(), "%u%c%u%c", &w, &x, &h, &extra) != 3 || x != 'x' || w < 100 || h < 100 ||
                    w > 8192 || h > 8192)
                    return std::unexpected("--size takes WIDTHxHEIGHT in points, 100 to 8192 each, such as 1024x768");
                options.size = {double(w), double(h)};
            }
            continue;
        }
        argv[out++] = argv[i];
    }
    argc = out;
    argv[out] = nullptr;
    if (!options.scriptPath.empty() && options.snapshotDirectory.empty()) {
        // snap steps need a folder; the script's own folder is no place for them.
    }
    return options;
}

const char* AppHarness::usage() {
    return "  --root DIR        the Vorn root (default $VORN_ROOT or $XDG_DATA_HOME/vorn)\n"
           "  --size WxH        screen size in points (default 1024x768)\n"
           "  --snapshot DIR    where the script's snap steps write NN-NAME.png\n"
           "  --script FILE     steps to run after launch: tap NAME, type TEXT, key KEY, wait SECONDS,\n"
           "                    swipe up|down|left|right [POINTS], back, expect TEXT, await [S] TEXT, snap NAME,\n"
           "                    quit (one a line)\n";
}

AppHarness::AppHarness(HarnessOptions options) : options_(std::move(options)) {}

void AppHarness::apply() const {
    if (!options_.root.empty()) VornRoot::setPath(options_.root);
    Screen::main().setSize(options_.size);
}

Expected<void> AppHarness::start() {
    if (options_.scriptPath.empty()) return {};
    auto data = readFile(options_.scriptPath, 1 << 20);
    if (!data) return makeUnexpected(data.error());
    std::istringstream in(std::string(data->begin(), data->end()));
    for (std::string line; std::getline(in, line);) lines_.push_back(line);
    if (!options_.snapshotDirectory.empty())
        if (auto made = createDirectory(options_.snapshotDirectory, 0755); !made) return made;
    scheduleNext(0);
    return {};
}

void AppHarness::scheduleNext(double delay) {
    std::weak_ptr<AppHarness> weak = weak_from_this();
    RunLoop::main().after(delay, [weak] {
        if (auto self = weak.lock()) self->next();
    });
}

void AppHarness::next() {
    if (finished_) return;
    // Each step waits for animations and navigation transitions to end (at most 10 s).
    if (Animator::runningAnimationCount() > 0 && settleChecks_ < 600) {
        ++settleChecks_;
        scheduleNext(1.0 / 60.0);
        return;
    }
    settleChecks_ = 0;
    while (line_ < lines_.size()) {
        std::string step = trim(lines_[line_++]);
        if (step.empty() || step[0] == '#') continue;
        if (step.rfind("wait", 0) == 0) {
            auto r = runStep(step);
            if (!r) return fail(r.error());
            scheduleNext(waitUntil_);
            return;
        }
        if (step.rfind("await", 0) == 0) {
            // What another process does shows up in its own time: look again until the deadline.
            auto r = runStep(step);
            if (r) {
                awaitDeadline_.reset();
            } else if (r.error().rfind("await", 0) == 0) {
                return fail(r.error());
            } else {
                if (!awaitDeadline_) awaitDeadline_ = RunLoop::main().now() + awaitSeconds_;
                if (RunLoop::main().now() >= *awaitDeadline_) return fail(r.error() + " after " + std::to_string(int(awaitSeconds_)) + " s");
                --line_;
                scheduleNext(0.05);
                return;
            }
            scheduleNext(0);
            return;
        }
        auto r = runStep(step);
        if (!r) return fail(r.error());
        if (finished_) return;
        scheduleNext(0);
        return;
    }
    finished_ = true;
    uiLog().info("Script finished: %d lines", int(lines_.size()));
    Application::shared().terminate(0);
}

void AppHarness::fail(const std::string& message) {
    finished_ = true;
    status_ = 1;
    std::fprintf(stderr, "script %s line %zu: %s\n", options_.scriptPath.c_str(), line_, message.c_str());
    uiLog().error("Script step failed at line %zu: %{public}s", line_, message);
    Application::shared().terminate(1);
}

std::shared_ptr<View> AppHarness::findView(View& root, const std::string& name, bool substring) {
    return search(root, name, substring);
}

bool AppHarness::tap(View& view) {
    Window* window = view.window();
    if (!window) return false;
    Rect r = view.frameInWindow();
    QPoint p(int(r.midX()), int(r.midY()));
    QWidget* top = window->widget();
    QWidget* target = top->childAt(p);
    if (!target) target = top;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(top, p));
    return true;
}

void AppHarness::swipe(Window& window, Point from, Point step, int moves) {
    QWidget* top = window.widget();
    const QPoint start(int(from.x), int(from.y));
    QWidget* target = top->childAt(start);
    if (!target) target = top;
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF local = target->mapFrom(top, at.toPoint());
        QMouseEvent event(type, local, target->mapToGlobal(local), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    QPointF at(from.x, from.y);
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    for (int i = 0; i < moves; ++i) {
        at += QPointF(step.x, step.y);
        send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

std::expected<void, std::string> AppHarness::runStep(const std::string& raw) {
    std::string line = trim(raw);
    std::string verb = line.substr(0, line.find(' '));
    std::string arg = line.size() > verb.size() ? trim(line.substr(verb.size())) : std::string();
    Window* window = Application::shared().keyWindow();
    if (!window && verb != "wait" && verb != "quit") return std::unexpected("no window is shown");
    if (verb == "tap") {
        auto view = findView(*window, arg);
        if (!view) return std::unexpected("nothing named \"" + arg + "\" is on screen");
        tap(*view);
        return {};
    }
    if (verb == "type") {
        QWidget* target = keyTarget();
        if (!target) return std::unexpected("nothing takes typing (no first responder)");
        QTest::keyClicks(target, QString::fromStdString(arg));
        return {};
    }
    if (verb == "key") {
        QWidget* target = keyTarget();
        if (!target) return std::unexpected("nothing takes keys (no first responder)");
        if (auto k = keyNamed(arg)) QTest::keyClick(target, *k);
        else if (arg.size() == 1) QTest::keyClick(target, arg[0]);
        else return std::unexpected("unknown key \"" + arg + "\"");
        return {};
    }
    if (verb == "wait") {
        char* end = nullptr;
        double s = std::strtod(arg.c_str(), &end);
        if (arg.empty() || !end || *end || !(s >= 0) || s > 600) return std::unexpected("wait takes seconds, 0 to 600");
        waitUntil_ = s;
        return {};
    }
    if (verb == "swipe") {
        // swipe up|down|left|right [POINTS]: one finger from near the opposite edge's middle, in ten moves.
        std::istringstream in(arg);
        std::string direction;
        double distance = 200;
        in >> direction;
        if (!(in >> std::ws).eof() && (!(in >> distance) || !(distance > 0) || distance > 2000))
            return std::unexpected("swipe takes a direction and points, up to 2000");
        const Size size = window->bounds().size;
        Point from, step;
        if (direction == "up") from = {size.width / 2, size.height - 20}, step = {0, -distance / 10};
        else if (direction == "down") from = {size.width / 2, 20}, step = {0, distance / 10};
        else if (direction == "left") from = {size.width - 20, size.height / 2}, step = {-distance / 10, 0};
        else if (direction == "right") from = {20, size.height / 2}, step = {distance / 10, 0};
        else return std::unexpected("swipe goes up, down, left or right");
        swipe(*window, from, step, 10);
        return {};
    }
    if (verb == "back") {
        auto bar = visibleNavigationBar(*window);
        if (!bar || bar->backButton()->isHidden()) return std::unexpected("no back button is on screen");
        tap(*bar->backButton());
        return {};
    }
    if (verb == "expect") {
        if (!findView(*window, arg, true)) return std::unexpected("\"" + arg + "\" is not on screen");
        return {};
    }
    if (verb == "await") {
        // await [SECONDS] TEXT: one look here; the script's runner looks again until SECONDS (default 30) pass.
        std::string text = arg;
        double seconds = 30;
        if (const auto space = arg.find(' '); space != std::string::npos) {
            char* end = nullptr;
            const std::string first = arg.substr(0, space);
            const double s = std::strtod(first.c_str(), &end);
            if (end && !*end && s > 0 && s <= 600) {
                seconds = s;
                text = trim(arg.substr(space + 1));
            }
        }
        if (text.empty()) return std::unexpected("await takes a text to wait for");
        awaitSeconds_ = seconds;
        if (!findView(*window, text, true)) return std::unexpected("\"" + text + "\" is not on screen");
        return {};
    }
    if (verb == "absent") {
        if (findView(*window, arg, true)) return std::unexpected("\"" + arg + "\" is on screen");
        return {};
    }
    if (verb == "snap") {
        if (options_.snapshotDirectory.empty()) return std::unexpected("snap needs --snapshot DIR");
        if (arg.empty() || !VornRoot::isSafeName(arg, 64)) return std::unexpected("snap takes a plain file name");
        char name[96];
        std::snprintf(name, sizeof name, "%02d-%s.png", ++snaps_, arg.c_str());
        auto written = Snapshot::writePNG(*window, options_.snapshotDirectory + "/" + name);
        if (!written) return std::unexpected("cannot write " + std::string(name) + ": " + written.error().description());
        return {};
    }
    if (verb == "quit") {
        finished_ = true;
        Application::shared().terminate(0);
        return {};
    }
    return std::unexpected("unknown step \"" + verb + "\"");
}

}  // namespace vorn::ui
