#include "UI/View.h"

#include "Foundation/RunLoop.h"
#include "UI/Animation.h"
#include "UI/Application.h"
#include "UI/GestureRecognizer.h"
#include "UI/Keyboard.h"
#include "UI/LayerAnimation.h"
#include "UI/TextInput.h"
#include "UI/ViewController.h"
#include "UI/ViewWidget.h"
#include "UI/Window.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vorn::ui {

// --- ViewWidget ---

ViewWidget::ViewWidget(View* view, QWidget* parent) : QWidget(parent), view_(view) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

ViewWidget::~ViewWidget() = default;

void ViewWidget::paintEvent(QPaintEvent*) {
    if (!view_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    TraitCollection traits = view_->traitCollection();
    Color background = view_->presentationBackground();
    QRectF rect(0, 0, width(), height());
    double radius = view_->cornerRadius();
    if (!background.isClear()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(background.toQColor(traits));
        if (radius > 0) painter.drawRoundedRect(rect, radius, radius);
        else painter.fillRect(rect, background.toQColor(traits));
    }
    if (radius > 0 && view_->clipsToBounds()) {
        QPainterPath clip;
        clip.addRoundedRect(rect, radius, radius);
        painter.setClipPath(clip);
    }
    painter.translate(-view_->bounds().origin.x, -view_->bounds().origin.y);
    view_->draw(painter);
    painter.resetTransform();
    if (view_->borderWidth() > 0) {
        double w = view_->borderWidth();
        QPen pen(view_->borderColor().toQColor(traits), w);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        QRectF inner = rect.adjusted(w / 2, w / 2, -w / 2, -w / 2);
        if (radius > 0) painter.drawRoundedRect(inner, radius, radius);
        else painter.drawRect(inner);
    }
}

std::vector<Touch> ViewWidget::touchesFrom(QEvent* event) const {
    std::vector<Touch> touches;
    double now = RunLoop::main().now();
    QWidget* top = window();
    if (auto* mouse = dynamic_cast<QMouseEvent*>(event)) {
        QPointF p = mapTo(top, mouse->position().toPoint());
        touches.push_back(Touch{0, Point{p.x(), p.y()}, now});
    } else if (auto* touch = dynamic_cast<QTouchEvent*>(event)) {
        for (const auto& point : touch->points()) {
            QPointF p = mapTo(top, point.position().toPoint());
            touches.push_back(Touch{point.id() + 1, Point{p.x(), p.y()}, now});
        }
    }
    return touches;
}

// The receivers of a touch sequence are fixed when it begins: the touched
// view when it handles touches, and the recognizers of it and of its
// superviews (above a control only those that scroll).
bool ViewWidget::begin(const std::vector<Touch>& touches) {
    if (!view_) return false;
    tracking_.clear();
    viewTracks_ = false;
    for (View* v = view_; v; v = v->parentView())
        if (!v->isUserInteractionEnabled() || v->isHidden()) return false;
    bool insideControl = false;
    for (View* v = view_; v; v = v->parentView()) {
        for (auto& recognizer : v->gestureRecognizers())
            if (recognizer->isEnabled() && (!insideControl || recognizer->receivesTouchesAboveControls()))
                tracking_.push_back(recognizer);
        if (v->isControl() || v->handlesTouches()) insideControl = true;
    }
    viewTracks_ = view_->handlesTouches();
    if (!viewTracks_ && tracking_.empty()) return false;
    active_ = true;
    deliver(Phase::Began, touches);
    return true;
}

void ViewWidget::deliver(Phase phase, const std::vector<Touch>& touches) {
    auto keepView = view_ ? view_->shared_from_this() : nullptr;
    bool cancelView = false;
    auto receivers = tracking_;
    for (auto& weak : receivers) {
        auto recognizer = weak.lock();
        if (!recognizer) continue;
        switch (phase) {
        case Phase::Began: recognizer->handleTouchesBegan(touches); break;
        case Phase::Moved: recognizer->handleTouchesMoved(touches); break;
        case Phase::Ended: recognizer->handleTouchesEnded(touches); break;
        case Phase::Cancelled: recognizer->handleTouchesCancelled(touches); break;
        }
        GestureState s = recognizer->state();
        if (recognizer->cancelsTouchesInView() &&
            (s == GestureState::Began || s == GestureState::Changed || s == GestureState::Ended))
            cancelView = true;
    }
    if (!view_ || !viewTracks_) return;
    if (cancelView && phase != Phase::Began) {
        viewTracks_ = false;
        view_->touchesCancelled(touches);
        return;
    }
    switch (phase) {
    case Phase::Began: view_->touchesBegan(touches); break;
    case Phase::Moved: view_->touchesMoved(touches); break;
    case Phase::Ended: view_->touchesEnded(touches); break;
    case Phase::Cancelled: view_->touchesCancelled(touches); break;
    }
}

void ViewWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !begin(touchesFrom(event))) {
        event->ignore();
        return;
    }
    event->accept();
}

void ViewWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!active_ || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    deliver(Phase::Moved, touchesFrom(event));
}

void ViewWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!active_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    active_ = false;
    deliver(Phase::Ended, touchesFrom(event));
    tracking_.clear();
}

void ViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt reports a second click as a double click; to us it is another touch.
    mousePressEvent(event);
}

void ViewWidget::wheelEvent(QWheelEvent* event) {
    QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 3 : event->pixelDelta();
    for (View* v = view_; v; v = v->parentView())
        if (v->scrollWheel(delta.x(), delta.y())) {
            event->accept();
            return;
        }
    event->ignore();
}

bool ViewWidget::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::TouchBegin:
        if (!begin(touchesFrom(event))) return false;
        event->accept();
        return true;
    case QEvent::TouchUpdate: {
        auto* touch = static_cast<QTouchEvent*>(event);
        std::vector<Touch> began, moved, ended;
        auto all = touchesFrom(event);
        for (std::size_t i = 0; i < std::size_t(touch->points().size()) && i < all.size(); ++i) {
            switch (touch->points()[qsizetype(i)].state()) {
            case QEventPoint::Pressed: began.push_back(all[i]); break;
            case QEventPoint::Released: ended.push_back(all[i]); break;
            default: moved.push_back(all[i]); break;
            }
        }
        if (!began.empty()) deliver(Phase::Began, began);
        if (!moved.empty()) deliver(Phase::Moved, moved);
        if (!ended.empty()) deliver(Phase::Ended, ended);
        return true;
    }
    case QEvent::TouchEnd:
        active_ = false;
        deliver(Phase::Ended, touchesFrom(event));
        tracking_.clear();
        return true;
    case QEvent::TouchCancel:
        active_ = false;
        deliver(Phase::Cancelled, touchesFrom(event));
        tracking_.clear();
        return true;
    default: return QWidget::event(event);
    }
}

void ViewWidget::keyPressEvent(QKeyEvent* event) {
    if (view_ && view_->keyPressed(*event)) return;
    if (auto* input = dynamic_cast<KeyInput*>(view_)) {
        // A view that takes keys without a text field: the keys become its edits.
        auto keep = view_->shared_from_this();
        switch (event->key()) {
        case Qt::Key_Backspace: input->deleteBackward(); return;
        case Qt::Key_Return:
        case Qt::Key_Enter: input->insertText("\n"); return;
        default:
            if (!event->text().isEmpty() && event->text()[0].isPrint()) {
                input->insertText(event->text().toStdString());
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

void ViewWidget::focusOutEvent(QFocusEvent* event) { QWidget::focusOutEvent(event); }

void ViewWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A top-level window resized by the window system: the window view follows.
    if (view_ && !parentWidget() && !view_->hasPresentation()) {
        Rect f = view_->frame();
        if (int(std::lround(f.width())) != width() || int(std::lround(f.height())) != height())
            view_->setFrame(Rect(f.x(), f.y(), width(), height()));
    }
}

void ViewWidget::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (view_ && !parentWidget()) Application::shared().windowWasClosed();
}

// --- View ---

View::View(Rect frame) : ownedWidget_(std::make_unique<ViewWidget>(this)), frame_(frame) {
    widget_ = ownedWidget_.get();
    widget_->setGeometry(frame.toQRect());
}

View::View(Rect frame, TopLevel) : ownedWidget_(std::make_unique<ViewWidget>(this)), frame_(frame) {
    widget_ = ownedWidget_.get();
    widget_->resize(frame.toQRect().size());
}

View::~View() {
    Animator::viewWillBeDestroyed(*this);
    LayerAnimationEngine::viewWillBeDestroyed(*this);
    if (Application::hasShared() && Application::shared().firstResponder() == this) {
        // What this view was is gone by now (no virtual calls): the keyboard goes with it.
        Application::shared().setFirstResponder(nullptr);
        Keyboard::shared().hide();
    }
    for (auto& recognizer : recognizers_) recognizer->attach(nullptr);  // one held elsewhere outlives its view
    // Subviews held elsewhere keep their widgets: take them out of ours first.
    for (auto& sub : subviews_) {
        sub->superview_ = nullptr;
        if (sub->widget_) sub->widget_->setParent(nullptr);
    }
    widget_->detachView();
}

QWidget* View::widget() const { return widget_; }

void View::adoptChildWidget(View& child) {
    child.widget_->setParent(widget_);
    child.applyGeometry();
    child.applyAlpha();
    child.widget_->setVisible(!child.hidden_);
}

void View::addSubview(const std::shared_ptr<View>& view) { insertSubview(view, subviews_.size()); }

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
    if (!view || view.get() == this) return;
    auto keep = view;
    Window* oldWindow = view->window();
    if (View* old = view->superview_) {
        auto& siblings = old->subviews_;
        auto it = std::find(siblings.begin(), siblings.end(), view);
        if (it != siblings.end()) {
            std::size_t at = std::size_t(it - siblings.begin());
            if (old == this && at < index) --index;
            siblings.erase(it);
        }
    }
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + std::ptrdiff_t(index), view);
    view->superview_ = this;
    adoptChildWidget(*view);
    // Keep Qt's stacking order the same as ours.
    for (std::size_t i = index + 1; i < subviews_.size(); ++i) subviews_[i]->widget_->raise();
    if (index + 1 == subviews_.size()) view->widget_->raise();
    view->didMoveToSuperview();
    if (view->window() != oldWindow) view->notifyMovedToWindow();
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == sibling; });
    insertSubview(view, it == subviews_.end() ? subviews_.size() : std::size_t(it - subviews_.begin()) + 1);
}

void View::removeFromSuperview() {
    View* parent = superview_;
    if (!parent) return;
    auto keep = shared_from_this();
    Window* oldWindow = window();
    if (isFirstResponder() || (Application::hasShared() && Application::shared().firstResponder() &&
                               Application::shared().firstResponder()->isDescendantOf(this)))
        Application::shared().firstResponder()->resignFirstResponder();
    auto& siblings = parent->subviews_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
    superview_ = nullptr;
    widget_->hide();
    widget_->setParent(nullptr);
    didMoveToSuperview();
    if (oldWindow) notifyMovedToWindow();
}

void View::notifyMovedToWindow() {
    didMoveToWindow();
    if (controller_) controller_->viewDidMoveToWindow(window());
    for (auto& sub : std::vector(subviews_)) sub->notifyMovedToWindow();
}

void View::bringSubviewToFront(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == view; });
    if (it == subviews_.end()) return;
    auto keep = *it;
    subviews_.erase(it);
    subviews_.push_back(keep);
    keep->widget_->raise();
}

bool View::isDescendantOf(const View* view) const {
    for (const View* v = this; v; v = v->superview_)
        if (v == view) return true;
    return false;
}

Window* View::window() const {
    const View* v = this;
    while (v->superview_) v = v->superview_;
    return dynamic_cast<Window*>(const_cast<View*>(v));
}

ViewController* View::viewController() const { return controller_; }

std::shared_ptr<View> View::viewWithTag(int tag) {
    if (tag_ == tag) return shared_from_this();
    for (auto& sub : subviews_)
        if (auto found = sub->viewWithTag(tag)) return found;
    return nullptr;
}

void View::setFrame(const Rect& frame) {
    if (frame == frame_ && !presenting_) return;
    Animator::willChange(*this);
    Size old = frame_.size;
    frame_ = frame;
    if (!Animator::isAnimating(*this)) applyGeometry();
    if (!(old == frame.size)) sizeDidChange(old);
}

void View::setCenter(Point center) {
    setFrame(Rect(center.x - frame_.width() / 2, center.y - frame_.height() / 2, frame_.width(), frame_.height()));
}

void View::setBoundsOrigin(Point origin) {
    if (origin == boundsOrigin_) return;
    boundsOrigin_ = origin;
    for (auto& sub : subviews_) sub->applyGeometry();
    widget_->update();
}

void View::setLayoutMargins(EdgeInsets margins) {
    layoutMargins_ = margins;
    setNeedsLayout();
}

void View::applyGeometry() {
    Rect f = presentationFrame().offset(translation_.x, translation_.y + layerDY_);
    auto parent = superview_;
    if (parent) f = f.offset(-parent->boundsOrigin_.x, -parent->boundsOrigin_.y);
    if (!widget_->parentWidget()) {
        widget_->resize(f.toQRect().size());
        return;
    }
    widget_->setGeometry(f.toQRect());
}

void View::applyAlpha() {
    double a = presentationAlpha() + layerDAlpha_;
    if (a >= 0.999) {
        if (widget_->graphicsEffect()) widget_->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(widget_->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget_);  // owned by the widget
        widget_->setGraphicsEffect(effect);
    }
    effect->setOpacity(std::clamp(a, 0.0, 1.0));
}

void View::sizeDidChange(Size oldSize) {
    autoresizeSubviews(oldSize);
    layoutSubviews();
    widget_->update();
}

void View::autoresizeSubviews(Size oldSize) {
    double dw = frame_.width() - oldSize.width, dh = frame_.height() - oldSize.height;
    for (auto& sub : subviews_) {
        unsigned m = sub->autoresizingMask_;
        if (m == 0) continue;
        Rect f = sub->frame_;
        auto share = [](double delta, bool a, bool b, bool c) {
            int n = int(a) + int(b) + int(c);
            return n ? delta / n : 0.0;
        };
        double sx = share(dw, m & AutoresizingFlexibleLeftMargin, m & AutoresizingFlexibleWidth, m & AutoresizingFlexibleRightMargin);
        double sy = share(dh, m & AutoresizingFlexibleTopMargin, m & AutoresizingFlexibleHeight, m & AutoresizingFlexibleBottomMargin);
        if (m & AutoresizingFlexibleLeftMargin) f.origin.x += sx;
        if (m & AutoresizingFlexibleWidth) f.size.width = std::max(0.0, f.size.width + sx);
        if (m & AutoresizingFlexibleTopMargin) f.origin.y += sy;
        if (m & AutoresizingFlexibleHeight) f.size.height = std::max(0.0, f.size.height + sy);
        sub->setFrame(f);
    }
}

void View::layoutSubviews() {
    if (controller_) controller_->viewWillLayoutSubviews();
    if (controller_) controller_->viewDidLayoutSubviews();
}

void View::setNeedsLayout() {
    if (layoutPending_) return;
    layoutPending_ = true;
    std::weak_ptr<View> weak = weak_from_this();
    RunLoop::main().post([weak] {
        if (auto self = weak.lock()) {
            if (!self->layoutPending_) return;
            self->layoutPending_ = false;
            self->layoutSubviews();
        }
    });
}

void View::layoutIfNeeded() {
    layoutPending_ = false;
    layoutSubviews();
    for (auto& sub : std::vector(subviews_)) sub->layoutIfNeeded();
}

Size View::sizeThatFits(Size) const {
    Size intrinsic = intrinsicContentSize();
    if (intrinsic.width >= 0 && intrinsic.height >= 0) return intrinsic;
    return frame_.size;
}

void View::sizeToFit() {
    Size s = sizeThatFits({1e6, 1e6});
    setFrame(Rect(frame_.origin, s));
}

void View::setBackgroundColor(const Color& color) {
    Animator::willChange(*this);
    backgroundColor_ = color;
    widget_->update();
}

void View::setAlpha(double alpha) {
    Animator::willChange(*this);
    alpha_ = alpha;
    if (!Animator::isAnimating(*this)) applyAlpha();
}

void View::setHidden(bool hidden) {
    if (hidden_ == hidden) return;
    hidden_ = hidden;
    if (widget_->parentWidget()) widget_->setVisible(!hidden);
    if (hidden && Application::hasShared()) {
        View* responder = Application::shared().firstResponder();
        if (responder && responder->isDescendantOf(this)) responder->resignFirstResponder();
    }
    if (auto parent = superview()) parent->setNeedsLayout();  // stacks collapse hidden views
}

Color View::tintColor() const {
    for (const View* v = this; v; v = v->superview_)
        if (v->tint_) return *v->tint_;
    return Color::systemBlue();
}

void View::setTintColor(std::optional<Color> color) {
    tint_ = color;
    widget_->update();
    for (auto& sub : subviews_) sub->setNeedsDisplay();
}

void View::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    widget_->update();
}

void View::setClipsToBounds(bool clips) {
    clipsToBounds_ = clips;
    widget_->update();
}

void View::setBorder(double width, const Color& color) {
    borderWidth_ = width;
    borderColor_ = color;
    widget_->update();
}

void View::setNeedsDisplay() {
    widget_->update();
    for (auto& sub : subviews_) sub->setNeedsDisplay();
}

TraitCollection View::traitCollection() const {
    TraitCollection traits = Application::hasShared() ? Application::shared().traitCollection() : TraitCollection{};
    for (const View* v = this; v; v = v->superview_)
        if (v->overrideStyle_) {
            traits.userInterfaceStyle = *v->overrideStyle_;
            break;
        }
    return traits;
}

void View::setOverrideUserInterfaceStyle(std::optional<UserInterfaceStyle> style) {
    TraitCollection previous = traitCollection();
    overrideStyle_ = style;
    if (!(traitCollection() == previous)) propagateTraitChange(previous);
}

void View::propagateTraitChange(const TraitCollection& previous) {
    traitCollectionDidChange(previous);
    if (controller_) controller_->traitCollectionDidChange(previous);
    widget_->update();
    for (auto& sub : std::vector(subviews_))
        if (!sub->overrideStyle_) sub->propagateTraitChange(previous);
}

void View::traitCollectionDidChange(const TraitCollection&) {}

void View::setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer) return;
    if (View* old = recognizer->view()) old->removeGestureRecognizer(recognizer.get());
    recognizer->attach(this);
    recognizers_.push_back(recognizer);
    widget_->setAttribute(Qt::WA_AcceptTouchEvents);
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
    auto it = std::find_if(recognizers_.begin(), recognizers_.end(), [&](auto& r) { return r.get() == recognizer; });
    if (it == recognizers_.end()) return;
    (*it)->attach(nullptr);
    recognizers_.erase(it);
}

bool View::becomeFirstResponder() {
    if (!canBecomeFirstResponder()) return false;
    auto& app = Application::shared();
    View* current = app.firstResponder();
    if (current == this) return true;
    if (current && !current->resignFirstResponder()) return false;
    app.setFirstResponder(this);
    widget_->setFocusPolicy(Qt::StrongFocus);
    widget_->setFocus(Qt::OtherFocusReason);
    didBecomeFirstResponder();
    return true;
}

bool View::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    if (!canResignFirstResponder()) return false;
    Application::shared().setFirstResponder(nullptr);
    widget_->clearFocus();
    didResignFirstResponder();
    return true;
}

bool View::isFirstResponder() const { return Application::hasShared() && Application::shared().firstResponder() == this; }

void View::endEditing() {
    if (!Application::hasShared()) return;
    View* responder = Application::shared().firstResponder();
    if (responder && responder->isDescendantOf(this)) responder->resignFirstResponder();
}

bool View::isAccessibilityElement() const {
    if (isAccessibilityElement_) return *isAccessibilityElement_;
    return !visibleText().empty() || !accessibilityLabel_.empty();
}

std::string View::accessibilityLabel() const { return accessibilityLabel_.empty() ? visibleText() : accessibilityLabel_; }

void View::setAccessibilityLabel(const std::string& label) {
    accessibilityLabel_ = label;
    widget_->setAccessibleName(QString::fromStdString(label));
}

std::string View::accessibilityValue() const { return accessibilityValue_; }

void View::setAccessibilityHint(const std::string& hint) {
    accessibilityHint_ = hint;
    widget_->setAccessibleDescription(QString::fromStdString(hint));
}

void View::setAccessibilityIdentifier(const std::string& identifier) {
    accessibilityIdentifier_ = identifier;
    widget_->setObjectName(QString::fromStdString(identifier));
}

std::uint64_t View::accessibilityTraits() const { return accessibilityTraits_.value_or(AccessibilityTrait::None); }

std::vector<std::shared_ptr<View>> View::accessibilityElements() const {
    std::vector<std::shared_ptr<View>> out;
    if (!accessibilityElements_.empty()) {
        for (auto& weak : accessibilityElements_)
            if (auto v = weak.lock()) out.push_back(v);
        return out;
    }
    return subviews_;
}

bool View::accessibilityActivate() { return false; }

void View::draw(QPainter&) {}

void View::applyPresentation(const Rect& frame, double alpha, const Color& background) {
    presenting_ = true;
    presFrame_ = frame;
    presAlpha_ = alpha;
    presBackground_ = background;
    applyGeometry();
    applyAlpha();
    widget_->update();
}

void View::endPresentation() {
    presenting_ = false;
    applyGeometry();
    applyAlpha();
    widget_->update();
}

void View::setTranslation(Point translation) {
    if (translation.x == translation_.x && translation.y == translation_.y) return;
    translation_ = translation;
    applyGeometry();
}

void View::setLayerOffsets(double dy, double dalpha) {
    if (dy == layerDY_ && dalpha == layerDAlpha_) return;
    const bool alphaChanged = dalpha != layerDAlpha_;
    layerDY_ = dy;
    layerDAlpha_ = dalpha;
    applyGeometry();
    if (alphaChanged) applyAlpha();
    widget_->update();
}

bool View::isVisibleInWindow() const {
    if (!window()) return false;
    for (const View* v = this; v; v = v->superview_)
        if (v->hidden_ || v->presentationAlpha() <= 0.01) return false;
    return true;
}

Point View::convertPoint(Point point, const View* to) const {
    Rect mine = frameInWindow();
    Point inWindow{point.x - boundsOrigin_.x + mine.x(), point.y - boundsOrigin_.y + mine.y()};
    if (!to) return inWindow;
    Rect theirs = to->frameInWindow();
    return {inWindow.x - theirs.x() + to->boundsOrigin_.x, inWindow.y - theirs.y() + to->boundsOrigin_.y};
}

Rect View::convertRect(const Rect& rect, const View* to) const {
    if (!to && !superview_) {
        // A top-level view: its own coordinates are the window's.
        return Rect(rect.x() - boundsOrigin_.x, rect.y() - boundsOrigin_.y, rect.width(), rect.height());
    }
    Point origin;
    if (!to) {
        // Window coordinates: walk up, adding each frame's origin less the parent's bounds origin.
        double x = rect.x() - boundsOrigin_.x, y = rect.y() - boundsOrigin_.y;
        const View* v = this;
        while (auto parent = v->superview_) {
            x += v->presentationFrame().x() - parent->boundsOrigin_.x;
            y += v->presentationFrame().y() - parent->boundsOrigin_.y;
            v = parent;
        }
        return Rect(x, y, rect.width(), rect.height());
    }
    Rect inWindow = convertRect(rect, nullptr);
    Rect theirs = to->convertRect(to->bounds(), nullptr);
    origin = {inWindow.x() - theirs.x() + to->boundsOrigin_.x, inWindow.y() - theirs.y() + to->boundsOrigin_.y};
    return Rect(origin, rect.size);
}

}  // namespace vorn::ui
