// The title and message of one permission question. A plain value.
#pragma once

#include <string>

class PUPAskAlertModel {
public:
    PUPAskAlertModel(std::string title, std::string message) : title_(std::move(title)), message_(std::move(message)) {}
    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }

private:
    std::string title_;
    std::string message_;
};
