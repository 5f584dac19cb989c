#include "DVYPerformanceTestHintViewController.h"

#include "DVYLocalizedString.h"

using namespace vorn::ui;

namespace {

// Our fonts have no thin weight: thin is the regular one.
DVYTextRun grey(std::string text, bool italic = false) {
    return DVYTextRun{std::move(text), false, 20, italic, Color::systemGray()};
}

// "If you triggered the test by "<command start> ...", please ssh into this device and execute:\n\n<command end>".
void appendInstruction(DVYAttributedText& runs, const std::string& start, const std::string& end) {
    runs.push_back(grey("If you triggered the test by \""));
    runs.push_back(grey(start + " ...", true));
    runs.push_back(grey("\", please ssh into this device and execute:\n\n"));
    runs.push_back(grey(end, true));
}

}  // namespace

DVYAttributedText DVYPerformanceTestHintViewController::headerText() {
    DVYAttributedText runs{grey("\n"), DVYTextRun{"User Switch Test Done", false, 48, false, std::nullopt}, grey("\n\n")};
    appendInstruction(runs, "localPerfTestStart", "lobbyctl localPerfTestEnd");
    return runs;
}

DVYAttributedText DVYPerformanceTestHintViewController::secondText() {
    DVYAttributedText runs;
    appendInstruction(runs, "localUserSwitchTestStart", "lobbyctl localUserSwitchTestEnd");
    return runs;
}

void DVYPerformanceTestHintViewController::viewDidLoad() {
    view()->setBackgroundColor(Color::systemBackground());
    view()->setAccessibilityIdentifier("DVYPerfTestHintView");
    headerTextLabel_ = std::make_shared<DVYAttributedTextView>();
    headerTextLabel_->setCentered(true);
    headerTextLabel_->setAttributedText(headerText());
    secondTextLabel_ = std::make_shared<DVYAttributedTextView>();
    secondTextLabel_->setCentered(true);
    secondTextLabel_->setAttributedText(secondText());
    okButton_ = std::make_shared<Button>(ButtonType::System);
    okButton_->setTitle(DVYLocalizedString("OK"));
    std::weak_ptr<ViewController> weak = weak_from_this();
    okButton_->addAction(
        [weak](Control&) {
            if (auto self = weak.lock()) self->dismissViewController(true);
        },
        ControlEvent::TouchUpInside);
    stackView_ = std::make_shared<StackView>(std::vector<std::shared_ptr<View>>{headerTextLabel_, secondTextLabel_, okButton_});
    stackView_->setAxis(LayoutAxis::Vertical);
    // The texts keep their whole height (they hug it, and resist being squeezed, at 1000): the
    // button takes the room left. Three equal thirds would cut the header in a form sheet.
    for (auto* text : {headerTextLabel_.get(), secondTextLabel_.get()}) text->setContentHuggingPriority(1000);
    stackView_->setDistribution(StackDistribution::Fill);
    stackView_->setSpacing(20);
    view()->addSubview(stackView_);
}

void DVYPerformanceTestHintViewController::viewDidLayoutSubviews() {
    const Rect b = view()->bounds();
    stackView_->setFrame(Rect(10, 5, b.width() - 20, b.height() - 10));
}
