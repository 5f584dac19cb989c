// A long-press drag along the shelf that selects (or, begun on a selected
// tile, deselects) the run of tiles between where it began and where the
// finger is; tiles the run leaves go back to their state before the drag.
// It drives the controller's autoscrolling while it runs.
//
//   handler = std::make_shared<FNDragSelectionHandler>(controller, shelf);   // adds its recognizer
//
// Main thread only. The controller's tile array may shrink under a running
// drag (tilesWereRemoved); every index is checked against it.
#pragma once

#include "UI/GestureRecognizer.h"
#include "UI/View.h"

#include <memory>
#include <vector>

class FNShelfTile;

// What the handler needs of the main controller.
class FNDragSelectionController {
public:
    virtual ~FNDragSelectionController() = default;
    virtual const std::vector<std::shared_ptr<FNShelfTile>>& tiles() const = 0;
    virtual std::vector<std::shared_ptr<FNShelfTile>> selectedTiles() const = 0;
    virtual void selectTile(FNShelfTile& tile) = 0;
    virtual void deselectTile(FNShelfTile& tile) = 0;
    virtual void autoscrollGesture(vorn::ui::GestureRecognizer& gesture) = 0;
    virtual void stopAutoscrolling() = 0;
};

class FNDragSelectionHandler {
public:
    enum class State { None = 0, Deselecting = 1, Selecting = 2 };
    static constexpr double kMinimumPressDuration = 0.2;

    FNDragSelectionHandler(std::weak_ptr<FNDragSelectionController> controller, const std::shared_ptr<vorn::ui::View>& view);
    ~FNDragSelectionHandler();

    void dragSelect(vorn::ui::GestureRecognizer& gesture);
    void tilesWereRemoved(const std::vector<std::shared_ptr<FNShelfTile>>& removed);
    // One step of a drag, as the recognizer reports it (tests and the recognizer alike).
    void dragSelectAt(vorn::ui::GestureState state, const std::shared_ptr<vorn::ui::View>& hit,
                      vorn::ui::GestureRecognizer* gesture);

    const std::shared_ptr<vorn::ui::LongPressGestureRecognizer>& gestureRecognizer() const { return recognizer_; }
    State state() const { return state_; }
    std::size_t firstIndex() const { return firstIndex_; }
    std::pair<std::size_t, std::size_t> marqueeRange() const { return {marqueeLocation_, marqueeLength_}; }

private:
    void apply(std::size_t current);

    std::weak_ptr<FNDragSelectionController> controller_;
    std::weak_ptr<vorn::ui::View> view_;
    std::shared_ptr<vorn::ui::LongPressGestureRecognizer> recognizer_;
    std::vector<std::shared_ptr<FNShelfTile>> originalSelection_;
    std::size_t firstIndex_ = 0;
    std::size_t marqueeLocation_ = 0, marqueeLength_ = 0;
    State state_ = State::None;
};
