// Watches the image data of a few contact records for a row or a cell,
// until other records are given or the watcher is destroyed.
//
//   observation_.observe({contact}, [weak] { if (auto cell = weak.lock()) cell->updateImage(); });
//
// The records are shared by many views: the watcher holds them weakly, and
// the action should hold its view weakly too. Main thread only.
#pragma once

#include "Contacts/Contact.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class DVYContactImageObservation {
public:
    DVYContactImageObservation() = default;
    ~DVYContactImageObservation() { stop(); }
    DVYContactImageObservation(const DVYContactImageObservation&) = delete;
    DVYContactImageObservation& operator=(const DVYContactImageObservation&) = delete;

    // Stops watching the previous records, then watches these.
    void observe(const std::vector<std::shared_ptr<vorn::contacts::Contact>>& contacts, const std::function<void()>& changed) {
        stop();
        for (const auto& contact : contacts)
            if (contact) tokens_.emplace_back(contact, contact->addImageDataObserver(changed));
    }
    void stop() {
        for (auto& [contact, token] : tokens_)
            if (auto live = contact.lock()) live->removeImageDataObserver(token);
        tokens_.clear();
    }
    std::size_t count() const { return tokens_.size(); }

private:
    std::vector<std::pair<std::weak_ptr<vorn::contacts::Contact>, std::uint64_t>> tokens_;
};
