#include "DVYWiFiNetworkListViewController.h"

#include "DVYLog.h"
#include "Foundation/NotificationCenter.h"

#include <algorithm>

using namespace vorn::ui;

DVYWiFiNetworkListViewController::DVYWiFiNetworkListViewController(std::shared_ptr<vorn::network::WiFiManagerClient> client)
    : DVYViewController("DVYWiFiNetworkListViewController"), client_(std::move(client)) {}

void DVYWiFiNetworkListViewController::viewDidLoad() {
    DVYViewController::viewDidLoad();
    view()->setBackgroundColor(Color::rgb(0.95, 0.95, 0.97));
    title_ = std::make_shared<Label>();
    title_->setText("Choose a Wi-Fi Network");
    title_->setTextAlignment(TextAlignment::Center);
    status_ = std::make_shared<Label>();
    status_->setTextAlignment(TextAlignment::Center);
    status_->setTextColor(Color::rgb(0.4, 0.4, 0.45));
    view()->addSubview(title_);
    view()->addSubview(status_);
    view()->setAccessibilityIdentifier("DVYWiFiNetworkListView");
}

void DVYWiFiNetworkListViewController::startScanning() {
    view();
    for (auto& row : rows_) row->removeFromSuperview();
    rows_.clear();
    std::vector<std::string> titles;
    for (const auto& network : client_ ? client_->scanNetworks() : std::vector<vorn::network::WiFiNetwork>{}) {
        static const char* const signal[] = {"no signal", "weak", "good", "strong"};
        const std::string strength = signal[std::clamp<std::int64_t>(network.strength, 0, 3)];
        auto row = Button::withTitle(network.ssid + "   (" + (network.secure ? "secured, " : "") + strength + ")");
        std::weak_ptr<ViewController> weak = weak_from_this();
        row->addAction([weak, ssid = network.ssid](Control&) {
            if (auto self = std::static_pointer_cast<DVYWiFiNetworkListViewController>(weak.lock())) self->joinNetwork(ssid);
        }, ControlEvent::TouchUpInside);
        row->setAccessibilityLabel(network.ssid);
        view()->addSubview(row);
        rows_.push_back(row);
    }
    if (showNetworkSettings_) {
        auto settings = Button::withTitle("Network Settings…");
        view()->addSubview(settings);
        rows_.push_back(settings);
    }
    view()->setNeedsLayout();
}

void DVYWiFiNetworkListViewController::joinNetwork(const std::string& ssid) {
    if (!client_) return;
    auto& center = vorn::NotificationCenter::defaultCenter();
    status_->setText("Joining " + ssid + "…");
    center.post(DVYWiFiNetworkJoinDidStartNotification, this);
    std::weak_ptr<ViewController> weak = weak_from_this();
    client_->joinNetwork(ssid, [weak, ssid](std::optional<vorn::Error> error) {
        auto self = std::static_pointer_cast<DVYWiFiNetworkListViewController>(weak.lock());
        if (!self) return;
        self->status_->setText(error ? "Could not join " + ssid : "Connected to " + ssid);
        vorn::NotificationCenter::defaultCenter().post(DVYWiFiNetworkJoinDidFinishNotification, self.get());
    });
}

void DVYWiFiNetworkListViewController::viewDidLayoutSubviews() {
    const double w = view()->bounds().width();
    // Below the navigation bar, with the 30 points the picker adds at the top.
    const double top = 44 + 30;
    title_->setFrame(Rect(20, top, w - 40, 30));
    double y = top + 50;
    for (auto& row : rows_) {
        row->setFrame(Rect(40, y, w - 80, 44));
        y += 48;
    }
    status_->setFrame(Rect(20, y + 10, w - 40, 30));
}
