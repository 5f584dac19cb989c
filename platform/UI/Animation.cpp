#include "UI/Animation.h"

#include "Foundation/RunLoop.h"
#include "UI/View.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vorn::ui {

namespace {

struct State {
    Rect frame;
    double alpha = 1;
    Color background;
};

struct Track {
    std::uint64_t group = 0;
    std::uint64_t sequence = 0;
    std::weak_ptr<View> view;
    State from, to;
    double start = 0, duration = 0;
    unsigned curve = 0;
};

struct Group {
    Animator::Completion completion;
    std::size_t tracks = 0;
    bool cut = false;
    TimerHandle end;
};

struct Recording {
    std::uint64_t group = 0;
    std::uint64_t sequence = 0;
    double start = 0, duration = 0;
    unsigned curve = 0;
    std::vector<std::pair<View*, State>> touched;  // the model state before the first change
};

struct KeyframeScope {
    double start = 0, duration = 0;
    std::uint64_t sequence = 0;
};

struct Engine {
    bool enabled = true;
    bool atOnce = false;
    std::uint64_t nextId = 1;
    Recording* recording = nullptr;
    KeyframeScope* keyframes = nullptr;
    std::map<std::uint64_t, Group> groups;
    std::unordered_map<const View*, std::vector<Track>> tracks;
    TimerHandle ticker;
};

Engine& engine() {
    static Engine e;
    return e;
}

State modelState(const View& v) { return {v.frame(), v.alpha(), v.backgroundColor()}; }
State presentationState(const View& v) { return {v.presentationFrame(), v.presentationAlpha(), v.presentationBackground()}; }

double ease(unsigned curve, double t) {
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
    case AnimationCurveLinear: return t;
    case AnimationCurveEaseIn: return t * t;
    case AnimationCurveEaseOut: return 1 - (1 - t) * (1 - t);
    default: return t * t * (3 - 2 * t);
    }
}

double mix(double a, double b, double t) { return a + (b - a) * t; }

Color mixColor(const Color& a, const Color& b, double t) {
    RGBA la = a.resolved(UserInterfaceStyle::Light), lb = b.resolved(UserInterfaceStyle::Light);
    RGBA da = a.resolved(UserInterfaceStyle::Dark), db = b.resolved(UserInterfaceStyle::Dark);
    auto m = [t](RGBA x, RGBA y) { return RGBA{mix(x.r, y.r, t), mix(x.g, y.g, t), mix(x.b, y.b, t), mix(x.a, y.a, t)}; };
    return Color(m(la, lb), m(da, db));
}

void finishGroup(std::uint64_t id, bool jump);

void tick() {
    auto& e = engine();
    double now = RunLoop::main().now();
    std::vector<std::shared_ptr<View>> views;
    for (auto& [key, list] : e.tracks) {
        if (list.empty()) continue;
        auto view = list.front().view.lock();
        if (!view) continue;
        // The latest track that has started gives the presentation; before any
        // started, the first one's starting state shows.
        const Track* current = &list.front();
        for (const Track& t : list)
            if (t.start <= now) current = &t;
        double p = current->duration > 0 ? (now - current->start) / current->duration : 1.0;
        if (now < current->start) p = 0;
        double k = ease(current->curve, p);
        const State& a = current->from;
        const State& b = current->to;
        Rect f(mix(a.frame.x(), b.frame.x(), k), mix(a.frame.y(), b.frame.y(), k), mix(a.frame.width(), b.frame.width(), k),
               mix(a.frame.height(), b.frame.height(), k));
        view->applyPresentation(f, mix(a.alpha, b.alpha, k), mixColor(a.background, b.background, k));
    }
    if (e.groups.empty()) e.ticker.cancel();
}

void ensureTicker() {
    auto& e = engine();
    if (!e.ticker.isValid()) e.ticker = RunLoop::main().every(1.0 / 60.0, tick);
}

// Removes the tracks of `group`; a view left with none shows its model values again.
void dropTracks(std::uint64_t group) {
    auto& e = engine();
    for (auto it = e.tracks.begin(); it != e.tracks.end();) {
        auto& list = it->second;
        std::shared_ptr<View> view = list.empty() ? nullptr : list.front().view.lock();
        list.erase(std::remove_if(list.begin(), list.end(), [&](const Track& t) { return t.group == group; }), list.end());
        if (list.empty()) {
            if (view) view->endPresentation();
            it = e.tracks.erase(it);
        } else {
            ++it;
        }
    }
}

void finishGroup(std::uint64_t id, bool) {
    auto& e = engine();
    auto it = e.groups.find(id);
    if (it == e.groups.end()) return;
    Group group = std::move(it->second);
    e.groups.erase(it);
    group.end.cancel();
    dropTracks(id);
    if (!e.tracks.empty()) tick();
    if (e.groups.empty()) e.ticker.cancel();
    if (group.completion) group.completion(!group.cut);
}

// A plain change (or a new animation) of a view takes over from the tracks
// that move it now, except tracks of the same keyframe sequence.
void cutTracks(const View& view, std::uint64_t keepSequence) {
    auto& e = engine();
    auto it = e.tracks.find(&view);
    if (it == e.tracks.end()) return;
    auto& list = it->second;
    std::vector<std::uint64_t> cutGroups;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Track& t) {
                                  if (keepSequence && t.sequence == keepSequence) return false;
                                  cutGroups.push_back(t.group);
                                  return true;
                              }),
               list.end());
    if (list.empty()) e.tracks.erase(it);
    for (auto g : cutGroups) {
        auto git = e.groups.find(g);
        if (git == e.groups.end()) continue;
        if (--git->second.tracks == 0) git->second.cut = true;
    }
}

void postCompletion(Animator::Completion completion) {
    if (completion) RunLoop::main().post([completion = std::move(completion)] { completion(true); });
}

std::uint64_t record(double start, double duration, unsigned curve, std::uint64_t sequence,
                     const std::function<void()>& animations) {
    auto& e = engine();
    Recording rec;
    rec.group = e.nextId++;
    rec.sequence = sequence;
    rec.start = start;
    rec.duration = duration;
    rec.curve = curve;
    Recording* outer = e.recording;
    e.recording = &rec;
    animations();
    e.recording = outer;
    Group group;
    for (auto& [raw, from] : rec.touched) {
        auto view = raw->weak_from_this().lock();
        if (!view) continue;
        State to = modelState(*view);
        if (to.frame == from.frame && to.alpha == from.alpha && to.background == from.background) continue;
        Track t{rec.group, sequence, view, from, to, start, duration, curve};
        auto& list = e.tracks[raw];
        list.push_back(t);
        std::stable_sort(list.begin(), list.end(), [](const Track& a, const Track& b) { return a.start < b.start; });
        ++group.tracks;
    }
    e.groups.emplace(rec.group, std::move(group));
    return rec.group;
}

}  // namespace

void Animator::willChange(View& view) {
    auto& e = engine();
    if (!e.recording) {
        if (isAnimating(view)) {
            cutTracks(view, 0);
            view.endPresentation();
        }
        return;
    }
    for (auto& [v, s] : e.recording->touched)
        if (v == &view) return;
    State from = modelState(view);
    auto it = e.tracks.find(&view);
    if (it != e.tracks.end() && !it->second.empty()) {
        bool sameSequence = e.recording->sequence && it->second.front().sequence == e.recording->sequence;
        // An unrelated running animation: start from what is on screen now.
        if (!sameSequence) {
            from = presentationState(view);
            cutTracks(view, 0);
        }
    }
    e.recording->touched.emplace_back(&view, from);
}

bool Animator::isAnimating(const View& view) {
    auto& e = engine();
    auto it = e.tracks.find(&view);
    return it != e.tracks.end() && !it->second.empty();
}

void Animator::viewWillBeDestroyed(View& view) {
    auto& e = engine();
    if (e.recording) {
        auto& touched = e.recording->touched;
        touched.erase(std::remove_if(touched.begin(), touched.end(), [&](auto& p) { return p.first == &view; }), touched.end());
    }
    if (isAnimating(view)) cutTracks(view, 0);
}

namespace {
double gSpeed = 1;
}  // namespace

double Animator::speed() { return gSpeed; }
void Animator::setSpeed(double speed) { gSpeed = speed > 0 ? speed : 1; }

void Animator::animate(double duration, const std::function<void()>& animations, Completion completion, double delay,
                       unsigned options) {
    duration /= gSpeed;
    delay /= gSpeed;
    auto& e = engine();
    if (!e.enabled || e.atOnce || (duration <= 0 && delay <= 0)) {
        performWithoutAnimation(animations);
        postCompletion(std::move(completion));
        return;
    }
    double now = RunLoop::main().now();
    unsigned curve = options & (3u << 16);
    std::uint64_t id = record(now + delay, duration, curve, 0, animations);
    auto& group = e.groups[id];
    group.completion = std::move(completion);
    group.end = RunLoop::main().after(delay + duration, [id] { finishGroup(id, false); });
    ensureTicker();
    tick();
}

void Animator::animateKeyframes(double duration, const std::function<void()>& animations, Completion completion, double delay) {
    duration /= gSpeed;
    delay /= gSpeed;
    auto& e = engine();
    if (!e.enabled || e.atOnce || duration <= 0) {
        KeyframeScope scope{0, 0, 0};
        KeyframeScope* outer = e.keyframes;
        e.keyframes = &scope;
        bool wasEnabled = e.enabled;
        e.enabled = false;
        animations();
        e.enabled = wasEnabled;
        e.keyframes = outer;
        postCompletion(std::move(completion));
        return;
    }
    double now = RunLoop::main().now();
    KeyframeScope scope{now + delay, duration, e.nextId++};
    KeyframeScope* outer = e.keyframes;
    e.keyframes = &scope;
    animations();
    e.keyframes = outer;
    // The whole: an empty group that ends after the full duration.
    std::uint64_t id = e.nextId++;
    Group whole;
    whole.completion = std::move(completion);
    whole.tracks = 1;
    whole.end = RunLoop::main().after(delay + duration, [id] { finishGroup(id, false); });
    e.groups.emplace(id, std::move(whole));
    ensureTicker();
    tick();
}

void Animator::addKeyframe(double relativeStart, double relativeDuration, const std::function<void()>& animations) {
    auto& e = engine();
    if (!e.keyframes || e.keyframes->sequence == 0) {
        performWithoutAnimation(animations);
        return;
    }
    KeyframeScope& k = *e.keyframes;
    double start = k.start + std::clamp(relativeStart, 0.0, 1.0) * k.duration;
    double duration = std::clamp(relativeDuration, 0.0, 1.0) * k.duration;
    std::uint64_t id = record(start, duration, AnimationCurveLinear, k.sequence, animations);
    double now = RunLoop::main().now();
    e.groups[id].end = RunLoop::main().after(start - now + duration, [id] { finishGroup(id, false); });
}

void Animator::performWithoutAnimation(const std::function<void()>& changes) {
    auto& e = engine();
    Recording* outer = e.recording;
    e.recording = nullptr;
    changes();
    e.recording = outer;
}

void Animator::setAnimationsEnabled(bool enabled) { engine().enabled = enabled; }
bool Animator::areAnimationsEnabled() { return engine().enabled; }

void Animator::setFinishesAtOnceForTesting(bool atOnce) {
    engine().atOnce = atOnce;
    if (atOnce) finishAll();
}
bool Animator::finishesAtOnceForTesting() { return engine().atOnce; }

void Animator::finishAll() {
    auto& e = engine();
    while (!e.groups.empty()) finishGroup(e.groups.begin()->first, true);
}

std::size_t Animator::runningAnimationCount() { return engine().groups.size(); }

}  // namespace vorn::ui
