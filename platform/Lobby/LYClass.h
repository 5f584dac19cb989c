// One class of the class configuration: its identifier (the group's beacon
// number as text), name, students and instructors. Immutable once made.
#pragma once

#include "Lobby/LYUser.h"

#include <memory>
#include <string>

class LYClass {
public:
    LYClass(LYUserArray students, LYUserArray instructors, std::string className, std::string classID,
            std::string classGroupName = {});

    const std::string& classID() const { return classID_; }
    const std::string& className() const { return className_; }
    const LYUserArray& students() const { return students_; }
    const LYUserArray& instructors() const { return instructors_; }
    // The class group the roster table lists the class under; empty when none.
    const std::string& classGroupName() const { return classGroupName_; }
    std::string description() const { return "<LYClass " + classID_ + " " + className_ + ">"; }

private:
    LYUserArray students_;
    LYUserArray instructors_;
    std::string className_;
    std::string classID_;
    std::string classGroupName_;
};

using LYClassArray = std::vector<std::shared_ptr<const LYClass>>;

// The lists the login window reads of a configuration.
class LYClassProviding {
public:
    virtual ~LYClassProviding() = default;
    virtual LYClassArray classes() const = 0;
};
class LYStudentProviding {
public:
    virtual ~LYStudentProviding() = default;
    virtual LYUserArray students() const = 0;
};
class LYClassConfigurationProviding : public LYClassProviding, public LYStudentProviding {
public:
    virtual std::string schoolName() const = 0;
};
