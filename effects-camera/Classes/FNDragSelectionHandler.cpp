#include "FNDragSelectionHandler.h"

#include "FNShelfTile.h"

#include "UI/HitTest.h"

#include <algorithm>

using namespace vorn::ui;

FNDragSelectionHandler::FNDragSelectionHandler(std::weak_ptr<FNDragSelectionController> controller,
                                               const std::shared_ptr<View>& view)
    : controller_(std::move(controller)), view_(view) {
    recognizer_ = std::make_shared<LongPressGestureRecognizer>([this](GestureRecognizer& g) { dragSelect(g); });
    recognizer_->minimumPressDuration = kMinimumPressDuration;
    if (view) view->addGestureRecognizer(recognizer_);
}

FNDragSelectionHandler::~FNDragSelectionHandler() {
    if (auto view = view_.lock()) view->removeGestureRecognizer(recognizer_.get());
}

void FNDragSelectionHandler::dragSelect(GestureRecognizer& gesture) {
    std::shared_ptr<View> hit;
    if (auto view = view_.lock()) hit = hitTest(*view, gesture.locationInView(view.get()));
    dragSelectAt(gesture.state(), hit, &gesture);
}

void FNDragSelectionHandler::dragSelectAt(GestureState state, const std::shared_ptr<View>& hit, GestureRecognizer* gesture) {
    auto controller = controller_.lock();
    if (!controller) return;
    if (state == GestureState::Ended || state == GestureState::Cancelled) {
        recognizer_->setEnabled(true);
        controller->stopAutoscrolling();
        originalSelection_.clear();
        state_ = State::None;
        return;
    }
    if (state == GestureState::Began)
        state_ = State::None;
    else if (state != GestureState::Changed)
        return;
    // The tile itself or one of its subviews.
    std::shared_ptr<FNShelfTile> tile;
    for (auto v = hit; v && !tile; v = v->superview()) tile = std::dynamic_pointer_cast<FNShelfTile>(v);
    if (tile) {
        const auto& tiles = controller->tiles();
        auto at = std::find(tiles.begin(), tiles.end(), tile);
        if (at != tiles.end()) {
            if (state_ == State::None) {
                state_ = tile->isSelected() ? State::Deselecting : State::Selecting;
                originalSelection_ = controller->selectedTiles();
                firstIndex_ = std::size_t(at - tiles.begin());
                marqueeLocation_ = firstIndex_;
                marqueeLength_ = 0;
            }
            apply(std::size_t(at - tiles.begin()));
        }
    }
    if (gesture) controller->autoscrollGesture(*gesture);
}

void FNDragSelectionHandler::apply(std::size_t current) {
    auto controller = controller_.lock();
    const auto tiles = controller->tiles();  // selecting may not change it, but a copy keeps the walk safe
    std::size_t location = std::min(firstIndex_, current);
    std::size_t length = (firstIndex_ > current ? firstIndex_ - current : current - firstIndex_) + 1;
    std::size_t from = std::min(marqueeLocation_, location);
    std::size_t to = std::max(marqueeLocation_ + marqueeLength_, location + length);  // one past the end
    for (std::size_t i = from; i < to && i < tiles.size(); ++i) {
        auto& tile = tiles[i];
        bool inside = i >= location && i < location + length;
        bool select;
        if (inside)
            select = state_ == State::Selecting;
        else
            select = std::find(originalSelection_.begin(), originalSelection_.end(), tile) != originalSelection_.end();
        if (select)
            controller->selectTile(*tile);
        else
            controller->deselectTile(*tile);
    }
    marqueeLocation_ = location;
    marqueeLength_ = length;
}

void FNDragSelectionHandler::tilesWereRemoved(const std::vector<std::shared_ptr<FNShelfTile>>& removed) {
    auto controller = controller_.lock();
    if (!controller) return;
    std::size_t count = controller->tiles().size();
    if (count == 0) {
        recognizer_->setEnabled(false);
        return;
    }
    std::erase_if(originalSelection_, [&](const std::shared_ptr<FNShelfTile>& t) {
        return std::find(removed.begin(), removed.end(), t) != removed.end();
    });
    firstIndex_ = std::min(firstIndex_, count - 1);
    if (marqueeLocation_ >= count) {
        marqueeLocation_ = count - 1;
        marqueeLength_ = 0;
    }
    marqueeLength_ = std::min(marqueeLength_, count - marqueeLocation_);
}
