// Where the login window keeps its files: its application container's
// library folder (<root>/system/Containers/com.quorvin.Doorvey/Library, 0700)
// and in it the cached roster "Doorvey/Roster/ClassRoster.plist".
//
//   auto url = DVYContainerSupport::sharedInstance().classRosterInformationFileURL();
//   auto cached = DVYContainerSupport::sharedInstance().cachedClassConfiguration();  // nullptr: none
//
// Only a roster file that is a regular file of this process's user with mode
// 0600 is read: anything else (a link, another owner, a file others may
// write) counts as no roster. Thread-safe.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"
#include "Lobby/LYClassConfiguration.h"

#include <memory>
#include <optional>
#include <span>
#include <string>

class DVYContainerSupport {
public:
    static DVYContainerSupport& sharedInstance();
    // A container elsewhere (tests); empty: the root's.
    explicit DVYContainerSupport(std::string libraryFolder = {});

    std::string containerLibraryDirectoryURL() const;
    // <root>/system/Containers/<identifier>: a system group container.
    static std::string systemGroupContainerURL(const std::string& identifier);
    // Makes sure "Doorvey/Roster" exists (0700); logs and goes on when it cannot.
    std::string classRosterInformationFileURL() const;

    // The keyed-archive form; nullptr when the file is missing, not trusted or not one.
    std::shared_ptr<LYClassConfiguration> cachedClassConfiguration() const;
    // The plain-dictionary form; nullopt when missing, not trusted or not a dictionary.
    std::optional<vorn::Dictionary> cachedClassDictionary() const;
    // Atomic replacement, mode 0600.
    vorn::Expected<void> writeRosterFile(std::span<const std::uint8_t> bytes) const;
    vorn::Expected<void> removeRosterFile() const;
    bool rosterFileExists() const;

private:
    std::optional<vorn::Data> readTrustedRosterFile() const;
    std::string libraryFolder_;
};
