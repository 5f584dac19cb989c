// The managed-devices explanation the privacy footer's learn-more opens (pop-up
// kind 1): what supervision and a managed account mean, naming the
// organization when it is known, in a navigation controller with "Done".
//
//   auto sheet = DVYManagedDevicesNavigationController::make("Hill School");
//   DVYPopUpController::sharedInstance().setScreenFactory(1, ...);
//
// Main thread.
#pragma once

#include "DVYNavigationController.h"
#include "DVYViewController.h"
#include "UI/Label.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A run of text: regular or bold (or italic), at a font size, in its colour or the view's.
struct DVYTextRun {
    std::string text;
    bool bold = false;
    double pointSize = 12;
    bool italic = false;
    std::optional<vorn::ui::Color> color = std::nullopt;
    friend bool operator==(const DVYTextRun&, const DVYTextRun&) = default;
};
using DVYAttributedText = std::vector<DVYTextRun>;
std::string DVYPlainText(const DVYAttributedText& text);

// Non-editable text of runs, wrapped to its width.
class DVYAttributedTextView final : public vorn::ui::View {
public:
    void setText(const std::string& text);  // in `font`, one run
    void setAttributedText(DVYAttributedText text);
    const DVYAttributedText& attributedText() const { return text_; }
    void setFont(const vorn::ui::Font& font) { font_ = font; setNeedsDisplay(); }
    void setTextColor(const vorn::ui::Color& color) { color_ = color; setNeedsDisplay(); }
    void setCentered(bool centered) { centered_ = centered; setNeedsDisplay(); }
    std::string visibleText() const override { return DVYPlainText(text_); }
    vorn::ui::Size sizeThatFits(vorn::ui::Size size) const override;
    void draw(QPainter& painter) override;

private:
    DVYAttributedText text_;
    bool plain_ = true;
    vorn::ui::Font font_ = vorn::ui::Font::systemFont(18);
    vorn::ui::Color color_ = vorn::ui::Color::label();
    bool centered_ = false;
};

class DVYManagedDevicesView final : public vorn::ui::View {
public:
    explicit DVYManagedDevicesView(vorn::ui::Rect frame = {});
    const std::optional<std::string>& managedDevicesTitle() const { return title_; }
    const std::optional<std::string>& managedDevicesText() const { return text_; }
    const std::optional<DVYAttributedText>& managedDevicesAttributedText() const { return attributedText_; }
    void setManagedDevicesTitle(const std::optional<std::string>& title);
    void setManagedDevicesText(const std::optional<std::string>& text);
    void setManagedDevicesAttributedText(const std::optional<DVYAttributedText>& text);
    const std::shared_ptr<vorn::ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<DVYAttributedTextView>& textView() const { return textView_; }

    vorn::ui::Size sizeThatFits(vorn::ui::Size size) const override;
    void layoutSubviews() override;

private:
    double columnWidth(double available) const;
    std::optional<std::string> title_, text_;
    std::optional<DVYAttributedText> attributedText_;
    std::shared_ptr<vorn::ui::Label> titleLabel_;
    std::shared_ptr<DVYAttributedTextView> textView_;
};

class DVYManagedDevicesViewController final : public DVYViewController {
public:
    explicit DVYManagedDevicesViewController(std::optional<std::string> organizationName = std::nullopt);
    const std::shared_ptr<DVYManagedDevicesView>& managedDevicesView() const { return managedDevicesView_; }
    const std::optional<std::string>& organizationName() const { return organizationName_; }
    // Made once: supervision header and text, then the managed-account header and text.
    const DVYAttributedText& managedDevicesText();
    void viewDidLoad() override;

private:
    std::shared_ptr<DVYManagedDevicesView> managedDevicesView_;
    std::optional<DVYAttributedText> managedDevicesText_;
    std::optional<std::string> organizationName_;
};

class DVYManagedDevicesNavigationController final : public DVYNavigationController {
public:
    static std::shared_ptr<DVYManagedDevicesNavigationController> make(std::optional<std::string> organizationName);
    const std::shared_ptr<DVYManagedDevicesViewController>& managedDevicesViewController() const { return managedDevicesViewController_; }
    const std::shared_ptr<vorn::ui::BarButtonItem>& doneButton() const { return done_; }
    void doneButtonPressed();

private:
    DVYManagedDevicesNavigationController() = default;
    std::shared_ptr<DVYManagedDevicesViewController> managedDevicesViewController_;
    std::shared_ptr<vorn::ui::BarButtonItem> done_;
};
