#include "PUPCourseCell.h"

#include "PUPLocalizedText.h"
#include "Settings/SHClassRegistry.h"
#include "UI/Label.h"

#include <cmath>

using namespace vorn::ui;

namespace {

// The table's separator inset on the leading side, where row text starts.
constexpr double kSeparatorInset = 16.0;

Rect integral(const Rect& r) {
    double x0 = std::floor(r.origin.x), y0 = std::floor(r.origin.y);
    double x1 = std::ceil(r.origin.x + r.size.width), y1 = std::ceil(r.origin.y + r.size.height);
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace

PUPCourseCell::PUPCourseCell(TableViewCellStyle, std::string reuseIdentifier, std::shared_ptr<SHSpecifier> specifier)
    : SHTableCell(TableViewCellStyle::Value1, std::move(reuseIdentifier), std::move(specifier)) {
    spinner_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Medium);
    spinner_->setHidden(true);
    contentView()->addSubview(spinner_);
    auto indicator = std::make_shared<Button>(ButtonType::Custom);
    indicator->setUserInteractionEnabled(false);
    indicator->setTintColor(Color::systemBlue());
    indicator->setIsAccessibilityElement(false);
    indicator->setImage(Image::systemImage("strevavideo", 22));
    contentView()->addSubview(indicator);
    screenObservationIndicator_ = indicator;
}

void PUPCourseCell::setCourseStatus(std::int64_t status) {
    courseStatus_ = status;
    detailTextLabel()->setText(status == InvitationAccepted ? PUPLocalizedString("Waiting For Teacher…") : std::string());
    if (status == Enrolled) {
        // The information button shows the row opens the course; taps go to the row.
        auto info = std::make_shared<Button>(ButtonType::System);
        info->setImage(Image::systemImage("info.circle", 22));
        info->setUserInteractionEnabled(false);
        info->setIsAccessibilityElement(false);
        info->sizeToFit();
        setAccessoryView(info);
    } else {
        setAccessoryView(nullptr);
    }
    if (status == InvitationAccepted) {
        spinner_->setHidden(false);
        spinner_->startAnimating();
    } else {
        spinner_->stopAnimating();
        spinner_->setHidden(true);
    }
    updateAccessibilityLabel();
    setNeedsLayout();
}

void PUPCourseCell::setIsObserving(bool observing) {
    isObserving_ = observing;
    if (auto indicator = screenObservationIndicator()) indicator->setHidden(!observing);
    updateAccessibilityLabel();
    setNeedsLayout();
}

void PUPCourseCell::updateAccessibilityLabel() { setAccessibilityLabel(isObserving_ ? accessibilityLabel() : std::string()); }

std::string PUPCourseCell::accessibilityLabel() const {
    std::string base = textLabel()->text();
    if (!detailTextLabel()->text().empty()) base += ", " + detailTextLabel()->text();
    if (!isObserving_) return base;
    return PUPLocalizedFormat("%@, a teacher is viewing your screen", base);
}

void PUPCourseCell::layoutSubviews() {
    SHTableCell::layoutSubviews();
    const auto& content = contentView();
    const double W = content->bounds().width(), H = content->bounds().height();
    const double m = kSeparatorInset;
    const bool rtl = traitCollection().layoutDirection == LayoutDirection::RightToLeft;
    double u = m;
    auto trailingX = [&](double w) { return rtl ? u : W - w - u; };

    if (spinner_->isAnimating()) {
        Size s = spinner_->intrinsicContentSize();
        spinner_->setFrame(integral(Rect(trailingX(s.width), std::floor((H - s.height) / 2), 20.0, s.height)));
        u += 29.0;
    }
    const auto& title = textLabel();
    const auto& value = detailTextLabel();
    if (!value->text().empty() && value->frame().origin.y <= title->frame().origin.y) {
        Size measured = measureText(value->text(), value->font(), W, 1);
        double w = std::ceil(std::min(measured.width, W)), h = std::ceil(std::min(measured.height, H));
        // Our labels span the row and centre their text: centre the value on the title's line.
        const Rect t = title->frame();
        value->setFrame(integral(Rect(trailingX(w), t.origin.y + std::max(0.0, (t.size.height - h) / 2), w, h)));
        u += w + 9.0;
    }
    if (auto indicator = screenObservationIndicator(); indicator && !indicator->isHidden()) {
        indicator->setFrame(Rect(trailingX(30.0), (H - 30.0) / 2, 30.0, 30.0));
        u += indicator->frame().size.width;
    }
    Rect t = title->frame();
    double width = W - m - u - 12.0 + 9.0;
    title->setFrame(integral(Rect(rtl ? W - width - m : m, t.origin.y, width, t.size.height)));
}

SH_REGISTER_CELL_CLASS(PUPCourseCell)
