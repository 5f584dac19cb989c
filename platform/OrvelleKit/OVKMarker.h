// A marker file whose existence is the message (a keep-alive flag, a
// visibility flag). The path must lie inside the root.
//
//   OVKMarker marker(vorn::VornRoot::runFolder() + "/settings.visible");
//   marker.createWithError();   // idempotent
//   marker.deleteWithError();   // a missing marker is no error
#pragma once

#include "Foundation/Error.h"

#include <string>

class OVKMarker {
public:
    explicit OVKMarker(std::string path) : path_(std::move(path)) {}
    virtual ~OVKMarker() = default;
    const std::string& path() const { return path_; }
    virtual vorn::Expected<void> createWithError() const;
    virtual vorn::Expected<void> deleteWithError() const;
    bool exists() const;

private:
    std::string path_;
};
