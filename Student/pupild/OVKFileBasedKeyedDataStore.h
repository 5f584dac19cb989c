// The class framework's keyed store over one folder, until the framework
// ships its own: one file per key (mode 0600, folder 0700). Keys must be one
// safe file-name component; any other key is refused with POSIX EINVAL, so
// no key can name a path.
//
//   OVKFileBasedKeyedDataStore images(*StudentAdditions::pupildLibraryURL() + "/UserImages");
//   images.setData(png, identifier.uuidString());
#pragma once

#include "OVKKeyedDataStoreProtocol.h"

class OVKFileBasedKeyedDataStore : public OVKKeyedDataStoreProtocol {
public:
    explicit OVKFileBasedKeyedDataStore(std::string directoryURL);
    const std::string& directoryURL() const { return directoryURL_; }

    vorn::Expected<void> setData(const std::optional<vorn::Data>& data, const std::string& key) override;
    vorn::Expected<std::optional<vorn::Data>> dataForKey(const std::string& key) override;
    vorn::Expected<void> removeDataForKey(const std::string& key) override;
    vorn::Expected<void> removeAllData() override;

private:
    vorn::Expected<std::string> pathForKey(const std::string& key) const;
    std::string directoryURL_;
};
