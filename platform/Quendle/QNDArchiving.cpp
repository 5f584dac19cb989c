#include "Quendle/QNDArchiving.h"

vorn::Expected<vorn::Data> qnd_archivedDataWithRootObject(const vorn::Coding& root) {
    return vorn::KeyedArchiver::archivedData(root);
}

vorn::Expected<std::shared_ptr<vorn::Coding>> qnd_unarchivedObjectOfClasses(std::span<const std::uint8_t> bytes,
                                                                            const vorn::CodingClasses& classes) {
    return vorn::KeyedUnarchiver::unarchivedObject(bytes, classes);
}
