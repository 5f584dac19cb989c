#include "GalleryHeaderView.h"

#include "Settings/SHClassRegistry.h"

#include <cctype>

using namespace vorn::ui;

GalleryHeaderView::GalleryHeaderView(const std::shared_ptr<SHSpecifier>& group) {
    setAutoresizingMask(AutoresizingFlexibleWidth);
    std::string name = group ? group->name() : std::string();
    for (auto& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    label_ = std::make_shared<Label>(name);
    label_->setFont(Font(13));
    label_->setTextColor(Color::secondaryLabel());
    spinner_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Medium);
    addSubview(label_);
    addSubview(spinner_);
    spinner_->startAnimating();
}

void GalleryHeaderView::layoutSubviews() {
    View::layoutSubviews();
    Size s = label_->sizeThatFits({bounds().width(), 1e6});
    double y = bounds().height() - s.height - 6;
    label_->setFrame(Rect(35, y, s.width, s.height));
    Size sp = spinner_->frame().size;
    spinner_->setFrame(Rect(35 + s.width + 10, std::floor(y + s.height / 2 - sp.height / 2), sp.width, sp.height));
}

SH_REGISTER_HEADER_FOOTER_CLASS(GalleryHeaderView)
