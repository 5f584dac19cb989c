#include "DVYManagedDevicesViewController.h"

#include "DVYLocalizedString.h"
#include "DVYPrivacyStyle.h"

#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

using namespace vorn::ui;

namespace {

// The runs laid out in a document `width` wide (no width: unwrapped).
// Runs without a colour take `color` when one is given.
void fill(QTextDocument& document, const DVYAttributedText& runs, std::optional<double> width, bool centered,
          std::optional<QColor> color = std::nullopt, const TraitCollection& traits = {}) {
    document.setDocumentMargin(0);
    if (width) document.setTextWidth(*width);
    QTextCursor cursor(&document);
    if (centered) {
        QTextBlockFormat block;
        block.setAlignment(Qt::AlignHCenter);
        cursor.setBlockFormat(block);
    }
    for (const auto& run : runs) {
        QTextCharFormat format;
        QFont font = Font(run.pointSize, run.bold ? FontWeight::Bold : FontWeight::Regular).toQFont();
        font.setItalic(run.italic);
        format.setFont(font);
        if (run.color) format.setForeground(run.color->toQColor(traits));
        else if (color) format.setForeground(*color);
        cursor.insertText(QString::fromStdString(run.text), format);
    }
}
}  // namespace

std::string DVYPlainText(const DVYAttributedText& text) {
    std::string plain;
    for (const auto& run : text) plain += run.text;
    return plain;
}

void DVYAttributedTextView::setText(const std::string& text) {
    text_ = {{text, false, font_.pointSize()}};
    plain_ = true;
    setNeedsDisplay();
}

void DVYAttributedTextView::setAttributedText(DVYAttributedText text) {
    text_ = std::move(text);
    plain_ = false;
    setNeedsDisplay();
}

Size DVYAttributedTextView::sizeThatFits(Size size) const {
    QTextDocument document;
    fill(document, text_, size.width > 0 ? std::optional<double>(size.width) : std::nullopt, centered_);
    const QSizeF fitted = document.size();
    return {std::ceil(fitted.width()), std::ceil(fitted.height())};
}

void DVYAttributedTextView::draw(QPainter& painter) {
    QTextDocument document;
    document.setDefaultStyleSheet({});
    fill(document, text_, bounds().width(), centered_, color_.toQColor(traitCollection()), traitCollection());
    document.drawContents(&painter);
}

DVYManagedDevicesView::DVYManagedDevicesView(Rect frame) : View(frame) {
    auto& style = DVYPrivacyStyle::sharedStyle();
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setTextColor(style.managedDevicesTextColor());
    titleLabel_->setFont(style.managedDevicesTitleFont());
    titleLabel_->setTextAlignment(TextAlignment::Center);
    textView_ = std::make_shared<DVYAttributedTextView>();
    textView_->setTextColor(style.managedDevicesTextColor());
    textView_->setFont(style.managedDevicesTextFont());
    addSubview(titleLabel_);
    addSubview(textView_);
    setAccessibilityIdentifier("DVYManagedDevicesView");
}

void DVYManagedDevicesView::setManagedDevicesTitle(const std::optional<std::string>& title) {
    if (title == title_) return;
    title_ = title;
    if (!title) return;
    titleLabel_->setText(*title);
    setNeedsLayout();
}

void DVYManagedDevicesView::setManagedDevicesText(const std::optional<std::string>& text) {
    if (text == text_) return;
    text_ = text;
    if (!text) return;
    textView_->setText(*text);
    setNeedsLayout();
}

void DVYManagedDevicesView::setManagedDevicesAttributedText(const std::optional<DVYAttributedText>& text) {
    if (text == attributedText_) return;
    attributedText_ = text;
    if (!text) return;
    textView_->setAttributedText(*text);
    setNeedsLayout();
}

double DVYManagedDevicesView::columnWidth(double available) const {
    return std::max({available, titleLabel_->sizeThatFits({}).width, 300.0});
}

Size DVYManagedDevicesView::sizeThatFits(Size) const {
    auto& style = DVYPrivacyStyle::sharedStyle();
    const DVYEdgeInsets insets = style.managedDevicesEdgeInsets();
    const Size title = titleLabel_->sizeThatFits({});
    const double column = columnWidth(0);
    const Size text = textView_->sizeThatFits({column, 1000});
    return {2 * insets.left + std::max(300.0, title.width),
            2 * insets.top + 88 + style.managedDevicesTitleToTextPadding() + title.height + text.height};
}

void DVYManagedDevicesView::layoutSubviews() {
    auto& style = DVYPrivacyStyle::sharedStyle();
    const DVYEdgeInsets insets = style.managedDevicesEdgeInsets();
    const double padding = style.managedDevicesTitleToTextPadding();
    const Size title = titleLabel_->sizeThatFits({});
    const double w = columnWidth(bounds().width() - 2 * insets.left);
    titleLabel_->setFrame(Rect(insets.left, insets.top + 44, w, title.height));
    const double textHeight = textView_->sizeThatFits({w, 1000}).height;
    textView_->setFrame(Rect(insets.left, insets.top + 44 + title.height + padding, w, textHeight));
}

DVYManagedDevicesViewController::DVYManagedDevicesViewController(std::optional<std::string> organizationName)
    : DVYViewController("DVYManagedDevicesViewController"),
      managedDevicesView_(std::make_shared<DVYManagedDevicesView>()),
      organizationName_(std::move(organizationName)) {}

const DVYAttributedText& DVYManagedDevicesViewController::managedDevicesText() {
    if (managedDevicesText_) return *managedDevicesText_;
    const DVYTextRun n{"\n"};
    const bool named = organizationName_.has_value();
    const std::string supervision = named ? DVYLocalizedStringWithFormat("SUPERVISION_TEXT_FORMAT_ORG_NAME", *organizationName_)
                                          : DVYLocalizedString("SUPERVISION_TEXT_GENERIC");
    const std::string account = named ? DVYLocalizedStringWithFormat("MANAGED_QUORVIN_ID_TEXT_FORMAT_ORG_NAME", *organizationName_)
                                      : DVYLocalizedString("MANAGED_QUORVIN_ID_TEXT_GENERIC");
    managedDevicesText_ = DVYAttributedText{{DVYLocalizedString("SUPERVISION_HEADER"), true}, n, n, {supervision}, n, n, n,
                                            {DVYLocalizedString("MANAGED_QUORVIN_ID_HEADER"), true}, n, n, {account}};
    return *managedDevicesText_;
}

void DVYManagedDevicesViewController::viewDidLoad() {
    DVYViewController::viewDidLoad();
    managedDevicesView_->setManagedDevicesAttributedText(managedDevicesText());
    managedDevicesView_->setManagedDevicesTitle(DVYLocalizedString("MANAGED_DEVICES_TITLE"));
    setPreferredContentSize(managedDevicesView_->sizeThatFits({}));
    managedDevicesView_->setBackgroundColor(Color::systemBackground());
    setView(managedDevicesView_);
}

std::shared_ptr<DVYManagedDevicesNavigationController> DVYManagedDevicesNavigationController::make(std::optional<std::string> organizationName) {
    std::shared_ptr<DVYManagedDevicesNavigationController> controller(new DVYManagedDevicesNavigationController());
    controller->managedDevicesViewController_ = std::make_shared<DVYManagedDevicesViewController>(std::move(organizationName));
    controller->setUpAsLoginNavigation();
    controller->setNavigationBarHidden(false);  // "Done" must be seen
    controller->NavigationController::setViewControllers({controller->managedDevicesViewController_}, false);
    DVYManagedDevicesNavigationController* self = controller.get();
    controller->done_ = std::make_shared<BarButtonItem>(BarButtonSystemItem::Done, [self](BarButtonItem&) { self->doneButtonPressed(); });
    controller->managedDevicesViewController_->navigationItem().setRightBarButtonItem(controller->done_);
    return controller;
}

void DVYManagedDevicesNavigationController::doneButtonPressed() { dismissViewController(true); }
