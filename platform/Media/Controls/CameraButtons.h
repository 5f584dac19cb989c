// The camera framework's three bar buttons: the filter button (effects grid),
// the shutter button and the camera flip button, drawn in white for a black
// bar. Layout style 3 is the bar style (sizes below); other styles draw the
// same at the style's size.
//
//   auto shutter = std::make_shared<CameraShutterButton>(3);
//   shutter->setShutterMode(0);
//   shutter->addAction([&](Control&) { takePicture(); }, ControlEvent::TouchUpInside);
#pragma once

#include "UI/Button.h"

namespace vorn {

class CameraBarButton : public ui::Button {
public:
    explicit CameraBarButton(int layoutStyle);
    int layoutStyle() const { return layoutStyle_; }
    ui::Size sizeThatFits(ui::Size size) const override;
    void draw(QPainter& painter) override;

protected:
    virtual ui::Size styleSize() const = 0;
    virtual void drawGlyph(QPainter& painter, const ui::Rect& box) const = 0;

private:
    int layoutStyle_;
};

class CameraFilterButton : public CameraBarButton {
public:
    explicit CameraFilterButton(int layoutStyle);

protected:
    ui::Size styleSize() const override { return {44, 44}; }
    void drawGlyph(QPainter& painter, const ui::Rect& box) const override;
};

class CameraShutterButton : public CameraBarButton {
public:
    explicit CameraShutterButton(int layoutStyle);
    int shutterMode() const { return shutterMode_; }
    void setShutterMode(int mode) { shutterMode_ = mode; setNeedsDisplay(); }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }

protected:
    ui::Size styleSize() const override { return {66, 66}; }
    void drawGlyph(QPainter& painter, const ui::Rect& box) const override;

private:
    int shutterMode_ = 0;
    bool exclusiveTouch_ = false;
};

class CameraFlipButton : public CameraBarButton {
public:
    explicit CameraFlipButton(int layoutStyle);

protected:
    ui::Size styleSize() const override { return {44, 44}; }
    void drawGlyph(QPainter& painter, const ui::Rect& box) const override;
};

}  // namespace vorn
