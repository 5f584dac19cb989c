// Writes one file a teacher sent into a new private folder (0700) under the
// daemon's temporary folder, the file (0600) named by the last component of
// the given name (a random UUID for none, "", "." or ".."), so a name can
// never reach outside the folder. filePath() names the file once it ended.
//
//   auto write = std::make_shared<PUPCreateTemporaryFileOperation>(data, "worksheet.pdf");
//   ovk_backgroundQueue().addOperation(write);
#pragma once

#include "Quendle/QNDOperation.h"

#include "Foundation/Value.h"

#include <optional>
#include <string>

class PUPCreateTemporaryFileOperation : public QNDOperation {
public:
    PUPCreateTemporaryFileOperation(std::optional<vorn::Data> data, std::optional<std::string> name);
    // The file's name inside its folder.
    static std::string safeFileName(const std::optional<std::string>& name);
    const std::string& filePath() const { return filePath_; }
    const std::string& directoryPath() const { return directoryPath_; }

protected:
    void main() override;

private:
    vorn::Data data_;
    std::optional<std::string> name_;
    std::string directoryPath_;
    std::string filePath_;
};
