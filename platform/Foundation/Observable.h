// Key-value observation of one property: an Observable<T> holds the value and
// tells its observers when it really changes (setting an equal value notifies
// nobody).
//
//   class Device {
//   public:
//       vorn::Observable<std::string> name{"Vessa"};
//   };
//   static int kNameContext;
//   auto token = device.name.addObserver(&kNameContext, ObservingOptions::Initial | ObservingOptions::New,
//       [](const auto& change) { if (change.newValue) show(*change.newValue); });
//   device.name = "Room 4";                      // observer called: new "Room 4"
//   device.name.removeObservers(&kNameContext);  // or removeObserver(token)
//
// Options choose what a change carries: New the new value, Old the previous
// one; Initial calls the observer once at registration with the current value
// (as newValue, when New is asked for). Callbacks run synchronously on the
// setting thread; an Observable is used from one thread (normally the main
// thread). Observers may be added or removed inside a callback; a removed
// observer is not called again, not even for the change being delivered.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vorn {

enum class ObservingOptions : unsigned { None = 0, New = 1, Old = 2, Initial = 4 };

constexpr ObservingOptions operator|(ObservingOptions a, ObservingOptions b) {
    return ObservingOptions(unsigned(a) | unsigned(b));
}
constexpr bool contains(ObservingOptions set, ObservingOptions option) {
    return (unsigned(set) & unsigned(option)) != 0;
}

class ObservationToken {
public:
    ObservationToken() = default;
    explicit operator bool() const { return id_ != 0; }
    friend bool operator==(const ObservationToken&, const ObservationToken&) = default;

    // Process-wide unique, so a token never removes another property's observer.
    static ObservationToken make() {
        static std::atomic<std::uint64_t> next{1};
        ObservationToken token;
        token.id_ = next++;
        return token;
    }

private:
    std::uint64_t id_ = 0;
};

template <class T>
class Observable {
public:
    struct Change {
        std::optional<T> oldValue;  // with Old (never on the initial call)
        std::optional<T> newValue;  // with New
        bool isInitial = false;
    };
    using Callback = std::function<void(const Change&)>;

    Observable() = default;
    explicit Observable(T value) : value_(std::move(value)) {}
    // Observers belong to one property instance: a copy would not know them.
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& get() const { return value_; }
    const T& operator*() const { return value_; }
    const T* operator->() const { return &value_; }

    // Returns whether the value changed (and observers were told).
    bool set(T value) {
        if (value_ == value) return false;
        T old = std::exchange(value_, std::move(value));
        auto entries = observers_;  // callbacks may add or remove observers
        for (const auto& e : entries) {
            if (e->removed) continue;
            Change change;
            if (contains(e->options, ObservingOptions::Old)) change.oldValue = old;
            if (contains(e->options, ObservingOptions::New)) change.newValue = value_;
            e->callback(change);
        }
        return true;
    }
    Observable& operator=(T value) {
        set(std::move(value));
        return *this;
    }

    ObservationToken addObserver(const void* context, ObservingOptions options, Callback callback) {
        if (!callback) return {};
        auto entry = std::make_shared<Entry>(Entry{ObservationToken::make(), context, options, std::move(callback)});
        observers_.push_back(entry);
        if (contains(options, ObservingOptions::Initial)) {
            Change change;
            change.isInitial = true;
            if (contains(options, ObservingOptions::New)) change.newValue = value_;
            entry->callback(change);
        }
        return entry->token;
    }

    void removeObserver(ObservationToken token) {
        removeIf([&](const Entry& e) { return e.token == token; });
    }
    // Every observer registered with this context.
    void removeObservers(const void* context) {
        removeIf([&](const Entry& e) { return e.context == context; });
    }
    std::size_t observerCount() const { return observers_.size(); }

private:
    struct Entry {
        ObservationToken token;
        const void* context;
        ObservingOptions options;
        Callback callback;
        bool removed = false;
    };

    template <class Pred>
    void removeIf(Pred pred) {
        std::erase_if(observers_, [&](const std::shared_ptr<Entry>& e) {
            if (!pred(*e)) return false;
            e->removed = true;
            return true;
        });
    }

    T value_{};
    std::vector<std::shared_ptr<Entry>> observers_;
};

}  // namespace vorn
