#include "PUPCreateTemporaryFileOperation.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/UUID.h"
#include "OrvelleKit/OVKHelpers.h"

PUPCreateTemporaryFileOperation::PUPCreateTemporaryFileOperation(std::optional<vorn::Data> data, std::optional<std::string> name)
    : data_(data.value_or(vorn::Data{})), name_(std::move(name)) {
    setName("PUPCreateTemporaryFileOperation");
}

std::string PUPCreateTemporaryFileOperation::safeFileName(const std::optional<std::string>& name) {
    std::string last = name.value_or("");
    if (auto slash = last.find_last_of('/'); slash != std::string::npos) last = last.substr(slash + 1);
    if (last.empty() || last == "." || last == ".." || last.find('\0') != std::string::npos)
        return vorn::UUID::random().uuidString();
    return last;
}

void PUPCreateTemporaryFileOperation::main() {
    auto folder = ovk_uniqueTemporaryDirectoryURL();
    if (!folder) return endOperationWithError(folder.error());
    directoryPath_ = *folder;
    filePath_ = directoryPath_ + "/" + safeFileName(name_);
    if (auto written = vorn::writeFileAtomically(filePath_, data_, vorn::kSecretFileMode); !written)
        return endOperationWithError(written.error());
    endOperationWithResultObject();  // the file is filePath()
}
