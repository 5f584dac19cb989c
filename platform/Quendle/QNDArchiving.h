// The framework's archiver: what task sessions use for requests and results,
// for callers that store such objects themselves (the daemon's event log).
//
//   auto bytes = qnd_archivedDataWithRootObject(*event);                 // Expected<Data>
//   auto back = qnd_unarchivedObjectOfClasses(*bytes, CodingClasses().add<OVKEvent>());
//   if (!back) log.error("%@", back.error());   // names a refused class under kCoderClassNameErrorKey
#pragma once

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

#include <memory>
#include <span>

vorn::Expected<vorn::Data> qnd_archivedDataWithRootObject(const vorn::Coding& root);
vorn::Expected<std::shared_ptr<vorn::Coding>> qnd_unarchivedObjectOfClasses(std::span<const std::uint8_t> bytes,
                                                                            const vorn::CodingClasses& classes);
