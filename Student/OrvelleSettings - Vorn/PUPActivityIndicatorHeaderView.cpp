#include "PUPActivityIndicatorHeaderView.h"

#include "Settings/SHClassRegistry.h"
#include "Settings/SHSpecifier.h"
#include "UI/DelayedPerform.h"
#include "UI/TableView.h"

#include <cmath>

using namespace vorn::ui;

namespace {
constexpr double kSeparatorInset = 16.0;
constexpr double kInsetGroupedRowInset = 20.0;  // the toolkit's row inset of inset grouped tables
constexpr const char* kToggleName = "toggleSpinnerAnimation";
}  // namespace

PUPActivityIndicatorHeaderView::PUPActivityIndicatorHeaderView(const std::shared_ptr<SHSpecifier>& specifier) {
    setAutoresizingMask(AutoresizingFlexibleWidth);
    label_ = std::make_shared<Label>(specifier ? specifier->name() : std::string());
    label_->setFont(Font::preferredFont(TextStyle::Footnote));
    label_->setTextColor(Color::secondaryLabel());
    spinner_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Medium);
    spinner_->setHidden(true);
    spinner_->sizeToFit();
    addSubview(label_);
    addSubview(spinner_);
}

PUPActivityIndicatorHeaderView::~PUPActivityIndicatorHeaderView() { DelayedPerform::cancelAll(this); }

std::shared_ptr<PUPActivityIndicatorHeaderView> PUPActivityIndicatorHeaderView::make(const std::shared_ptr<SHSpecifier>& specifier) {
    auto header = std::make_shared<PUPActivityIndicatorHeaderView>(specifier);
    header->toggleSpinnerAnimation();
    return header;
}

void PUPActivityIndicatorHeaderView::setName(const std::string& name) {
    label_->setText(name);
    setNeedsLayout();
}

void PUPActivityIndicatorHeaderView::toggleSpinnerAnimation() {
    if (spinner_->isAnimating()) {
        spinner_->stopAnimating();
        spinner_->setHidden(true);
    } else {
        spinner_->setHidden(false);
        spinner_->startAnimating();
    }
    std::weak_ptr<View> weak = weak_from_this();
    DelayedPerform::after(shared_from_this(), kToggleName, kBlinkInterval, [weak] {
        if (auto self = std::static_pointer_cast<PUPActivityIndicatorHeaderView>(weak.lock())) self->toggleSpinnerAnimation();
    });
}

double PUPActivityIndicatorHeaderView::preferredHeightForWidth(double) {
    return spinner_->intrinsicContentSize().height + 24.0;
}

void PUPActivityIndicatorHeaderView::layoutSubviews() {
    View::layoutSubviews();
    label_->sizeToFit();
    const bool rtl = traitCollection().layoutDirection == LayoutDirection::RightToLeft;
    // The table's separator inset: inset grouped tables also indent their rows.
    double m = kSeparatorInset;
    for (View* v = parentView(); v; v = v->parentView())
        if (auto* table = dynamic_cast<TableView*>(v)) {
            if (table->style() == TableViewStyle::InsetGrouped) m += kInsetGroupedRowInset;
            break;
        }
    Rect l = label_->frame();
    l.origin.x = rtl ? bounds().width() - m - l.size.width : m;
    l.origin.y = bounds().height() - l.size.height - 6.0;
    label_->setFrame(l);
    Size s = spinner_->intrinsicContentSize();
    double x = rtl ? l.origin.x - s.width - 10.0 : l.origin.x + l.size.width + 10.0;
    double y = std::floor(l.origin.y + l.size.height / 2 - s.height / 2);
    spinner_->setFrame(Rect(x, y, s.width, s.height));
}

namespace {
[[maybe_unused]] const bool registered = [] {
    SHClassRegistry::shared().registerHeaderFooterClass(
        "PUPActivityIndicatorHeaderView", [](const std::shared_ptr<SHSpecifier>& s) { return PUPActivityIndicatorHeaderView::make(s); });
    return true;
}();
}  // namespace
