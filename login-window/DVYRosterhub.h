// The one holder of the login window's class configuration and its lookups.
//
//   auto& hub = DVYRosterhub::sharedInstance();
//   hub.setClassConfiguration(configuration);            // main thread
//   if (auto c = hub.classInfoForClassID("1")) ...       // any thread
//
// The configuration and the lists taken from it are one immutable snapshot,
// swapped atomically: a lookup on another queue takes its own reference to
// the snapshot and sees the old roster or the new one whole, never a mixture.
// Changes are made on the main thread only.
#pragma once

#include "Lobby/LYClassConfiguration.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

class DVYRosterhub : public LYClassConfigurationProviding {
public:
    struct Snapshot {
        std::shared_ptr<LYClassConfiguration> classConfiguration;
        LYClassArray classes;
        LYUserArray students;
        std::string schoolName;
    };

    static DVYRosterhub& sharedInstance();
    // The first state: the roster file read as a plain dictionary (empty when none).
    DVYRosterhub();
    explicit DVYRosterhub(const std::optional<vorn::Dictionary>& dictionary);

    void setClassConfigurationForDictionary(const vorn::Dictionary& dictionary);
    // The same object again does nothing; anything else replaces the roster
    // and empties the contact cache (through the hook).
    void setClassConfiguration(std::shared_ptr<LYClassConfiguration> configuration);

    std::shared_ptr<const Snapshot> snapshot() const { return snapshot_.load(); }
    std::shared_ptr<LYClassConfiguration> classConfiguration() const { return snapshot()->classConfiguration; }
    LYClassArray classes() const override { return snapshot()->classes; }
    LYUserArray students() const override { return snapshot()->students; }
    std::string schoolName() const override { return snapshot()->schoolName; }
    bool hasClasses() const { return !snapshot()->classes.empty(); }
    bool hasStudents() const { return !snapshot()->students.empty(); }

    std::shared_ptr<const LYClass> classInfoForClassID(const std::string& classID) const;
    std::shared_ptr<LYUser> studentForStudentIdentifier(const std::string& identifier, const LYClass& inClass) const;
    std::shared_ptr<LYUser> studentForStudentIdentifier(const std::string& identifier) const;
    std::shared_ptr<LYUser> studentForUsername(const std::string& username) const;
    std::map<std::string, LYClassArray> classGroupsDictionary() const;

    // What a new roster tells the rest of the window: the contact cache is
    // emptied and the usage counters are given the configuration.
    struct Hooks {
        std::function<void()> deleteContactCache;
        std::function<void(const LYClassConfiguration&)> setDataFromClassConfiguration;
    };
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    static Hooks defaultHooks();  // the usage counters take every configuration

private:
    void store(std::shared_ptr<LYClassConfiguration> configuration);
    std::atomic<std::shared_ptr<const Snapshot>> snapshot_;
    Hooks hooks_ = defaultHooks();
};
