// The Qt widget behind every View: paints the view's background and content
// and hands mouse, touch, key and focus events to the view, its gesture
// recognizers and those of its superviews. Internal to the toolkit.
#pragma once

#include "UI/View.h"

#include <QWidget>

#include <map>

namespace vorn::ui {

class ViewWidget : public QWidget {
public:
    explicit ViewWidget(View* view, QWidget* parent = nullptr);
    ~ViewWidget() override;
    View* view() const { return view_; }
    void detachView() { view_ = nullptr; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    bool event(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void closeEvent(QCloseEvent*) override;

private:
    enum class Phase { Began, Moved, Ended, Cancelled };
    bool begin(const std::vector<Touch>& touches);
    void deliver(Phase phase, const std::vector<Touch>& touches);
    std::vector<Touch> touchesFrom(QEvent* event) const;

    View* view_;
    // The touch sequence in progress: who receives it, fixed when it began.
    std::vector<std::weak_ptr<GestureRecognizer>> tracking_;
    bool viewTracks_ = false;
    bool active_ = false;
};

}  // namespace vorn::ui
