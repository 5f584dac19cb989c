// A rectangle of the screen that draws itself and holds subviews: the base of
// every control, cell and screen of the UI toolkit. Each view owns one Qt
// widget; geometry is explicit (frames in the superview's bounds, autoresizing
// masks, layoutSubviews), not a constraint solver.
//
//   auto box = std::make_shared<View>(Rect(0, 0, 320, 200));
//   box->setBackgroundColor(Color::systemBackground());
//   auto label = std::make_shared<Label>("Hello");
//   box->addSubview(label);
//   label->setFrame(Rect(20, 20, 280, 30));
//
// Main thread only. A superview holds its subviews strongly; a subview's link
// to its superview is weak. Removing a view from its superview keeps it alive
// as long as someone else holds it.
#pragma once

#include "UI/Color.h"
#include "UI/Geometry.h"
#include "UI/TraitCollection.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QWidget;
class QKeyEvent;

namespace vorn::ui {

class GestureRecognizer;
class LayerAnimation;
class ViewController;
class Window;
class ViewWidget;
enum class EditAction;

enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    AutoresizingFlexibleLeftMargin = 1,
    AutoresizingFlexibleWidth = 2,
    AutoresizingFlexibleRightMargin = 4,
    AutoresizingFlexibleTopMargin = 8,
    AutoresizingFlexibleHeight = 16,
    AutoresizingFlexibleBottomMargin = 32,
};

enum class ContentMode { ScaleToFill = 0, ScaleAspectFit = 1, ScaleAspectFill = 2, Redraw = 3, Center = 4 };

// Accessibility traits, as bits.
namespace AccessibilityTrait {
inline constexpr std::uint64_t None = 0;
inline constexpr std::uint64_t Button = 1u << 0;
inline constexpr std::uint64_t Link = 1u << 1;
inline constexpr std::uint64_t Image = 1u << 2;
inline constexpr std::uint64_t Selected = 1u << 3;
inline constexpr std::uint64_t KeyboardKey = 1u << 5;
inline constexpr std::uint64_t StaticText = 1u << 6;
inline constexpr std::uint64_t NotEnabled = 1u << 8;
inline constexpr std::uint64_t UpdatesFrequently = 1u << 9;
inline constexpr std::uint64_t Adjustable = 1u << 12;
inline constexpr std::uint64_t Header = 1u << 16;
}  // namespace AccessibilityTrait

struct AccessibilityAction {
    std::string name;
    std::function<bool()> handler;
};

// One finger (or the mouse) on the screen. Locations are in window coordinates.
struct Touch {
    int identifier = 0;
    Point locationInWindow;
    double timestamp = 0;  // the main run loop's clock
};

class View : public std::enable_shared_from_this<View> {
public:
    explicit View(Rect frame = {});
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Hierarchy.
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    std::shared_ptr<View> superview() const { return superview_ ? superview_->weak_from_this().lock() : nullptr; }
    // The same as a plain pointer: valid also while the superview is being constructed.
    View* parentView() const { return superview_; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    bool isDescendantOf(const View* view) const;
    Window* window() const;                      // the window this view is in, or nullptr
    ViewController* viewController() const;      // the controller whose view this is
    std::shared_ptr<View> viewWithTag(int tag);
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}

    // Geometry. The frame is in the superview's coordinates; bounds.origin is
    // where this view's content starts (a scroll view's content offset).
    Rect frame() const { return frame_; }
    void setFrame(const Rect& frame);
    Rect bounds() const { return Rect(boundsOrigin_, frame_.size); }
    void setBoundsOrigin(Point origin);
    Point center() const { return frame_.center(); }
    void setCenter(Point center);
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    EdgeInsets layoutMargins() const { return layoutMargins_; }
    void setLayoutMargins(EdgeInsets margins);
    Point convertPoint(Point point, const View* to) const;  // to nullptr: window coordinates
    Rect convertRect(const Rect& rect, const View* to) const;
    Rect frameInWindow() const { return convertRect(bounds(), nullptr); }

    virtual void layoutSubviews();    // called after a size change and by layoutIfNeeded
    void setNeedsLayout();            // coalesced: lays out on the next run-loop pass
    void layoutIfNeeded();            // this view and its subviews, now
    virtual Size sizeThatFits(Size size) const;
    virtual Size intrinsicContentSize() const { return {-1, -1}; }  // -1: none
    void sizeToFit();
    float contentHuggingPriority() const { return hugging_; }
    void setContentHuggingPriority(float p) { hugging_ = p; }

    // Appearance.
    const Color& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const Color& color);
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    Color tintColor() const;         // inherited from the superview, else the system blue
    void setTintColor(std::optional<Color> color);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips);
    Color borderColor() const { return borderColor_; }
    double borderWidth() const { return borderWidth_; }
    void setBorder(double width, const Color& color);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    void setNeedsDisplay();

    // Traits: the application's, or this view's forced light or dark style.
    TraitCollection traitCollection() const;
    void setOverrideUserInterfaceStyle(std::optional<UserInterfaceStyle> style);
    virtual void traitCollectionDidChange(const TraitCollection& previous);

    // Interaction.
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled);
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }
    virtual bool handlesTouches() const { return false; }  // controls: touches stop here
    virtual void touchesBegan(const std::vector<Touch>&) {}
    virtual void touchesMoved(const std::vector<Touch>&) {}
    virtual void touchesEnded(const std::vector<Touch>&) {}
    virtual void touchesCancelled(const std::vector<Touch>&) {}
    virtual bool isControl() const { return false; }
    virtual bool scrollWheel(double /*dx*/, double /*dy*/) { return false; }  // true when it scrolled

    // Responder chain and keyboard focus.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    virtual bool keyPressed(QKeyEvent&) { return false; }  // true when handled
    virtual bool isTextInput() const { return false; }     // shows the keyboard while first responder
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
    void endEditing();  // resigns the first responder inside this view
    // The edit menu's actions (EditMenu.h) this view performs while first responder.
    virtual bool canPerformEditAction(EditAction) const { return false; }
    virtual void performEditAction(EditAction) {}

    // Accessibility: exposed on the widget for Qt's accessibility, and read by
    // the app harness's `tap NAME` and `expect TEXT`.
    bool isAccessibilityElement() const;
    void setIsAccessibilityElement(std::optional<bool> value) { isAccessibilityElement_ = value; }
    std::string accessibilityLabel() const;
    void setAccessibilityLabel(const std::string& label);
    virtual std::string accessibilityValue() const;
    void setAccessibilityValue(const std::string& value) { accessibilityValue_ = value; }
    std::string accessibilityHint() const { return accessibilityHint_; }
    void setAccessibilityHint(const std::string& hint);
    std::string accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(const std::string& identifier);
    virtual std::uint64_t accessibilityTraits() const;
    void setAccessibilityTraits(std::uint64_t traits) { accessibilityTraits_ = traits; }
    // The order of elements inside this view; empty: subviews in order.
    void setAccessibilityElements(std::vector<std::weak_ptr<View>> elements) { accessibilityElements_ = std::move(elements); }
    std::vector<std::shared_ptr<View>> accessibilityElements() const;
    void setAccessibilityCustomActions(std::vector<AccessibilityAction> actions) { accessibilityActions_ = std::move(actions); }
    const std::vector<AccessibilityAction>& accessibilityCustomActions() const { return accessibilityActions_; }
    virtual bool accessibilityActivate();  // the default action: a tap at the centre
    // The text this view shows (labels, buttons, fields); empty for others.
    virtual std::string visibleText() const { return {}; }

    // Drawing: after the background; in bounds coordinates.
    virtual void draw(QPainter& painter);

    // The Qt widget (for tests, snapshots and embedding Qt controls).
    QWidget* widget() const;
    // Where typed keys go while this view is first responder.
    virtual QWidget* keyInputWidget() const { return widget(); }

    // Used by the toolkit (animations, controllers).
    void setViewController(ViewController* controller) { controller_ = controller; }
    void applyPresentation(const Rect& frame, double alpha, const Color& background);
    void endPresentation();
    bool hasPresentation() const { return presenting_; }
    Rect presentationFrame() const { return presenting_ ? presFrame_ : frame_; }
    double presentationAlpha() const { return presenting_ ? presAlpha_ : alpha_; }
    Color presentationBackground() const { return presenting_ ? presBackground_ : backgroundColor_; }
    bool isVisibleInWindow() const;  // in a window, neither it nor an ancestor hidden or transparent

    // The transform: a translation only (no scale or rotation). It moves what
    // the view shows, not its frame.
    Point translation() const { return translation_; }
    void setTranslation(Point translation);

    // Layer animations (LayerAnimation.h) of "position.y" (the centre's y in the
    // superview) and "opacity" (alpha), by key. A second animation under a key
    // replaces the first; a removed one tells its delegate finished = false.
    void addAnimation(const std::shared_ptr<LayerAnimation>& animation, const std::string& key);
    void removeAnimation(const std::string& key);
    std::shared_ptr<LayerAnimation> animationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;
    // A key path's value as set (the model) and as shown now, with the running layer animations.
    double layerModelValue(const std::string& keyPath) const;
    double layerPresentationValue(const std::string& keyPath) const;

protected:
    // For Window: a view whose widget is a top-level window.
    struct TopLevel {};
    View(Rect frame, TopLevel);
    virtual void sizeDidChange(Size oldSize);
    void adoptChildWidget(View& child);
    void propagateTraitChange(const TraitCollection& previous);
    friend class ViewWidget;
    friend class Application;

private:
    void applyGeometry();
    void applyAlpha();
    friend class LayerAnimationEngine;
    void setLayerOffsets(double dy, double dalpha);
    void autoresizeSubviews(Size oldSize);
    void removeSubviewAt(std::size_t index);
    void notifyMovedToWindow();

    std::unique_ptr<ViewWidget> ownedWidget_;
    ViewWidget* widget_ = nullptr;
    View* superview_ = nullptr;  // cleared by the superview when it goes
    std::vector<std::shared_ptr<View>> subviews_;
    ViewController* controller_ = nullptr;
    Rect frame_;
    Point boundsOrigin_;
    unsigned autoresizingMask_ = 0;
    EdgeInsets layoutMargins_{8, 8, 8, 8};
    float hugging_ = 250;
    Color backgroundColor_;
    double alpha_ = 1;
    bool hidden_ = false;
    std::optional<Color> tint_;
    double cornerRadius_ = 0;
    bool clipsToBounds_ = false;
    Color borderColor_;
    double borderWidth_ = 0;
    int tag_ = 0;
    std::optional<UserInterfaceStyle> overrideStyle_;
    bool userInteractionEnabled_ = true;
    bool layoutPending_ = false;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    std::optional<bool> isAccessibilityElement_;
    std::string accessibilityLabel_;
    std::string accessibilityValue_;
    std::string accessibilityHint_;
    std::string accessibilityIdentifier_;
    std::optional<std::uint64_t> accessibilityTraits_;
    std::vector<std::weak_ptr<View>> accessibilityElements_;
    std::vector<AccessibilityAction> accessibilityActions_;
    bool presenting_ = false;
    Rect presFrame_;
    double presAlpha_ = 1;
    Color presBackground_;
    Point translation_;
    double layerDY_ = 0, layerDAlpha_ = 0;
    struct LayerAnimationSlot {
        std::string key;
        std::shared_ptr<LayerAnimation> animation;
    };
    std::vector<LayerAnimationSlot> layerAnimations_;
};

}  // namespace vorn::ui
