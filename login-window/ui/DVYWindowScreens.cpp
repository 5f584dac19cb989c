#include "DVYWindowScreens.h"

#include "DVYQuorvinIDSignInViewController.h"

#include "DVYRosterhub.h"
#include "DVYTemporarySessionSupport.h"
#include "DVYUIStyle.h"
#include "Foundation/LocalizedStrings.h"
#include "UI/Label.h"

#include <unistd.h>

using namespace vorn::ui;

namespace {

void layoutHeader(DVYPaneHeaderView& header, View& view, double top = 0) {
    const Size size = header.sizeThatFits({view.bounds().width(), view.bounds().height()});
    header.setFrame(Rect(0, top, view.bounds().width(), size.height));
}

}  // namespace

DVYGettingReadyViewController::DVYGettingReadyViewController(std::int64_t titleType)
    : DVYViewController("DVYGettingReadyViewController"), titleType_(titleType) {}

void DVYGettingReadyViewController::viewDidLoad() {
    header_ = std::make_shared<DVYPaneHeaderView>();
    header_->setTitle(DVYLocalizedString(titleType_ == 1 ? "LOGGING_OUT" : "GETTING_READY"));
    view()->addSubview(header_);
}

void DVYGettingReadyViewController::viewDidLayoutSubviews() {
    const double top = view()->bounds().height() / 3;
    layoutHeader(*header_, *view(), top);
}

