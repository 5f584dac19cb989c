#include "Lobby/LYClass.h"

LYClass::LYClass(LYUserArray students, LYUserArray instructors, std::string className, std::string classID,
                 std::string classGroupName)
    : students_(std::move(students)), instructors_(std::move(instructors)), className_(std::move(className)),
      classID_(std::move(classID)), classGroupName_(std::move(classGroupName)) {}
