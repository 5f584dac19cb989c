// Keeps a sorted view of a bound collection and tells its delegate, change by
// change, how the sorted view moves: for UI lists that animate their updates.
//
//   auto controller = std::make_shared<QNDCollectionController<std::shared_ptr<LYUser>>>();
//   controller->setDelegate(weak_from_this());
//   controller->setSortDescriptors({[](const auto& a, const auto& b) { return a->name().compare(b->name()); }});
//   controller->bindContent(std::shared_ptr<vorn::Observable<Users>>(model, &model->students));  // owner-aliased
//   controller->arrangedObjectAtIndex(row);
//
// One content change reaches the delegate as controllerWillChangeContent, one
// controllerWillChangeObject per changed object (type 1 insert at newIndex,
// 2 delete at index, 3 move from index to newIndex; indexes of deletes and
// moves count in the old arrangement, of inserts and move targets in the new
// one), then controllerDidChangeContent, after which arrangedObjects() is the
// new arrangement. Objects are told apart with ==. An object that only shifts
// because others came or went is not reported as moved. Sorting is stable:
// comparators are tried in order (negative, zero, positive like strcmp), and
// objects they find equal keep their order in the content. Binding reports the
// bound content as inserts. The controller holds the content weakly. Main thread only.
#pragma once

#include "Foundation/Observable.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

enum QNDCollectionChangeType : unsigned {
    QNDCollectionChangeInsert = 1,
    QNDCollectionChangeDelete = 2,
    QNDCollectionChangeMove = 3,
};

inline constexpr std::size_t QNDNotFound = std::numeric_limits<std::size_t>::max();

template <class T>
class QNDCollectionController : public std::enable_shared_from_this<QNDCollectionController<T>> {
public:
    using Content = std::vector<T>;
    using Comparator = std::function<int(const T&, const T&)>;

    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void controllerWillChangeContent(QNDCollectionController&) {}
        virtual void controllerWillChangeObject(QNDCollectionController&, const T& /*object*/, std::size_t /*index*/,
                                                QNDCollectionChangeType, std::size_t /*newIndex*/) {}
        virtual void controllerDidChangeContent(QNDCollectionController&) {}
    };

    ~QNDCollectionController() { unbindContent(); }

    void setDelegate(std::weak_ptr<Delegate> delegate) { delegate_ = std::move(delegate); }

    void bindContent(std::shared_ptr<vorn::Observable<Content>> content) {
        unbindContent();
        if (!content) return;
        content_ = content;
        std::weak_ptr<QNDCollectionController> weak = this->weak_from_this();
        token_ = content->addObserver(this, vorn::ObservingOptions::Initial | vorn::ObservingOptions::New,
                                      [weak](const typename vorn::Observable<Content>::Change& change) {
                                          auto self = weak.lock();
                                          if (self && change.newValue) self->rearrange(*change.newValue);
                                      });
    }

    // Stops following the content; the arrangement stays as it is.
    void unbindContent() {
        if (auto content = content_.lock()) content->removeObserver(token_);
        content_.reset();
        token_ = {};
    }

    void setSortDescriptors(std::vector<Comparator> comparators) {
        comparators_ = std::move(comparators);
        rearrange(unsorted_);
    }

    const Content& arrangedObjects() const { return arranged_; }
    std::size_t numberOfArrangedObjects() const { return arranged_.size(); }
    const T& arrangedObjectAtIndex(std::size_t index) const { return arranged_.at(index); }

private:
    static std::size_t indexOf(const Content& c, const T& object) {
        auto it = std::find(c.begin(), c.end(), object);
        return it == c.end() ? QNDNotFound : std::size_t(it - c.begin());
    }

    void rearrange(const Content& content) {
        unsorted_ = content;
        // Stable: full ties fall back to the position in the content.
        std::vector<std::size_t> order(content.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            for (const auto& compare : comparators_) {
                int r = compare(content[a], content[b]);
                if (r != 0) return r < 0;
            }
            return a < b;
        });
        Content next;
        next.reserve(order.size());
        for (std::size_t i : order) next.push_back(content[i]);
        if (next == arranged_) return;

        struct Change {
            T object;
            std::size_t index;
            QNDCollectionChangeType type;
            std::size_t newIndex;
        };
        std::vector<Change> changes;
        for (std::size_t i = 0; i < arranged_.size(); ++i)
            if (indexOf(next, arranged_[i]) == QNDNotFound) changes.push_back({arranged_[i], i, QNDCollectionChangeDelete, QNDNotFound});

        // Objects kept in both, in their new order, with their old indexes; the
        // longest run that is already in order stays, the others moved.
        std::vector<std::size_t> newIndexes, oldIndexes;
        for (std::size_t j = 0; j < next.size(); ++j) {
            std::size_t old = indexOf(arranged_, next[j]);
            if (old == QNDNotFound) continue;
            newIndexes.push_back(j);
            oldIndexes.push_back(old);
        }
        std::vector<bool> stays = longestIncreasing(oldIndexes);
        for (std::size_t k = 0; k < oldIndexes.size(); ++k)
            if (!stays[k]) changes.push_back({next[newIndexes[k]], oldIndexes[k], QNDCollectionChangeMove, newIndexes[k]});
        for (std::size_t j = 0; j < next.size(); ++j)
            if (indexOf(arranged_, next[j]) == QNDNotFound) changes.push_back({next[j], QNDNotFound, QNDCollectionChangeInsert, j});

        auto delegate = delegate_.lock();
        if (delegate) delegate->controllerWillChangeContent(*this);
        if (delegate)
            for (const auto& c : changes) delegate->controllerWillChangeObject(*this, c.object, c.index, c.type, c.newIndex);
        arranged_ = std::move(next);
        if (delegate) delegate->controllerDidChangeContent(*this);
    }

    // Marks the members of one longest strictly increasing subsequence.
    static std::vector<bool> longestIncreasing(const std::vector<std::size_t>& values) {
        const std::size_t n = values.size();
        std::vector<std::size_t> tails, tailIndex, previous(n, QNDNotFound);
        for (std::size_t i = 0; i < n; ++i) {
            auto it = std::lower_bound(tails.begin(), tails.end(), values[i]);
            std::size_t position = std::size_t(it - tails.begin());
            if (it == tails.end()) {
                tails.push_back(values[i]);
                tailIndex.push_back(i);
            } else {
                *it = values[i];
                tailIndex[position] = i;
            }
            previous[i] = position > 0 ? tailIndex[position - 1] : QNDNotFound;
        }
        std::vector<bool> member(n, false);
        for (std::size_t i = tailIndex.empty() ? QNDNotFound : tailIndex.back(); i != QNDNotFound; i = previous[i])
            member[i] = true;
        return member;
    }

    std::weak_ptr<Delegate> delegate_;
    std::weak_ptr<vorn::Observable<Content>> content_;
    vorn::ObservationToken token_;
    std::vector<Comparator> comparators_;
    Content unsorted_;
    Content arranged_;
};
